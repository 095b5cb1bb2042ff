// The options of the programs that read a GEDCOM file (kinprint-report,
// kinprint-chart) in the shell's form, so that --generations and --living
// are read in one place and mean the same in both.
#pragma once

#include <vector>

#include "gedcom/gedcom.h"
#include "shell/command_line.h"

namespace kin::gedcom {

// --generations N (1 to 7) and --living include|no-dates|private|exclude,
// into *o.
std::vector<shell::Option> report_options(Options* o);

}  // namespace kin::gedcom

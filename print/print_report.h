// A report printed: the phases from the report's bytes to the last unit on
// the printer, in order, for a program with a dialogue (kinprint-ibm,
// kinprint-lq) and one without (kinprint-chart) alike.
#pragma once

#include "platform/platform.h"
#include "print/build.h"
#include "print/print_run.h"

namespace kin {

// Reads the report (named `name` in messages) into the run's tables, cuts
// the events texts, lays the chart out and prints it on the run's platform.
// A report that cannot be read to its end ends the program ("Sorry, I
// can't read %s: %s\n", exit code 3), so does one with no person ("Sorry, I
// found no person in %s\n", exit code 1). Returns when the chart is
// printed, the printer stream still open (end_program or its finish()
// closes it).
void print_report(Run& run, ByteSource& report, const char* name, const Build& build);

}  // namespace kin

// The picture's output file is the programs' shared one (platform/output).
#pragma once

#include "platform/output/output_file.h"

namespace kin::preview {

using output::guard_output_signals;
using output::OutputFile;
using output::same_file;

}  // namespace kin::preview

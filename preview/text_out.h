// The text writer: one line per person box, in unit order (generation 0
// first in a unit): the unit (from 1), the generation and the five text
// lines, separated by tabs.
#pragma once

#include <cstdio>

#include "preview/output_options.h"
#include "preview/printout.h"

namespace kin::preview {

// False, before a byte is written, when a cell is no glyph.
bool write_text(const Printout& printout, std::FILE* out, OutputError* error);

}  // namespace kin::preview

// The SVG writer: the chart upright as vectors, small and crisp at any
// zoom. The dots of the box and connector lines are stroked paths, a run
// of touching dots one round-capped stroke; each glyph of the font is a
// symbol of its dots, placed by reference in every cell that prints it;
// the boxes' text lines lie over them as text with no fill, so a browser
// finds and copies the names.
#pragma once

#include <cstdio>
#include <vector>

#include "preview/output_options.h"
#include "preview/printout.h"

namespace kin::preview {

bool write_svg(const Printout& printout, const std::vector<ChartBox>& boxes, std::FILE* out, OutputError* error);

}  // namespace kin::preview

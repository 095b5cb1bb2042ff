// The SVG writer: the chart upright as vectors. Runs of dots of the box
// and connector lines are stroked paths; each glyph of the font is a
// symbol of its dots, placed by reference in every cell that prints it;
// the boxes' text lines lie over them as text with no fill.
#pragma once

#include <cstddef>
#include <cstdio>
#include <vector>

#include "preview/chart.h"
#include "preview/paper.h"
#include "preview/stream.h"

namespace kin::preview {

bool write_svg(const Paper& paper, const StreamStats& stats, const std::vector<ChartBox>& boxes,
               std::FILE* out, char* error, size_t error_size);

}  // namespace kin::preview

// The PDF renderer: one page per sheet of the fanfold paper, at full size,
// each labelled in its margin with the sheet's number and its units.
#pragma once

#include <cstddef>
#include <cstdio>

#include "preview/paper.h"
#include "preview/stream.h"

namespace kin::preview {

struct PdfOptions {
  double dpi = 300;      // resolution of each page's image
  bool crisp = false;
  bool upright = true;   // pages in landscape, the sheet turned for reading
};

// Writes one page for every sheet of paper the stream used.
bool write_pdf(const Paper& paper, const StreamStats& stats, const PdfOptions& opts, std::FILE* out,
               char* error, size_t error_size);

// The units (counted from 1) that start on sheet `sheet` (from 0): false
// when none does.
bool units_on_sheet(const StreamStats& stats, int64_t sheet, int64_t* first, int64_t* last);

}  // namespace kin::preview

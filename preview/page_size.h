// The sizes of the pages a PDF is laid on: named or measured by the user,
// or the paper the system prints on.
#pragma once

#include <string>

#include "preview/output_options.h"

namespace kin::preview {

// "letter", "a4", "legal", "a3", "tabloid" (any case), or "WxH" in inches,
// or with a unit: "210x297mm", "21x29.7cm", "8.5x11in". False for anything
// else, or a side under 1 or over 200 inches.
bool parse_page_size(const char* text, PageSize* out);
// The page size the system prints on, found as Debian's tools find it
// (PAPERSIZE, then the system's papersize file, then the locale's
// LC_PAPER), else Letter. A papersize file that is no small regular file
// (a device, a FIFO) is not read: NOTE then says so, for the user.
PageSize system_page_size(std::string* note = nullptr);

}  // namespace kin::preview

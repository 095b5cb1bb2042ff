// kinprint-chart: a report or GEDCOM file to the printer file or its picture
// in one run of the printing core, with no one at the console.
#pragma once

#include <cstddef>
#include <cstdint>

namespace kin::chart {

// True when the bytes at the start of a file are those of a GEDCOM file:
// its header record ("0 HEAD") first, after a byte-order mark and blanks,
// in UTF-8, an 8-bit set or UTF-16 of either byte order.
bool looks_like_gedcom(const uint8_t* head, size_t n);

// The whole program; returns its exit code, or ends the process itself
// when the printing core ends the run.
int run_chart(int argc, char** argv);

}  // namespace kin::chart

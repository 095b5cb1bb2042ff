// What differs between kinprint-ibm and kinprint-lq: each build's folder
// (print/ibm8/, print/lq24/) supplies one of these, and the program picks
// its own at link time through this_build().
#pragma once

#include <cstddef>
#include <cstdint>

#include "compose/unit_grid.h"
#include "platform/platform.h"
#include "print/printer_stream.h"

namespace kin {

struct Build {
  const char* banner;    // "KINPRINT.A01 - IBM Version - " or the LQ text
  GapShape gap_shape;    // the gap-row piece of a sibling line
  // Sends one composed unit and its gap row to the printer, polling the
  // keyboard (check_pause) after every band or line and after the gap row.
  void (*print_unit)(const UnitGrid& grid, const GapRow& gap, PrinterStream& out, Console& keys);
  const uint8_t* cancel_bytes;  // sent on ESC at the pause prompt
  size_t cancel_size;
  size_t unit_bytes;            // bytes of one printed unit
};

// Defined by the program's own build folder (print/*/this_build.cpp).
const Build& this_build();

}  // namespace kin

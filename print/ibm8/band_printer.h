// The band printer of the build for 8-pin printers with the IBM graphics
// printer commands: each unit sent as bit-image bands, drawn with the glyph
// set of print/ibm8/glyph_set.h.
#pragma once

#include <cstddef>
#include <cstdint>

#include "compose/tiles.h"
#include "compose/unit_grid.h"
#include "print/build.h"
#include "print/printer_stream.h"

namespace kin::ibm8 {

inline constexpr uint8_t CANCEL_BYTES[] = {0x1B, 0x40, 0x0A};
constexpr size_t UNIT_BYTES = 117987;

// Sends one unit and its gap row, polling the keyboard (check_pause) as it
// goes.
void print_unit(const UnitGrid& grid, const GapRow& gap, PrinterStream& out, Console& keys);

// This build's description (banner, gap shape, band printer, cancel bytes).
extern const Build BUILD;

}  // namespace kin::ibm8

#include "print/ibm8/band_printer.h"

#include "print/ibm8/glyph_set.h"
#include "print/pause.h"

namespace kin::ibm8 {
namespace {

constexpr uint8_t ESC = 0x1B;
constexpr uint8_t LF = 0x0A;

constexpr uint8_t SPACING_1[] = {ESC, 0x33, 1};          // ESC 3 1: 1/216 inch
constexpr uint8_t SPACING_7_AND_LF[] = {ESC, 0x33, 7, LF};  // 7/216 inch, taken at once

constexpr int PASS_COLUMNS = GRID_COLUMNS * GLYPH_COLUMNS;  // 952
// ESC L n1 n2: n1 + 256 n2 graphics columns at 120 dots per inch.
constexpr uint8_t BIT_IMAGE[] = {ESC, 0x4C, PASS_COLUMNS % 256, PASS_COLUMNS / 256};
constexpr size_t PASS_BYTES = sizeof BIT_IMAGE + PASS_COLUMNS + 1;

// One print line of cell codes, one per cell column.
using CellLine = TileCode[GRID_COLUMNS];

// Sends one head pass over a print line: the bit-image command, the 952
// graphics bytes and a line feed of 1/216 inch, in one piece.
void put_pass(PrinterStream& out, const GlyphSet& glyphs, const CellLine& cells, int pass) {
  uint8_t buffer[PASS_BYTES];
  size_t n = 0;
  for (uint8_t b : BIT_IMAGE) buffer[n++] = b;
  for (TileCode code : cells) {
    // Only 0..127 have a glyph; anything else prints as a blank cell rather
    // than reading outside the table.
    if (code < 0 || code >= GLYPH_COUNT) code = TILE_SPACE;
    for (uint16_t entry : glyphs.entry[code][pass]) buffer[n++] = static_cast<uint8_t>(entry);
  }
  buffer[n++] = LF;
  out.put(buffer, n);
}

}  // namespace

void print_unit(const UnitGrid& grid, const GapRow& gap, PrinterStream& out) {
  const GlyphSet& glyphs = glyph_set();
  CellLine cells;
  for (int line = 0; line < GRID_LINES; ++line) {
    for (int sub = 0; sub < SUB_ROWS; ++sub) {
      for (int column = 0; column < GRID_COLUMNS; ++column) cells[column] = grid.cell[column][sub][line];
      out.put(SPACING_1);
      for (int pass = 0; pass < PASSES; ++pass) put_pass(out, glyphs, cells, pass);
      // Three passes moved the paper 3/216 inch; 7 more complete the band's
      // 10 dot rows.
      out.put(SPACING_7_AND_LF);
      check_pause(out, CANCEL_BYTES, sizeof CANCEL_BYTES);
    }
  }

  // The gap row: its three passes twice, 3/216 inch apart, so that the six
  // dot rows of a gap tile cover nine and meet the first band of the next
  // unit; a sibling line runs on without a break.
  for (int column = 0; column < GRID_COLUMNS; ++column) cells[column] = gap.cell[column][0];
  out.put(SPACING_1);
  for (int repeat = 0; repeat < 2; ++repeat) {
    for (int pass = 0; pass < PASSES; ++pass) put_pass(out, glyphs, cells, pass);
  }
  check_pause(out, CANCEL_BYTES, sizeof CANCEL_BYTES);
}

const Build BUILD = {
    "KINPRINT.A01 - IBM Version - ", GAP_SHAPE_IBM8, print_unit, CANCEL_BYTES, sizeof CANCEL_BYTES, UNIT_BYTES,
};

}  // namespace kin::ibm8

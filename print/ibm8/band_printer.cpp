#include "print/ibm8/band_printer.h"

#include <cstring>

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

// The glyph set's entries narrowed to the bytes that are sent (their high
// byte is zero) and padded to 16, so that each cell of a pass is one
// fixed-size copy.
constexpr int CELL_COPY = 16;
struct PassBytes {
  uint8_t cell[GLYPH_COUNT][PASSES][CELL_COPY];
};

const PassBytes& pass_bytes() {
  static const PassBytes table = [] {
    const GlyphSet& glyphs = glyph_set();
    PassBytes t{};
    for (int code = 0; code < GLYPH_COUNT; ++code) {
      for (int pass = 0; pass < PASSES; ++pass) {
        for (int c = 0; c < GLYPH_COLUMNS; ++c) {
          t.cell[code][pass][c] = static_cast<uint8_t>(glyphs.entry[code][pass][c]);
        }
      }
    }
    return t;
  }();
  return table;
}

// The three head passes over a print line, as they are sent one after the
// other: each the bit-image command, the 952 graphics bytes and a line feed
// of 1/216 inch.
constexpr size_t PASSES_BYTES = PASSES * PASS_BYTES;
// The last cell's copy runs this far past the passes.
constexpr size_t OVERRUN = CELL_COPY - GLYPH_COLUMNS;

// Only codes 0..255 have a table entry (those the composition never lays
// are blank); anything else prints as a blank cell rather than reading
// outside the table.
TileCode printable(TileCode code) { return code < 0 || code >= GLYPH_COUNT ? TILE_SPACE : code; }

// Writes the passes at `to`, which has room for OVERRUN more bytes. Each
// cell's copies overrun into the next cell or into the framing of the next
// pass, so the framing is written after the cells.
void fill_passes(uint8_t* to, const PassBytes& bytes, const CellLine& cells) {
  for (int column = 0; column < GRID_COLUMNS; ++column) {
    const auto& glyph = bytes.cell[cells[column]];
    uint8_t* at = to + sizeof BIT_IMAGE + column * GLYPH_COLUMNS;
    for (int pass = 0; pass < PASSES; ++pass) std::memcpy(at + pass * PASS_BYTES, glyph[pass], CELL_COPY);
  }
  for (int pass = 0; pass < PASSES; ++pass) {
    uint8_t* frame = to + pass * PASS_BYTES;
    std::memcpy(frame, BIT_IMAGE, sizeof BIT_IMAGE);
    frame[PASS_BYTES - 1] = LF;
  }
}

}  // namespace

void print_unit(const UnitGrid& grid, const GapRow& gap, PrinterStream& out, Console& keys) {
  const PassBytes& bytes = pass_bytes();
  CellLine cells;
  for (int line = 0; line < GRID_LINES; ++line) {
    for (int sub = 0; sub < SUB_ROWS; ++sub) {
      for (int column = 0; column < GRID_COLUMNS; ++column) {
        cells[column] = printable(grid.cell[column][sub][line]);
      }
      // The band is built in the stream's buffer: spacing, the three passes,
      // and the spacing that takes the rest of the band's dot rows.
      constexpr size_t BAND_BYTES = sizeof SPACING_1 + PASSES_BYTES + sizeof SPACING_7_AND_LF;
      uint8_t* to = out.room(BAND_BYTES + OVERRUN);
      std::memcpy(to, SPACING_1, sizeof SPACING_1);
      fill_passes(to + sizeof SPACING_1, bytes, cells);
      // Three passes moved the paper 3/216 inch; 7 more complete the band's
      // 10 dot rows.
      std::memcpy(to + sizeof SPACING_1 + PASSES_BYTES, SPACING_7_AND_LF, sizeof SPACING_7_AND_LF);
      out.commit(BAND_BYTES);
      check_pause(keys, out, CANCEL_BYTES, sizeof CANCEL_BYTES);
    }
  }

  // The gap row: its three passes twice, 3/216 inch apart, so that the six
  // dot rows of a gap tile cover nine and meet the first band of the next
  // unit; a sibling line runs on without a break.
  for (int column = 0; column < GRID_COLUMNS; ++column) cells[column] = printable(gap.cell[column][0]);
  constexpr size_t GAP_BYTES = sizeof SPACING_1 + 2 * PASSES_BYTES;
  uint8_t* to = out.room(GAP_BYTES + OVERRUN);
  std::memcpy(to, SPACING_1, sizeof SPACING_1);
  fill_passes(to + sizeof SPACING_1, bytes, cells);
  std::memcpy(to + sizeof SPACING_1 + PASSES_BYTES, to + sizeof SPACING_1, PASSES_BYTES);
  out.commit(GAP_BYTES);
  check_pause(keys, out, CANCEL_BYTES, sizeof CANCEL_BYTES);
}

const Build BUILD = {
    "KINPRINT.A01 - IBM Version - ", GAP_SHAPE_IBM8, print_unit, CANCEL_BYTES, sizeof CANCEL_BYTES, UNIT_BYTES,
};

}  // namespace kin::ibm8

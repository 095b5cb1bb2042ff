#include "print/lq24/band_printer.h"

#include <cstring>

#include "print/lq24/glyph_set.h"
#include "print/pause.h"

namespace kin::lq24 {
namespace {

constexpr uint8_t ESC = 0x1B;
constexpr uint8_t LF = 0x0A;
constexpr uint8_t LINE_SPACING[] = {ESC, '3', 24};  // 24/180 inch: one grid line
constexpr uint8_t GAP_SPACING[] = {ESC, '3', 18};   // 18/180 inch: the gap row
// 24-dot bit image at 120 dots per inch, 184 + 3 * 256 = 952 columns.
constexpr uint8_t BIT_IMAGE[] = {ESC, '*', 33, 184, 3};

constexpr size_t GRAPHICS_BYTES = size_t{GRID_COLUMNS} * GLYPH_COLUMNS * SUB_ROWS;
constexpr size_t LINE_BYTES = sizeof BIT_IMAGE + GRAPHICS_BYTES + 1;
static_assert(GRID_COLUMNS * GLYPH_COLUMNS == 184 + 3 * 256);
static_assert(sizeof LINE_SPACING + GRID_LINES * LINE_BYTES + sizeof GAP_SPACING + LINE_BYTES == UNIT_BYTES);

// The dot columns of a cell's glyph. The composition only writes codes
// 0..127; anything else prints as a blank rather than reading past the table.
const uint16_t* glyph_of(const GlyphSet& set, TileCode code) {
  if (code < 0 || code >= GLYPH_COUNT) code = TILE_SPACE;
  return set.entry[code];
}

// Sends one printed line: the optional spacing command, the bit image of the
// three stacked cells of every column (cells(column, sub_row) gives their
// codes) and the line feed, in one put.
template <typename Cells>
void send_line(PrinterStream& out, const uint8_t* spacing, size_t spacing_size, Cells cells) {
  const GlyphSet& set = glyph_set();
  uint8_t buf[sizeof GAP_SPACING + LINE_BYTES];
  size_t n = 0;
  if (spacing_size > 0) std::memcpy(buf, spacing, spacing_size);
  n += spacing_size;
  std::memcpy(buf + n, BIT_IMAGE, sizeof BIT_IMAGE);
  n += sizeof BIT_IMAGE;
  for (int column = 0; column < GRID_COLUMNS; ++column) {
    const uint16_t* glyph[SUB_ROWS];
    for (int s = 0; s < SUB_ROWS; ++s) glyph[s] = glyph_of(set, cells(column, s));
    for (int c = 0; c < GLYPH_COLUMNS; ++c) {
      for (int s = 0; s < SUB_ROWS; ++s) buf[n++] = static_cast<uint8_t>(glyph[s][c]);
    }
  }
  buf[n++] = LF;
  out.put(buf, n);
}

}  // namespace

void print_unit(const UnitGrid& grid, const GapRow& gap, PrinterStream& out) {
  out.put(LINE_SPACING);
  for (int line = 0; line < GRID_LINES; ++line) {
    send_line(out, nullptr, 0, [&](int column, int s) { return grid.cell[column][s][line]; });
    check_pause(out, CANCEL_BYTES, sizeof CANCEL_BYTES);
  }
  send_line(out, GAP_SPACING, sizeof GAP_SPACING, [&](int column, int s) { return gap.cell[column][s]; });
  check_pause(out, CANCEL_BYTES, sizeof CANCEL_BYTES);
}

const Build BUILD = {
    "KINPRINT.A01 - LQ Version - ", GAP_SHAPE_LQ24, print_unit, CANCEL_BYTES, sizeof CANCEL_BYTES, UNIT_BYTES,
};

}  // namespace kin::lq24

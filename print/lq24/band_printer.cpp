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

// The graphics bytes of one cell column: the 14 dot columns of its three
// stacked cells, each column's bytes in sub-row order.
constexpr int COLUMN_BYTES = GLYPH_COLUMNS * SUB_ROWS;  // 42
// Each copy writes this many; the bytes past COLUMN_BYTES are zero and are
// overwritten by the next column.
constexpr int COLUMN_COPY = 48;

// Every glyph spread out to its places in a cell column for each sub-row
// (byte 3c + s holds dot column c; the others are zero), so that a column is
// the OR of three table rows. The glyph set's entries are narrowed to the
// bytes that are sent (their high byte is zero).
struct SpreadGlyphs {
  uint8_t at[SUB_ROWS][GLYPH_COUNT][COLUMN_COPY];
};

const SpreadGlyphs& spread_glyphs() {
  static const SpreadGlyphs table = [] {
    const GlyphSet& set = glyph_set();
    SpreadGlyphs t{};
    for (int s = 0; s < SUB_ROWS; ++s) {
      for (int code = 0; code < GLYPH_COUNT; ++code) {
        for (int c = 0; c < GLYPH_COLUMNS; ++c) {
          t.at[s][code][SUB_ROWS * c + s] = static_cast<uint8_t>(set.entry[code][c]);
        }
      }
    }
    return t;
  }();
  return table;
}

// The composition only writes codes 0..127 and the letters, all in the
// table; anything else prints as a blank rather than reading past it.
TileCode printable(TileCode code) { return code < 0 || code >= GLYPH_COUNT ? TILE_SPACE : code; }

// Sends one printed line: the optional spacing command, the bit image of the
// three stacked cells of every column (cells(column, sub_row) gives their
// codes) and the line feed, built in place in the stream's buffer.
template <typename Cells>
void send_line(PrinterStream& out, const uint8_t* spacing, size_t spacing_size, Cells cells) {
  const SpreadGlyphs& spread = spread_glyphs();
  const size_t size = spacing_size + LINE_BYTES;
  uint8_t* buf = out.room(size + COLUMN_COPY - COLUMN_BYTES);
  size_t n = 0;
  if (spacing_size > 0) std::memcpy(buf, spacing, spacing_size);
  n += spacing_size;
  std::memcpy(buf + n, BIT_IMAGE, sizeof BIT_IMAGE);
  n += sizeof BIT_IMAGE;
  for (int column = 0; column < GRID_COLUMNS; ++column) {
    const uint8_t* a = spread.at[0][printable(cells(column, 0))];
    const uint8_t* b = spread.at[1][printable(cells(column, 1))];
    const uint8_t* c = spread.at[2][printable(cells(column, 2))];
    // Built apart and then copied, so that the compiler sees no overlap
    // with the table.
    uint8_t bytes[COLUMN_COPY];
    for (int k = 0; k < COLUMN_COPY; ++k) bytes[k] = static_cast<uint8_t>(a[k] | b[k] | c[k]);
    std::memcpy(buf + n, bytes, COLUMN_COPY);
    n += COLUMN_BYTES;
  }
  buf[n] = LF;
  out.commit(size);
}

}  // namespace

void print_unit(const UnitGrid& grid, const GapRow& gap, PrinterStream& out, Console& keys) {
  out.put(LINE_SPACING);
  for (int line = 0; line < GRID_LINES; ++line) {
    send_line(out, nullptr, 0, [&](int column, int s) { return grid.cell[column][s][line]; });
    check_pause(keys, out, CANCEL_BYTES, sizeof CANCEL_BYTES);
  }
  send_line(out, GAP_SPACING, sizeof GAP_SPACING, [&](int column, int s) { return gap.cell[column][s]; });
  check_pause(keys, out, CANCEL_BYTES, sizeof CANCEL_BYTES);
}

const Build BUILD = {
    "KINPRINT.A01 - LQ Version - ", GAP_SHAPE_LQ24, print_unit, CANCEL_BYTES, sizeof CANCEL_BYTES, UNIT_BYTES,
};

}  // namespace kin::lq24

// The chart's cells read back from the paper: every cell of a unit's grid
// printed as one glyph of the family's set (the glyph tables the printing
// programs print from), so each cell's dots tell its tile code.
#pragma once

#include <array>
#include <cstdint>

#include "compose/tiles.h"
#include "preview/paper.h"
#include "preview/stream.h"

namespace kin::preview {

constexpr int GRID_CELL_COLUMNS = 68;
constexpr int GRID_CELL_ROWS = 39;
constexpr int CELL_DOT_COLUMNS = 14;

// Where the cells of a unit lie down the paper: cell row R's dot row r is
// paper row unit_top + first + pitch * R + r.
struct CellRows {
  int first;  // 12 (8-pin: the band's pins 5 to 8) or 0
  int pitch;  // 10 or 8
};
CellRows cell_rows(PrinterFamily f);

// A cell's dots: bit r of dots[c] is dot row r of dot column c.
using CellDots = std::array<uint16_t, CELL_DOT_COLUMNS>;

// The glyph set of one family, for looking up a cell's dots.
class GlyphTable {
 public:
  explicit GlyphTable(PrinterFamily f);

  // The tile code whose glyph the dots are, -1 when none is. Where glyphs
  // share their dots (the blank ones), a character wins over a tile.
  int match(const CellDots& dots) const;
  // As match, but dots outside `care` (one mask for every dot column) may
  // differ: for a cell that another row's dots overlap.
  int match_masked(const CellDots& dots, const CellDots& care) const;
  const CellDots& dots(int code) const { return glyphs_[static_cast<size_t>(code)]; }

 private:
  static constexpr int SLOTS = 512;
  std::array<CellDots, GLYPH_COUNT> glyphs_{};
  std::array<int16_t, SLOTS> slots_{};  // open addressing: code + 1, 0 empty
  static uint32_t hash(const CellDots& d);
};

// The tile code of every cell of one unit, [cell column][cell row].
struct UnitCodes {
  int16_t code[GRID_CELL_COLUMNS][GRID_CELL_ROWS];
};

class Printout;
struct OutputError;
// Reads unit u (from 0) of the chart; false at a cell that is no glyph,
// with `error` telling its byte offset.
bool read_unit(const Printout& printout, const GlyphTable& table, int64_t u, UnitCodes* codes, OutputError* error);
// The units the chart's paper reaches into.
int64_t unit_count(const StreamStats& stats);

// Reads the dots of cell (column, row) of the unit whose top is paper row
// `unit_top`.
CellDots read_cell(const Paper& paper, PrinterFamily f, int64_t unit_top, int column, int row);

}  // namespace kin::preview

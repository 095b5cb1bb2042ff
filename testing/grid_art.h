// A unit grid drawn as text, one character per cell, in the upright view
// (cell column 67 on top, cell rows left to right), and a grid that shows
// which cells a call wrote.
#pragma once

#include <string>

#include "compose/unit_grid.h"

namespace kin::fakes {

// Legend of the tile codes. Text characters stand for themselves; the
// fixtures keep to letters, digits, blanks, '.' and '-', none of which is a
// legend character.
inline char art_char(TileCode code) {
  switch (code) {
    case TILE_BLANK: return '~';
    case TILE_VLINE_RIGHT: return ']';
    case TILE_HLINE: return '=';
    case TILE_CORNER_TOP_RIGHT: return '>';
    case TILE_CORNER_BOTTOM_RIGHT: return ')';
    case TILE_CORNER_TOP_LEFT: return '<';
    case TILE_CORNER_BOTTOM_LEFT: return '(';
    case TILE_VLINE_LEFT: return '|';
    case TILE_TEE: return '+';
    case TILE_VLINE_LEFT_LOWER: return ',';
    case TILE_VLINE_LEFT_UPPER: return '`';
    case TILE_VLINE_LEFT_TIP: return ':';
    case TILE_GAP_VLINE: return '*';
    case TILE_CLEAR: return '_';
    default: break;
  }
  if (code > 32 && code < 127) return static_cast<char>(code);
  return code == TILE_SPACE ? ' ' : '?';
}

// One cell column as a line of the upright view: its 39 cell rows, a blank,
// and its three gap cells.
inline std::string art_column(const UnitGrid& grid, const GapRow& gap, int column) {
  std::string s;
  for (int r = 0; r < CELL_ROWS; ++r) s += art_char(grid.at(column, r));
  s += ' ';
  for (int sub = 0; sub < SUB_ROWS; ++sub) s += art_char(gap.cell[column][sub]);
  return s;
}

// A value no drawing writes.
inline constexpr auto UNTOUCHED = static_cast<TileCode>(-1);

// A grid and gap row filled with UNTOUCHED, so that what a call wrote
// stands out.
struct Scratch {
  UnitGrid grid;
  GapRow gap;

  Scratch() { fill(UNTOUCHED); }
  void fill(TileCode value) {
    for (auto& column : grid.cell)
      for (auto& sub : column)
        for (TileCode& cell : sub) cell = value;
    for (auto& column : gap.cell)
      for (TileCode& cell : column) cell = value;
  }
  // True when a call wrote a cell of column c or of its gap cells.
  bool column_touched(int c) const {
    for (int r = 0; r < CELL_ROWS; ++r)
      if (grid.at(c, r) != UNTOUCHED) return true;
    for (TileCode cell : gap.cell[c])
      if (cell != UNTOUCHED) return true;
    return false;
  }
};

}  // namespace kin::fakes

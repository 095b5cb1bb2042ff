// Test helpers: a unit grid drawn as text, one character per cell, in the
// upright view (cell column 67 on top, cell rows left to right).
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

}  // namespace kin::fakes

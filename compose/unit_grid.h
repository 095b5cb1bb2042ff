// The cell grid of one unit and the gap row printed after it.
#pragma once

#include <cstdint>

#include "compose/tiles.h"

namespace kin {

constexpr int GRID_COLUMNS = 68;  // cell columns across the carriage
constexpr int SUB_ROWS = 3;       // sub-rows of a line
constexpr int GRID_LINES = 13;    // lines down the paper
constexpr int CELL_ROWS = SUB_ROWS * GRID_LINES;  // 39

struct UnitGrid {
  TileCode cell[GRID_COLUMNS][SUB_ROWS][GRID_LINES];  // [column][sub-row][line]

  TileCode& at(int column, int row) { return cell[column][row % SUB_ROWS][row / SUB_ROWS]; }
  TileCode at(int column, int row) const { return cell[column][row % SUB_ROWS][row / SUB_ROWS]; }
};

// The gap row. kinprint-ibm uses one cell per column (sub-row 0 only);
// kinprint-lq uses three stacked cells per column, indexed by sub-row.
struct GapRow {
  TileCode cell[GRID_COLUMNS][SUB_ROWS];  // [column][sub-row]
};

// The piece a sibling line leaves in the gap row of its connector column:
// the build's choice (one tile 12 in kinprint-ibm; 7, 7, 11 in kinprint-lq).
struct GapShape {
  int16_t depth;                // gap cells per column: 1 or 3
  TileCode piece[SUB_ROWS];     // the tiles of sub-rows 0 .. depth-1
};

// The two builds' shapes, as data, so that the shared code is compiled once.
inline constexpr GapShape GAP_SHAPE_IBM8 = {1, {TILE_GAP_VLINE, TILE_SPACE, TILE_SPACE}};
inline constexpr GapShape GAP_SHAPE_LQ24 = {3, {TILE_VLINE_LEFT, TILE_VLINE_LEFT, TILE_VLINE_LEFT_TIP}};

// Sets every cell of the grid and of the gap row to 32 (the space).
void clear_unit_grid(UnitGrid& grid, GapRow& gap);

}  // namespace kin

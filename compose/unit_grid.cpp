#include "compose/unit_grid.h"

namespace kin {

void clear_unit_grid(UnitGrid& grid, GapRow& gap) {
  for (int column = 0; column < GRID_COLUMNS; ++column) {
    for (int sub = 0; sub < SUB_ROWS; ++sub) {
      // All three gap cells, whichever shape the build prints.
      gap.cell[column][sub] = TILE_SPACE;
      for (int line = 0; line < GRID_LINES; ++line) grid.cell[column][sub][line] = TILE_SPACE;
    }
  }
}

}  // namespace kin

// The connector pieces of one unit: the sibling lines and the stubs that
// join a box to them.
#pragma once

#include <cstdint>

#include "compose/unit_grid.h"
#include "layout/slot_table.h"

namespace kin {

// Connector column of generation g (1..6): 68 - 10g.
constexpr int connector_column(int g) { return 68 - 10 * g; }

// Draws the unit's piece of the connector of generation g (1..6).
// Generation 0 ends the program through fatal_error(20).
void draw_connector(UnitGrid& grid, GapRow& gap, const GapShape& shape, int16_t g,
                    ConnectorKind kind);

// The runs of the sibling line (fatal_error 21 and 22 for generation 0).
void draw_line_to_previous_unit(UnitGrid& grid, int16_t g);
void draw_line_to_next_unit(UnitGrid& grid, GapRow& gap, const GapShape& shape, int16_t g);

}  // namespace kin

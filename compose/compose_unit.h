// One unit of the chart: the boxes and connector pieces of its slots.
#pragma once

#include <cstdint>

#include "compose/unit_grid.h"
#include "layout/slot_table.h"
#include "report/person_table.h"

namespace kin {

// Composes unit u of the chart into grid and gap (clear_unit_grid, then the
// boxes and connectors of generations 0..6).
void compose_unit(UnitGrid& grid, GapRow& gap, const PersonTable& t, const SlotTable& s,
                  const GapShape& shape, int16_t u);

}  // namespace kin

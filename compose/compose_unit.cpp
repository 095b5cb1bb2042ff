/*
 * Lays one unit, generation by generation, on a cleared grid. The clearing must come first,
 * because the box and connector calls write only their own cells.
 */
#include "compose/compose_unit.h"

#include "compose/connector_draw.h"
#include "compose/person_box.h"

namespace kin {

void compose_unit(UnitGrid& grid, GapRow& gap, const PersonTable& t, const SlotTable& s,
                  const GapShape& shape, int16_t u) {
  clear_unit_grid(grid, gap);
  for (int16_t g = 0; g < GENERATIONS; ++g) {
    const Slot& slot = s.slot[g][u];
    if (slot.person != EMPTY) compose_person_box(grid, t, g, slot.person);
    if (slot.kind != NO_CONNECTOR) draw_connector(grid, gap, shape, g, slot.kind);
  }
}

}  // namespace kin

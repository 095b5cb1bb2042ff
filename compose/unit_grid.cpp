#include "compose/unit_grid.h"

namespace kin {

// STUB: to be written.
void clear_unit_grid(UnitGrid&, GapRow&) {}

}  // namespace kin

#include "compose/person_box.h"

namespace kin {

// STUBS: to be written.
void draw_connector(UnitGrid&, GapRow&, const GapShape&, int16_t, ConnectorKind) {}
void draw_line_to_previous_unit(UnitGrid&, int16_t) {}
void draw_line_to_next_unit(UnitGrid&, GapRow&, const GapShape&, int16_t) {}

}  // namespace kin

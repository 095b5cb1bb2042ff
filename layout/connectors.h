// Connector kinds (layout/slot_table.h) given to the placed people.
#pragma once

#include <cstdint>

#include "layout/slot_table.h"
#include "report/person_table.h"

namespace kin {

// Gives every placed person of generations 1..6 its kind.
void classify_connectors(const PersonTable& t, SlotTable& s);

// Fills the empty rows that a sibling line crosses with PASS_THROUGH.
void extend_connectors(SlotTable& s);

}  // namespace kin

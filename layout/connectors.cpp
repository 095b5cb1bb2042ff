#include "layout/connectors.h"

namespace kin {

// STUBS: to be written.
void classify_connectors(const PersonTable&, SlotTable&) {}
void extend_connectors(SlotTable&) {}

}  // namespace kin

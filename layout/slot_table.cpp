#include "layout/slot_table.h"

namespace kin {

// STUBS: to be written.
void clear_slot_table(SlotTable& s) { s = SlotTable{}; }
void place_person(SlotTable& s, int16_t person, int16_t generation, int16_t slot) {
  s.slot[generation][slot].person = person;
}
void assign_slots(const PersonTable&, SlotTable& s) { s.last_unit = -1; }

}  // namespace kin

#include "layout/family.h"

namespace kin {

// STUBS: to be written.
int16_t first_child(const PersonTable&, int16_t) { return NO_PERSON; }
int16_t first_leaf(const PersonTable&, int16_t) { return NO_PERSON; }
int16_t next_sibling(const PersonTable&, int16_t) { return NO_PERSON; }
int16_t parent_of(const PersonTable&, int16_t) { return NO_PERSON; }
int16_t first_spouse(const PersonTable&, int16_t) { return NO_PERSON; }
int16_t second_spouse(const PersonTable&, int16_t) { return NO_PERSON; }
int16_t slot_of(const SlotTable&, int16_t) { return NO_PERSON; }

}  // namespace kin

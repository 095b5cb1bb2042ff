#include "compose/person_box.h"

namespace kin {

// STUBS: to be written.
void lay_text_line(UnitGrid&, int, const TextLine&) {}
void compose_person_box(UnitGrid&, PersonTable&, int16_t, int16_t) {}

}  // namespace kin

/*
 * Resets every slot, used or not, so no earlier report's record survives.
 */
#include "report/person_table.h"

namespace kin {

void clear_person_table(PersonTable& table) {
  for (Person& p : table.person) p = Person{};
  table.last_person = -1;
}

}  // namespace kin

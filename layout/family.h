// Family relations, computed on demand by linear scans of the tables.
// Every query answers NO_PERSON when there is no such person and when it is
// given NO_PERSON.
#pragma once

#include <cstdint>

#include "report/person_table.h"

namespace kin {

int16_t first_child(const PersonTable& t, int16_t p);
int16_t first_leaf(const PersonTable& t, int16_t p);
int16_t next_sibling(const PersonTable& t, int16_t p);
int16_t parent_of(const PersonTable& t, int16_t p);
int16_t first_spouse(const PersonTable& t, int16_t p);
int16_t second_spouse(const PersonTable& t, int16_t p);

}  // namespace kin

#include "testing/tables.h"

#include <cstring>

namespace kin::fakes {

namespace {

void set_text(char* field, int size, const char* text) {
  std::strncpy(field, text, static_cast<size_t>(size - 1));
  field[size - 1] = '\0';
}

}  // namespace

Person& add(PersonTable& t, int16_t generation, int16_t parent, bool spouse, const char* surname,
            const char* given, const char* events) {
  Person& p = t.person[++t.last_person];
  p = Person{};
  p.generation = generation;
  p.parent = parent;
  p.is_spouse = spouse ? SPOUSE_FLAG : 0;
  set_text(p.surname, SURNAME_SIZE, surname);
  set_text(p.given_names, GIVEN_NAMES_SIZE, given);
  set_text(p.events, EVENTS_SIZE, events);
  return p;
}

}  // namespace kin::fakes

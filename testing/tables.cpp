/*
 * Fills person tables one record at a time and copies them out as plain values that tests can
 * compare and print.
 */
#include "testing/tables.h"

#include <cstring>

namespace kin::fakes {

namespace {

void set_text(char* field, int size, const char* text) {
  // strncpy writes no terminator when the text fills its count: with size 4, "abcdef" leaves "abc"
  // and the next line ends it.
  std::strncpy(field, text, static_cast<size_t>(size - 1));
  field[size - 1] = '\0';
}

}  // namespace

Person& add(PersonTable& t, int16_t generation, int16_t parent, bool spouse, const char* surname,
            const char* given, const char* events) {
  // last_person is the index of the last record in use, so it goes up before the record is filled.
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

std::ostream& operator<<(std::ostream& os, const Record& r) {
  // A zero flag is printed as the digit 0, since the char itself would put a NUL byte in the
  // output.
  return os << "{gen " << r.generation << ", parent " << r.parent << ", spouse "
            << (r.is_spouse == 0 ? std::string("0") : std::string(1, r.is_spouse)) << ", \""
            << r.surname << "\", \"" << r.given_names << "\", \"" << r.events << "\"}";
}

std::vector<Record> records_of(const PersonTable& t) {
  std::vector<Record> out;
  // The bound is inclusive: with last_person 0 there is one record.
  for (int i = 0; i <= t.last_person; ++i) {
    const Person& p = t.person[i];
    out.push_back({p.generation, p.parent, p.is_spouse, p.surname, p.given_names, p.events});
  }
  return out;
}

}  // namespace kin::fakes

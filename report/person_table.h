// The person table: the program's whole model of the report.
#pragma once

#include <cstdint>

namespace kin {

constexpr int16_t MAX_PEOPLE = 300;
constexpr int16_t GENERATIONS = 7;

// Marks an empty slot, an absent connector kind and the parent of a
// generation-0 descendant. Never a family query's answer.
constexpr int16_t EMPTY = -9;

// The answer of a family query when there is no such person.
constexpr int16_t NO_PERSON = -1;

constexpr char SPOUSE_FLAG = 'Y';

constexpr int SURNAME_SIZE = 15;      // 14 characters and the terminator
constexpr int GIVEN_NAMES_SIZE = 40;  // 39 characters and the terminator
constexpr int EVENTS_SIZE = 41;       // 40 characters and the terminator

struct Person {
  int16_t generation = 0;
  int16_t parent = 0;
  char is_spouse = 0;
  char surname[SURNAME_SIZE] = {};
  char given_names[GIVEN_NAMES_SIZE] = {};
  char events[EVENTS_SIZE] = {};
  // Set by the cut after reading (cut_event_texts): the report gave a
  // non-empty events text, even if nothing of it is left after the cut.
  bool has_events = false;
};

struct PersonTable {
  Person person[MAX_PEOPLE];
  int16_t last_person = -1;  // index of the last record; -1 when empty
};

inline bool is_spouse_record(const Person& p) { return p.is_spouse == SPOUSE_FLAG; }

// Empties every record and sets last_person to -1.
void clear_person_table(PersonTable& table);

}  // namespace kin

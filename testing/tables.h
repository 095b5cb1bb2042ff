// Tables built by hand for the tests.
#pragma once

#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

#include "report/person_table.h"

namespace kin::fakes {

constexpr bool SPOUSE = true;

// Appends a record to t and returns it: generation, parent, whether it is a
// spouse's, and its texts (cut to their fields).
Person& add(PersonTable& t, int16_t generation, int16_t parent, bool spouse = false,
            const char* surname = "", const char* given = "", const char* events = "");

// One record as the tests compare it: every field of a Person.
struct Record {
  int generation;
  int parent;
  char is_spouse;
  std::string surname;
  std::string given_names;
  std::string events;

  bool operator==(const Record&) const = default;
};

std::ostream& operator<<(std::ostream& os, const Record& r);

// Records 0..last_person of t.
std::vector<Record> records_of(const PersonTable& t);

}  // namespace kin::fakes

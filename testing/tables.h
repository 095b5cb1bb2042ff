// Tables built by hand for the tests.
#pragma once

#include <cstdint>

#include "report/person_table.h"

namespace kin::fakes {

constexpr bool SPOUSE = true;

// Appends a record to t and returns it: generation, parent, whether it is a
// spouse's, and its texts (cut to their fields).
Person& add(PersonTable& t, int16_t generation, int16_t parent, bool spouse = false,
            const char* surname = "", const char* given = "", const char* events = "");

}  // namespace kin::fakes

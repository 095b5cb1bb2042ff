// The report reader: fills the person table from a descendant report.
#pragma once

#include "platform/platform.h"
#include "report/person_table.h"

namespace kin {

// The delimiters at which person lines are cut into tokens.
inline constexpr char TOKEN_DELIMITERS[] = "(#|),-\n";

// Reads the whole report from `in` into `table` (which it clears first) and
// sets last_person. A 301st person line ends the program through
// fatal_error(1) with "Sorry, I can't handle more than 300 people\n" first.
// Writes nothing else to the console and does not close `in`.
void read_report(ByteSource& in, PersonTable& table);

}  // namespace kin

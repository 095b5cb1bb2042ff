// The report reader: fills the person table from a descendant report.
#pragma once

#include "platform/platform.h"
#include "report/person_table.h"

namespace kin {

// The delimiters at which person lines are cut into tokens.
inline constexpr char TOKEN_DELIMITERS[] = "(#|),-\n";

// Reads the whole report from `in` into `table` (which it clears first) and
// sets last_person. A report that is valid UTF-8 with at least one
// multi-byte character is read as UTF-8, a letter and the combining marks
// after it composed first (compose) and each character then folded into
// one code page 437 byte (fold_to_cp437); any other as code page 437. A 301st
// person line ends the program through fatal_error(1) with "Sorry, I can't
// handle more than 300 people\n" first. Returns 0, or the errno of a read
// that failed before the report's end (the table then holds no more than a
// part). Writes nothing else to the console and does not close `in`.
[[nodiscard]] int read_report(ByteSource& in, PersonTable& table);

}  // namespace kin

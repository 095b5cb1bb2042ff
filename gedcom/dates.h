// A person's dates as the report and the --find lines write them.
#pragma once

#include <string>
#include <string_view>

namespace kin::gedcom {

// The year a GEDCOM date names first (a Hebrew or French republican year as
// the Gregorian year it falls in), or 0 when it names none.
int year_of(std::string_view raw);

// The events text of the report from the birth and death dates (code page
// 437, either empty): "b. DATE; d. DATE." shortened until it fits the
// reader's 40 characters, months first, then days, then qualifiers; both
// years stay.
std::string events_text(const std::string& birth, const std::string& death);

}  // namespace kin::gedcom

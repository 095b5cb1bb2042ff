// A person's dates as the report and the --find lines write them.
#pragma once

#include <string>
#include <string_view>

namespace kin::gedcom {

// The year a GEDCOM date names first (a Hebrew or French republican year as
// the Gregorian year it falls in; a year before Christ below 0, 63 BC as
// -63), or 0 when it names none. Dates in words count too ("Friday, 6th May
// 1910").
int year_of(std::string_view raw);

// The birth and death parts of a box's date line, fitted into its 27
// characters (birth, " - ", death; a death alone has 11): each date as
// written (the GEDCOM codes and English month names, weekdays and ordinals
// read), then, the longer first, without words that are no part of a date,
// months in three letters, without the day, without the month, and last
// with ranges and alternatives as "1857/1858" ("1866~1867" from and to) and
// dual years shortest ("1546/7"). Every year stays whole; a date without a
// year is shown only when it fits as it stands. Code page 437 text, with
// the stand-ins of the events field.
struct DateParts {
  std::string birth;
  std::string death;
};
DateParts fit_dates(std::string_view birth, std::string_view death);

// The events text of the report from the birth and death dates (code page
// 437, either empty): "b. BIRTH; d. DEATH." with the parts fit_dates gives.
std::string events_text(const std::string& birth, const std::string& death);

}  // namespace kin::gedcom

// Helpers of the layout tests: families written in a short notation and
// turned into report text, the whole layout run through the real reader, and
// a one-line picture of a slot table.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "layout/slot_table.h"
#include "report/person_table.h"

namespace kin::fakes {

// Report text of a family written as "R+S(A B+T(B1 B2)+U C)": a name, its
// spouses ("+name" directly after the name are first spouses, after the
// closing parenthesis later ones) and its children in parentheses. The first
// name is the root; a name is also the person's surname.
std::string report_of(std::string_view family);

// A person line of generation g (0 gives a root line) and a spouse line
// whose marker stands in the column of generation g, as the report writes
// them.
std::string person_line(int g, const std::string& surname);
std::string spouse_line(int g, const std::string& surname);

struct Layout {
  PersonTable people;
  SlotTable slots;
  std::string console;  // what the layout printed
};

// Reads the report and runs clear_slot_table, assign_slots and, when
// `connectors` is set, classify_connectors and extend_connectors.
std::unique_ptr<Layout> lay_out(const std::string& report, bool connectors = true);

// Every slot whose person or kind is set, column by column, as
// "column.row=SURNAME/KIND" with "-" for an empty field and the kinds as
// JM JF JL PT OC LS LE; e.g. "0.1=R/- 1.0=A/LS 1.1=-/PT".
std::string render(const PersonTable& t, const SlotTable& s);

}  // namespace kin::fakes

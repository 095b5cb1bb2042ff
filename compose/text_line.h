// The 27-character text lines of a person box.
#pragma once

#include "report/person_table.h"

namespace kin {

constexpr int TEXT_LINE_WIDTH = 27;

// 27 character positions and a terminating NUL. A 26-character line holds
// code 0 in position 26.
struct TextLine {
  char c[TEXT_LINE_WIDTH + 1] = {};
};

// The given names and the surname, fitted into 27 characters and centred.
void make_name_line(const Person& p, TextLine& out);

// The one write into the person table after reading: every person's events
// text is cut for good at its last full stop (a text without one stays
// whole). The date lines show what is left.
void cut_event_texts(PersonTable& t);

// The birth and death text (as cut_event_texts left it) joined by " - ",
// centred; a blank line for a person the report gave no events text.
void make_date_line(const Person& p, TextLine& out);

// Centres a line of at most 25 characters (the text up to its NUL) in 27.
void center_line(TextLine& line);

}  // namespace kin

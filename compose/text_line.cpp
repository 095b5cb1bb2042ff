#include "compose/text_line.h"

namespace kin {

namespace {

constexpr int FILLER_WIDTH = 13;  // stands in for a missing birth or death part

// Length of a stored text, never reading past its field even when the
// terminator is missing.
int text_length(const char* s, int size) {
  int n = 0;
  while (n < size && s[n] != '\0') ++n;
  return n;
}

// A line under construction, longer than a text line so that the parts can
// be joined first and cut afterwards.
struct Builder {
  static constexpr int CAPACITY = 2 * EVENTS_SIZE + 2 * FILLER_WIDTH + 8;
  char c[CAPACITY] = {};
  int length = 0;

  void append(const char* s, int n) {
    for (int i = 0; i < n && length < CAPACITY - 1; ++i) c[length++] = s[i];
  }
  void append_blanks(int n) {
    for (int i = 0; i < n && length < CAPACITY - 1; ++i) c[length++] = ' ';
  }
};

// Index of the first occurrence of the three-character marker in s[0..n),
// or -1.
int find_marker(const char* s, int n, const char* marker) {
  for (int i = 0; i + 3 <= n; ++i) {
    if (s[i] == marker[0] && s[i + 1] == marker[1] && s[i + 2] == marker[2]) return i;
  }
  return -1;
}

// Copies at most 27 characters of the built line into out and centres it
// when it is short enough; 26 and 27 characters are laid as they are.
void finish_line(const Builder& b, TextLine& out) {
  out = TextLine{};
  int n = b.length < TEXT_LINE_WIDTH ? b.length : TEXT_LINE_WIDTH;
  for (int i = 0; i < n; ++i) out.c[i] = b.c[i];
  if (n <= TEXT_LINE_WIDTH - 2) center_line(out);
}

}  // namespace

void make_name_line(const Person& p, TextLine& out) {
  int surname = text_length(p.surname, SURNAME_SIZE);
  int given = text_length(p.given_names, GIVEN_NAMES_SIZE);
  int room = TEXT_LINE_WIDTH - 1 - surname;
  Builder b;
  if (given >= room) {
    b.append(p.given_names, room);
    b.append_blanks(1);
  } else {
    // The blank between the parts comes from the stored given names, if any.
    b.append(p.given_names, given);
  }
  b.append(p.surname, surname);
  finish_line(b, out);
}

void cut_event_texts(PersonTable& t) {
  for (Person& p : t.person) {
    const int n = text_length(p.events, EVENTS_SIZE);
    p.has_events = n > 0;
    // Everything from the last full stop on is gone for good.
    for (int i = n - 1; i >= 0; --i) {
      if (p.events[i] == '.') {
        for (int j = i; j < n; ++j) p.events[j] = '\0';
        break;
      }
    }
  }
}

void make_date_line(const Person& p, TextLine& out) {
  const int n = text_length(p.events, EVENTS_SIZE);
  // A report without events gives a blank line; one whose events the cut
  // left empty gives the line of fillers.
  if (!p.has_events) {
    out = TextLine{};
    for (int i = 0; i < TEXT_LINE_WIDTH; ++i) out.c[i] = ' ';
    return;
  }

  Builder b;
  int birth = find_marker(p.events, n, "b. ");
  if (birth >= 0) {
    int start = birth + 3;
    int end = start;
    while (end < n && p.events[end] != ';') ++end;
    b.append(p.events + start, end - start);
  } else {
    b.append_blanks(FILLER_WIDTH);
  }
  b.append(" - ", 3);
  int death = find_marker(p.events, n, "d. ");
  if (death >= 0) {
    // Later events after the death date stay on the line.
    b.append(p.events + death + 3, n - death - 3);
  } else {
    b.append_blanks(FILLER_WIDTH);
  }
  finish_line(b, out);
}

void center_line(TextLine& line) {
  int n = text_length(line.c, TEXT_LINE_WIDTH + 1);
  if (n > TEXT_LINE_WIDTH - 2) return;  // 26 and 27 characters are laid as they are
  int pad = (TEXT_LINE_WIDTH - n) / 2;
  for (int i = n - 1; i >= 0; --i) line.c[i + pad] = line.c[i];
  for (int i = 0; i < pad; ++i) line.c[i] = ' ';
  for (int i = pad + n; i < TEXT_LINE_WIDTH; ++i) line.c[i] = ' ';
  line.c[TEXT_LINE_WIDTH] = '\0';
}

}  // namespace kin

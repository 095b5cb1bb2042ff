#include "layout/family.h"

namespace kin {

namespace {

// The index of the last record that may be read. A table never holds more
// than MAX_PEOPLE records, so a larger last_person cannot lead a scan out
// of the table.
int16_t last_of(const PersonTable& t) {
  return t.last_person < MAX_PEOPLE ? t.last_person : static_cast<int16_t>(MAX_PEOPLE - 1);
}

bool is_person(const PersonTable& t, int16_t p) { return p >= 0 && p <= last_of(t); }

// The first non-spouse record after `after` whose parent field is `parent`.
int16_t next_child_of(const PersonTable& t, int16_t parent, int16_t after) {
  for (int16_t i = after + 1; i <= last_of(t); ++i)
    if (t.person[i].parent == parent && !is_spouse_record(t.person[i])) return i;
  return NO_PERSON;
}

}  // namespace

int16_t first_child(const PersonTable& t, int16_t p) {
  if (!is_person(t, p)) return NO_PERSON;
  return next_child_of(t, p, p);
}

int16_t first_leaf(const PersonTable& t, int16_t p) {
  int16_t c = first_child(t, p);
  if (c == NO_PERSON) return NO_PERSON;
  // Children always come after their parent, so this descent ends.
  for (int16_t below = first_child(t, c); below != NO_PERSON; below = first_child(t, c)) c = below;
  return c;
}

int16_t next_sibling(const PersonTable& t, int16_t p) {
  // Siblings share a parent that is a person: the root and the descendants
  // of generation 0 outside the root's line (parent EMPTY) have none.
  const int16_t q = parent_of(t, p);
  if (q == NO_PERSON) return NO_PERSON;
  return next_child_of(t, q, p);
}

int16_t parent_of(const PersonTable& t, int16_t p) {
  if (!is_person(t, p) || p == 0) return NO_PERSON;
  const int16_t q = t.person[p].parent;
  return is_person(t, q) ? q : NO_PERSON;
}

int16_t first_spouse(const PersonTable& t, int16_t p) {
  if (!is_person(t, p) || p == last_of(t)) return NO_PERSON;
  const Person& next = t.person[p + 1];
  if (next.generation == t.person[p].generation && is_spouse_record(next)) return p + 1;
  return NO_PERSON;
}

int16_t second_spouse(const PersonTable& t, int16_t p) {
  if (!is_person(t, p)) return NO_PERSON;
  // Records of other generations are the descendants of the first
  // marriage; the first record of p's generation decides.
  for (int16_t i = p + 2; i <= last_of(t); ++i) {
    if (t.person[i].generation != t.person[p].generation) continue;
    return is_spouse_record(t.person[i]) ? i : NO_PERSON;
  }
  return NO_PERSON;
}

}  // namespace kin

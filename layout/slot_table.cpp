#include "layout/slot_table.h"

#include "layout/family.h"
#include "platform/exit.h"

namespace kin {

namespace {

constexpr int16_t ROOT = 0;

// Internal error: a place outside the slot table.
constexpr int BAD_SLOT = 5;

void check_place(int16_t generation, int16_t slot) {
  if (generation < 0 || generation >= GENERATIONS || slot < 0 || slot >= MAX_PEOPLE)
    fatal_error(BAD_SLOT);
}

// Places p in the column of its own generation, in a new unit.
void place_leaf(const PersonTable& t, SlotTable& s, int16_t p, int16_t& units) {
  place_person(s, p, t.person[p].generation, units);
  ++units;
}

}  // namespace

void clear_slot_table(SlotTable& s) {
  for (auto& column : s.slot)
    for (Slot& slot : column) slot = Slot{EMPTY, NO_CONNECTOR};
  s.last_unit = -1;
}

void place_person(SlotTable& s, int16_t person, int16_t generation, int16_t slot) {
  check_place(generation, slot);
  s.slot[generation][slot].person = person;
}

int16_t slot_of(const SlotTable& s, int16_t p) {
  // Empty slots hold EMPTY, so no negative value may be searched for.
  if (p < 0) return NO_PERSON;
  for (int16_t g = 0; g < GENERATIONS; ++g)
    for (int16_t u = 0; u < MAX_PEOPLE; ++u)
      if (s.slot[g][u].person == p) return u;
  return NO_PERSON;
}

namespace {

// A depth-first walk that hands out the units to the leaves in report order
// and places each parent on the way back up, once all its children stand;
// the walk of one descendant of generation 0 and their line.
void assign_line(const PersonTable& t, SlotTable& s, int16_t root, int16_t& units) {
  int16_t c = first_leaf(t, root);
  if (c == NO_PERSON) {
    // The root has no children: it stands alone in a unit.
    place_person(s, root, 0, units);
    ++units;
    c = root;
  } else {
    place_leaf(t, s, c, units);
  }
  while (c != root) {
    const int16_t sibling = next_sibling(t, c);
    if (sibling != NO_PERSON) {
      const int16_t leaf = first_leaf(t, sibling);
      c = leaf == NO_PERSON ? sibling : leaf;
      place_leaf(t, s, c, units);
      continue;
    }
    // c is the last child: its parent goes midway between its first
    // child's row and the last unit handed out, or beside an only child.
    const int16_t p = parent_of(t, c);
    const int16_t first = first_child(t, p);
    const int16_t row = first == c ? slot_of(s, c)
                                   : static_cast<int16_t>((units - 1 + slot_of(s, first)) / 2);
    const int16_t children_column = t.person[c].generation;
    place_person(s, p, static_cast<int16_t>(children_column - 1), row);
    check_place(children_column, row);
    s.slot[children_column][row].kind = JOIN_MIDDLE;
    c = p;
  }
}

}  // namespace

void assign_slots(const PersonTable& t, SlotTable& s, Roots roots) {
  int16_t units = 0;
  if (t.last_person >= ROOT) assign_line(t, s, ROOT, units);
  if (roots == Roots::kEvery) {
    for (int16_t p = ROOT + 1; p <= t.last_person; ++p) {
      const Person& r = t.person[p];
      if (r.generation == 0 && !is_spouse_record(r)) assign_line(t, s, p, units);
    }
  }
  s.last_unit = static_cast<int16_t>(units - 1);
}

}  // namespace kin

#include "layout/connectors.h"

#include "layout/family.h"

namespace kin {

namespace {

ConnectorKind kind_of(const PersonTable& t, const SlotTable& s, int16_t p, int16_t row) {
  const int16_t q = parent_of(t, p);
  const bool first = first_child(t, q) == p;
  const bool last = next_sibling(t, p) == NO_PERSON;
  const bool at_parent = slot_of(s, q) == row;
  if (first && last) return ONLY_CHILD;
  if (first) return at_parent ? JOIN_FIRST : LINE_START;
  if (at_parent) return last ? JOIN_LAST : JOIN_MIDDLE;
  return last ? LINE_END : PASS_THROUGH;
}

}  // namespace

void classify_connectors(const PersonTable& t, SlotTable& s) {
  // The root's column 0 never carries a kind.
  for (int16_t g = 1; g < GENERATIONS; ++g)
    for (int16_t u = 0; u < MAX_PEOPLE; ++u) {
      Slot& slot = s.slot[g][u];
      if (slot.person != EMPTY) slot.kind = kind_of(t, s, slot.person, u);
    }
}

void extend_connectors(SlotTable& s) {
  // Sibling lines of different parents never overlap within a column, so one
  // open/closed state per column is enough.
  for (int16_t g = 1; g < GENERATIONS; ++g) {
    bool open = false;
    for (Slot& slot : s.slot[g]) {
      switch (slot.kind) {
        case JOIN_MIDDLE:
        case JOIN_FIRST:
        case PASS_THROUGH:
        case LINE_START:
          open = true;
          break;
        case JOIN_LAST:
        case LINE_END:
          open = false;
          break;
        default:
          break;
      }
      if (open && slot.kind == NO_CONNECTOR) slot.kind = PASS_THROUGH;
    }
  }
}

}  // namespace kin

// The slot table: one column per generation, one slot per unit of the chart.
#pragma once

#include <cstdint>

#include "report/person_table.h"

namespace kin {

// Connector kinds: which line pieces the connector of a slot draws. A slot
// holds its kind in 16 bits, as the codes 1..7 or NO_CONNECTOR.
enum ConnectorKind : int16_t {
  NO_CONNECTOR = EMPTY,
  JOIN_MIDDLE = 1,
  JOIN_FIRST = 2,
  JOIN_LAST = 3,
  PASS_THROUGH = 4,
  ONLY_CHILD = 5,
  LINE_START = 6,
  LINE_END = 7,
};

struct Slot {
  int16_t person = EMPTY;              // a person index or EMPTY
  ConnectorKind kind = NO_CONNECTOR;
};

struct SlotTable {
  Slot slot[GENERATIONS][MAX_PEOPLE];  // [generation][unit]
  int16_t last_unit = -1;              // number of units minus 1
};

// Sets every slot's person to EMPTY and its kind to NO_CONNECTOR.
void clear_slot_table(SlotTable& s);

// Writes person into slot `slot` of column `generation`; the kind is left as
// it is. A slot outside 0..299 ends the program through fatal_error(5).
void place_person(SlotTable& s, int16_t person, int16_t generation, int16_t slot);

// The unit whose slot holds person p in any column; NO_PERSON when no slot
// holds p, and for NO_PERSON.
int16_t slot_of(const SlotTable& s, int16_t p);

// Whose lines the chart holds: the first person's alone (the printing
// programs'), or also every further descendant of generation 0 in the
// report, each with their line, side by side in units after it.
enum class Roots : uint8_t { kFirst, kEvery };

// The walk: gives every person of the family line its slot, writes the
// JOIN_MIDDLE marks and sets last_unit.
void assign_slots(const PersonTable& t, SlotTable& s, Roots roots = Roots::kFirst);

}  // namespace kin

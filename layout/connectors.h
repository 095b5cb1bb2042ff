// Connector kinds: which line pieces the connector of a slot draws.
#pragma once

#include <cstdint>

#include "layout/slot_table.h"
#include "report/person_table.h"

namespace kin {

using ConnectorKind = int16_t;

constexpr ConnectorKind JOIN_MIDDLE = 1;
constexpr ConnectorKind JOIN_FIRST = 2;
constexpr ConnectorKind JOIN_LAST = 3;
constexpr ConnectorKind PASS_THROUGH = 4;
constexpr ConnectorKind ONLY_CHILD = 5;
constexpr ConnectorKind LINE_START = 6;
constexpr ConnectorKind LINE_END = 7;

// Gives every placed person of generations 1..6 its kind.
void classify_connectors(const PersonTable& t, SlotTable& s);

// Fills the empty rows that a sibling line crosses with PASS_THROUGH.
void extend_connectors(SlotTable& s);

}  // namespace kin

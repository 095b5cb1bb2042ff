// The slot table, the walk that fills it and the connector kinds, on small
// hand-made tables.
#include "layout/slot_table.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>

#include "layout/connectors.h"
#include "testing/layout.h"
#include "testing/tables.h"
#include "testing/fake_platform.h"

namespace kin {
namespace {

using fakes::exit_code_of;
using fakes::add;
using fakes::FakePlatform;
using fakes::SPOUSE;
using fakes::render;

// R and its spouse S; children A, B and C; B's only child B1.
std::unique_ptr<PersonTable> three_children() {
  auto t = std::make_unique<PersonTable>();
  add(*t, 0, EMPTY, false, "R");
  add(*t, 0, 0, SPOUSE, "S");
  add(*t, 1, 0, false, "A");
  add(*t, 1, 0, false, "B");
  add(*t, 2, 3, false, "B1");
  add(*t, 1, 0, false, "C");
  return t;
}

TEST(AssignSlots, ThreeChildrenOneWithAnOnlyChild) {
  FakePlatform fake;
  auto t = three_children();
  auto s = std::make_unique<SlotTable>();
  clear_slot_table(*s);
  assign_slots(*t, *s);
  EXPECT_EQ(s->last_unit, 2);
  EXPECT_EQ(fake.console.output, "");  // the driver, not the layout, says printing starts
  // The walk marks the parents' rows in the children's columns.
  EXPECT_EQ(render(*t, *s), "0.1=R/- 1.0=A/- 1.1=B/JM 1.2=C/- 2.1=B1/JM");

  classify_connectors(*t, *s);
  const std::string classified = "0.1=R/- 1.0=A/LS 1.1=B/JM 1.2=C/LE 2.1=B1/OC";
  EXPECT_EQ(render(*t, *s), classified);
  extend_connectors(*s);
  EXPECT_EQ(render(*t, *s), classified);
}

// Further descendants of generation 0 (the branches of a book) stand only
// when asked for, each line in units after the one before.
TEST(AssignSlots, EveryRootsLineStandsSideBySideWhenAskedFor) {
  FakePlatform fake;
  auto t = std::make_unique<PersonTable>();
  add(*t, 0, EMPTY, false, "R");
  add(*t, 1, 0, false, "A");
  add(*t, 1, 0, false, "B");
  add(*t, 0, EMPTY, false, "Q");
  add(*t, 0, 0, SPOUSE, "QS");
  add(*t, 1, 3, false, "Q1");
  add(*t, 1, 3, false, "Q2");
  add(*t, 0, EMPTY, false, "Z");
  auto s = std::make_unique<SlotTable>();
  clear_slot_table(*s);
  assign_slots(*t, *s);
  EXPECT_EQ(s->last_unit, 1);
  EXPECT_EQ(render(*t, *s), "0.0=R/- 1.0=A/JM 1.1=B/-");

  clear_slot_table(*s);
  assign_slots(*t, *s, Roots::kEvery);
  EXPECT_EQ(s->last_unit, 4);
  classify_connectors(*t, *s);
  extend_connectors(*s);
  EXPECT_EQ(render(*t, *s), "0.0=R/- 0.2=Q/- 0.4=Z/- 1.0=A/JF 1.1=B/LE 1.2=Q1/JF 1.3=Q2/LE");
}

TEST(AssignSlots, RootWithoutChildrenStandsAloneInOneUnit) {
  FakePlatform fake;
  auto t = std::make_unique<PersonTable>();
  add(*t, 0, EMPTY, false, "R");
  add(*t, 0, 0, SPOUSE, "S");
  auto s = std::make_unique<SlotTable>();
  clear_slot_table(*s);
  assign_slots(*t, *s);
  classify_connectors(*t, *s);
  extend_connectors(*s);
  EXPECT_EQ(s->last_unit, 0);
  EXPECT_EQ(render(*t, *s), "0.0=R/-");
  EXPECT_EQ(fake.console.output, "");  // the driver, not the layout, says printing starts
}

TEST(AssignSlots, EmptyTableGivesNoUnitsAndPlacesNobody) {
  FakePlatform fake;
  PersonTable t;
  auto s = std::make_unique<SlotTable>();
  clear_slot_table(*s);
  assign_slots(t, *s);
  EXPECT_EQ(s->last_unit, -1);
  EXPECT_EQ(render(t, *s), "");
}

TEST(PlacePerson, WritesOnlyThePersonField) {
  auto s = std::make_unique<SlotTable>();
  clear_slot_table(*s);
  s->slot[3][299].kind = PASS_THROUGH;
  place_person(*s, 7, 3, 299);
  place_person(*s, 8, 0, 0);
  EXPECT_EQ(s->slot[3][299].person, 7);
  EXPECT_EQ(s->slot[3][299].kind, PASS_THROUGH);
  EXPECT_EQ(s->slot[0][0].person, 8);
  EXPECT_EQ(s->slot[0][0].kind, NO_CONNECTOR);
}

TEST(PlacePerson, PlaceOutsideTheTableIsInternalError5) {
  struct Case {
    int16_t generation;
    int16_t slot;
  };
  // Slots outside 0..299, and columns outside 0..6, which would be as far
  // outside the table.
  for (Case c : {Case{1, -1}, Case{1, 300}, Case{1, 32767}, Case{-1, 0}, Case{7, 0}}) {
    SCOPED_TRACE(::testing::Message() << c.generation << "." << c.slot);
    FakePlatform fake;
    auto s = std::make_unique<SlotTable>();
    clear_slot_table(*s);
    const auto before = std::make_unique<SlotTable>(*s);
    EXPECT_EQ(exit_code_of([&] { place_person(*s, 2, c.generation, c.slot); }), 105);
    EXPECT_EQ(fake.console.output, "Sorry, I can't continue. Internal error 5\n");
    EXPECT_EQ(std::memcmp(s.get(), before.get(), sizeof(SlotTable)), 0);
  }
}

TEST(SlotTable, SlotOfSearchesEveryColumnAndNeverFindsAnEmptySlot) {
  SlotTable s;
  clear_slot_table(s);
  EXPECT_EQ(slot_of(s, NO_PERSON), NO_PERSON);
  EXPECT_EQ(slot_of(s, EMPTY), NO_PERSON);
  EXPECT_EQ(slot_of(s, 0), NO_PERSON);
  place_person(s, 4, 6, 299);
  place_person(s, 0, 2, 7);
  EXPECT_EQ(slot_of(s, 4), 299);
  EXPECT_EQ(slot_of(s, 0), 7);
}

}  // namespace
}  // namespace kin

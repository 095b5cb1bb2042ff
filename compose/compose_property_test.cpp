// Generated charts: every call that composes a unit writes its own cells,
// and compose_unit lays exactly their union.
#include <gtest/gtest.h>

#include <random>
#include <string>

#include "compose/compose_unit.h"
#include "compose/connector_draw.h"
#include "compose/person_box.h"
#include "compose/text_line.h"
#include "layout/slot_table.h"
#include "testing/grid_art.h"

namespace kin {
namespace {

using fakes::Scratch;
using fakes::UNTOUCHED;

// Fills field with 0 to size - 1 characters and a closing zero, so size counts the terminator and
// field must have that many bytes.
void random_text(std::mt19937& rng, char* field, int size) {
  int length = std::uniform_int_distribution<int>(0, size - 1)(rng);
  // The distribution runs over int because the standard does not offer it for char types. It
  // starts at 1, since a zero byte would end the text early.
  std::uniform_int_distribution<int> byte(1, 255);
  // Some texts carry the markers and full stops the date line looks for.
  const char* pieces[] = {"b. ", "d. ", ".", ";", " "};
  int i = 0;
  while (i < length) {
    if (rng() % 4 == 0) {
      // A piece is cut where the text's length is reached: with two characters left, "b. " gives
      // "b.".
      for (const char* p = pieces[rng() % 5]; *p && i < length; ++p) field[i++] = *p;
    } else {
      field[i++] = static_cast<char>(byte(rng));
    }
  }
  field[i] = '\0';
}

// Makes tables that are valid to read but need not form a sensible family: a person's generation
// is drawn without regard to the parent's.
void random_chart(std::mt19937& rng, PersonTable& t, SlotTable& s) {
  clear_person_table(t);
  int people = std::uniform_int_distribution<int>(1, MAX_PEOPLE)(rng);
  for (int i = 0; i < people; ++i) {
    Person& p = t.person[i];
    p.generation = static_cast<int16_t>(rng() % GENERATIONS);
    // A parent always has a lower index (person 5 gets one of 0 to 4), so parent links cannot form
    // a loop. Person 0 must be told apart, as rng() % 0 is undefined.
    p.parent = i == 0 ? EMPTY : static_cast<int16_t>(rng() % i);
    p.is_spouse = rng() % 3 == 0 ? SPOUSE_FLAG : 0;
    random_text(rng, p.surname, SURNAME_SIZE);
    random_text(rng, p.given_names, GIVEN_NAMES_SIZE);
    random_text(rng, p.events, EVENTS_SIZE);
  }
  t.last_person = static_cast<int16_t>(people - 1);
  cut_event_texts(t);

  clear_slot_table(s);
  s.last_unit = static_cast<int16_t>(std::uniform_int_distribution<int>(0, 11)(rng));
  std::uniform_int_distribution<int> kind(-1, 9);  // includes values that draw nothing
  for (int u = 0; u <= s.last_unit; ++u) {
    for (int g = 0; g < GENERATIONS; ++g) {
      Slot& slot = s.slot[g][u];
      if (rng() % 2) slot.person = static_cast<int16_t>(rng() % people);
      // Generation 0 never carries a kind.
      if (g > 0 && rng() % 3) slot.kind = static_cast<ConnectorKind>(kind(rng));
    }
  }
}

// The calls can be disjoint because their columns are: a box takes at most columns 59 - 10g to 67
// - 10g and a connector 68 - 10g. For generation 1 that is 49 to 57 and 58, and generation 0's box
// begins at 59. The fixed seed lets a failing chart be run again.
TEST(ComposeUnit, CallsWriteDisjointCellsWithinTheGlyphRange) {
  static PersonTable t;
  static SlotTable s;
  std::mt19937 rng(20240611);
  const GapShape* shapes[] = {&GAP_SHAPE_IBM8, &GAP_SHAPE_LQ24};
  for (int chart = 0; chart < 150; ++chart) {
    random_chart(rng, t, s);
    const GapShape& shape = *shapes[chart % 2];
    for (int16_t u = 0; u <= s.last_unit; ++u) {
      SCOPED_TRACE("chart " + std::to_string(chart) + " unit " + std::to_string(u));
      Scratch unit;
      clear_unit_grid(unit.grid, unit.gap);
      Scratch owner;  // which call wrote each cell: 2g for a box, 2g+1 for a connector

      // Copies the cells that one call wrote into unit and notes the call in owner; a cell that
      // already has an owner fails. An ASSERT here leaves only the lambda, which is why the
      // generation loop asks HasFatalFailure.
      auto merge = [&](const Scratch& call, int16_t who) {
        for (int c = 0; c < GRID_COLUMNS; ++c) {
          for (int r = 0; r < CELL_ROWS; ++r) {
            if (call.grid.at(c, r) == UNTOUCHED) continue;
            ASSERT_EQ(owner.grid.at(c, r), UNTOUCHED) << "call " << who << " column " << c << " row " << r;
            owner.grid.at(c, r) = static_cast<TileCode>(who);
            unit.grid.at(c, r) = call.grid.at(c, r);
          }
          for (int sub = 0; sub < SUB_ROWS; ++sub) {
            if (call.gap.cell[c][sub] == UNTOUCHED) continue;
            ASSERT_EQ(owner.gap.cell[c][sub], UNTOUCHED) << "call " << who << " gap column " << c;
            owner.gap.cell[c][sub] = static_cast<TileCode>(who);
            unit.gap.cell[c][sub] = call.gap.cell[c][sub];
          }
        }
      };

      for (int16_t g = 0; g < GENERATIONS; ++g) {
        const Slot& slot = s.slot[g][u];
        if (slot.person != EMPTY) {
          // Each call draws on a fresh Scratch, so a cell that is no longer UNTOUCHED was written
          // by this call alone.
          Scratch call;
          compose_person_box(call.grid, t, g, slot.person);
          merge(call, static_cast<int16_t>(2 * g));
        }
        // Kinds such as 8 and 9 get past this test and reach draw_connector, which must write
        // nothing for them.
        if (slot.kind != NO_CONNECTOR) {
          Scratch call;
          draw_connector(call.grid, call.gap, shape, g, slot.kind);
          merge(call, static_cast<int16_t>(2 * g + 1));
        }
        if (HasFatalFailure()) return;
      }

      // The last column, 67, stays free: the highest box, generation 0's, ends at column 66
      // because it has no stub towards a parent.
      for (int r = 0; r < CELL_ROWS; ++r) EXPECT_EQ(owner.grid.at(GRID_COLUMNS - 1, r), UNTOUCHED) << r;
      for (int sub = 0; sub < SUB_ROWS; ++sub) EXPECT_EQ(owner.gap.cell[GRID_COLUMNS - 1][sub], UNTOUCHED);
      for (int c = 0; c < GRID_COLUMNS; ++c) {
        for (int r = 0; r < CELL_ROWS; ++r) {
          TileCode v = unit.grid.at(c, r);
          ASSERT_TRUE(is_cell_code(v)) << "column " << c << " row " << r << " holds " << v;
        }
        for (int sub = 0; sub < SUB_ROWS; ++sub) {
          TileCode v = unit.gap.cell[c][sub];
          ASSERT_TRUE(is_cell_code(v)) << "gap column " << c << " holds " << v;
        }
      }
      // compose_unit clears the grid first, so no UNTOUCHED mark may survive here and the cells
      // nobody owns must match as spaces.
      Scratch composed;
      compose_unit(composed.grid, composed.gap, t, s, shape, u);
      for (int c = 0; c < GRID_COLUMNS; ++c) {
        for (int r = 0; r < CELL_ROWS; ++r) ASSERT_EQ(composed.grid.at(c, r), unit.grid.at(c, r)) << c << " " << r;
        for (int sub = 0; sub < SUB_ROWS; ++sub) ASSERT_EQ(composed.gap.cell[c][sub], unit.gap.cell[c][sub]) << c;
      }
    }
  }
}

}  // namespace
}  // namespace kin

/*
 * Checks the connector drawing by turning grid columns into text and comparing them with expected
 * strings. Each test clears a grid and a gap row, makes its calls and reads the result through
 * art_column, where a cleared space shows as a blank. Kinds and generations out of range must
 * leave all columns blank, while generation 0 must end the program with an error of its own for
 * each function.
 */
#include <gtest/gtest.h>

#include <string>

#include "testing/grid_art.h"
#include "compose/connector_draw.h"
#include "testing/fake_platform.h"

namespace kin {
namespace {

using fakes::art_column;

std::string rep(char c, int n) { return std::string(static_cast<size_t>(n), c); }

struct KindCase {
  ConnectorKind kind;
  std::string rows;  // cell rows 0..38 of the connector column, in the art legend
  bool goes_on;      // the line continues into the next unit through the gap row
};

// Every kind's piece, in the connector column of generation 3 (column 38).
TEST(DrawConnector, EachKindDrawsItsPieceInTheConnectorColumnOnly) {
  // The strings follow the cell rows: JOIN_FIRST has 15 blanks for rows 0 to 14, "_<" for rows 15
  // and 16, and 22 lines for rows 17 to 38, 39 in all.
  const KindCase cases[] = {
      {JOIN_MIDDLE, rep('|', 16) + "+" + rep('|', 22), true},
      {JOIN_FIRST, rep(' ', 15) + "_<" + rep('|', 22), true},
      {JOIN_LAST, rep('|', 16) + "(_" + rep(' ', 21), false},
      {PASS_THROUGH, rep('|', 39), true},
      {ONLY_CHILD, rep(' ', 15) + "_=_" + rep(' ', 21), false},
      {LINE_START, rep(' ', 15) + "_," + rep('|', 22), true},
      {LINE_END, rep('|', 16) + "`_" + rep(' ', 21), false},
  };
  struct Shape {
    const char* name;
    const GapShape& shape;
    const char* gap_piece;
  } shapes[] = {{"ibm", GAP_SHAPE_IBM8, "*  "}, {"lq", GAP_SHAPE_LQ24, "||:"}};

  for (const Shape& s : shapes) {
    for (const KindCase& c : cases) {
      SCOPED_TRACE(std::string(s.name) + " kind " + std::to_string(c.kind));
      UnitGrid grid;
      GapRow gap;
      clear_unit_grid(grid, gap);
      UnitGrid blank_grid = grid;
      GapRow blank_gap = gap;
      draw_connector(grid, gap, s.shape, 3, c.kind);
      // A kind that stops in this unit must leave its gap cells blank, or the line would run on
      // towards the next one.
      EXPECT_EQ(art_column(grid, gap, 38), c.rows + " " + (c.goes_on ? s.gap_piece : "   "));
      for (int col = 0; col < GRID_COLUMNS; ++col) {
        if (col != 38) {
          EXPECT_EQ(art_column(grid, gap, col), art_column(blank_grid, blank_gap, col)) << col;
        }
      }
    }
  }
}

TEST(DrawConnector, GenerationsOneAndSixUseColumns58And8) {
  const std::pair<int16_t, int> generations[] = {{1, 58}, {6, 8}};
  for (auto [g, column] : generations) {
    UnitGrid grid;
    GapRow gap;
    clear_unit_grid(grid, gap);
    draw_connector(grid, gap, GAP_SHAPE_LQ24, g, PASS_THROUGH);
    EXPECT_EQ(art_column(grid, gap, column), rep('|', 39) + " ||:") << g;
  }
}

// A blank column is 43 characters: 39 cell rows, the separating blank and 3 gap cells. TILE_CLEAR
// is drawn as "_", so even a cleared cell counts as touched.
bool untouched(const UnitGrid& grid, const GapRow& gap) {
  for (int col = 0; col < GRID_COLUMNS; ++col) {
    if (art_column(grid, gap, col) != rep(' ', 43)) return false;
  }
  return true;
}

TEST(DrawConnector, UnknownKindsDrawNothing) {
  const int16_t codes[] = {0, 8, 20, -1, EMPTY};
  for (int16_t code : codes) {
    const auto kind = static_cast<ConnectorKind>(code);
    UnitGrid grid;
    GapRow gap;
    clear_unit_grid(grid, gap);
    draw_connector(grid, gap, GAP_SHAPE_LQ24, 3, kind);
    EXPECT_TRUE(untouched(grid, gap)) << kind;
  }
}

TEST(DrawConnector, GenerationsWithoutAConnectorColumnDrawNothing) {
  // Generation 7 would give column 68 - 70 = -2, so the range must be checked before the grid is
  // indexed.
  const int16_t generations[] = {7, 8, -1, -32768, 32767};
  for (int16_t g : generations) {
    UnitGrid grid;
    GapRow gap;
    clear_unit_grid(grid, gap);
    draw_connector(grid, gap, GAP_SHAPE_LQ24, g, PASS_THROUGH);
    draw_line_to_previous_unit(grid, g);
    draw_line_to_next_unit(grid, gap, GAP_SHAPE_LQ24, g);
    EXPECT_TRUE(untouched(grid, gap)) << g;
  }
}

TEST(DrawConnector, GenerationZeroIsAnInternalError) {
  UnitGrid grid;
  GapRow gap;
  clear_unit_grid(grid, gap);
  struct Case {
    int code;
    void (*call)(UnitGrid&, GapRow&);
  } cases[] = {
      {120, [](UnitGrid& gr, GapRow& gp) { draw_connector(gr, gp, GAP_SHAPE_IBM8, 0, PASS_THROUGH); }},
      {121, [](UnitGrid& gr, GapRow&) { draw_line_to_previous_unit(gr, 0); }},
      {122, [](UnitGrid& gr, GapRow& gp) { draw_line_to_next_unit(gr, gp, GAP_SHAPE_IBM8, 0); }},
  };
  // One grid serves all cases because the error comes before any cell is written. The exit code is
  // the internal error number plus 100, and a fresh FakePlatform keeps each message apart.
  for (const Case& c : cases) {
    fakes::FakePlatform fake;
    EXPECT_EQ(fakes::exit_code_of([&] { c.call(grid, gap); }), c.code);
    EXPECT_EQ(fake.console.output,
              "Sorry, I can't continue. Internal error " + std::to_string(c.code - 100) + "\n");
  }
}

}  // namespace
}  // namespace kin

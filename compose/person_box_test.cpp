#include "compose/person_box.h"

#include <gtest/gtest.h>

#include <cstring>
#include <sstream>
#include <string>

#include "compose/compose_unit.h"
#include "testing/grid_art.h"
#include "testing/tables.h"
#include "layout/family.h"
#include "layout/slot_table.h"

namespace kin {
namespace {

using fakes::add;
using fakes::art_column;
using fakes::Scratch;
using fakes::UNTOUCHED;

// Tom (with his wife Ann) has three children, Cy, Dora and Hal. Dora married
// Eli, who is the father of her daughter Fay, and then Gus.
void make_family(PersonTable& t, SlotTable& s) {
  clear_person_table(t);
  add(t, 0, EMPTY, false, "Ash", "Tom ", "b. 1801; d. 1870.");  // 0
  add(t, 0, 0, true, "Bell", "Ann ", "b. 1805.");              // 1
  add(t, 1, 0, false, "Ash", "Cy ", "b. 1830.");               // 2
  add(t, 1, 0, false, "Ash", "Dora ", "b. 1832; d. 1900.");    // 3
  add(t, 1, 0, true, "Cole", "Eli ", "d. 1860.");              // 4
  add(t, 2, 3, false, "Cole", "Fay ", "");                     // 5
  add(t, 1, 0, true, "Dunn", "Gus ", "b. 1829.");              // 6
  add(t, 1, 0, false, "Ash", "Hal ", "b. 1835.");              // 7

  clear_slot_table(s);
  s.last_unit = 2;
  s.slot[0][1].person = 0;
  s.slot[1][0] = {2, LINE_START};
  s.slot[1][1] = {3, JOIN_MIDDLE};
  s.slot[1][2] = {7, LINE_END};
  s.slot[2][1] = {5, ONLY_CHILD};
  cut_event_texts(t);  // as the program does once it has read the report
}

// Blanks at line ends carry no information and are dropped on both sides.
std::string trimmed(const std::string& text) {
  std::istringstream in(text);
  std::string line, out;
  while (std::getline(in, line)) {
    line.erase(line.find_last_not_of(' ') + 1);
    out += line + "\n";
  }
  return out;
}

// The family's three units in the upright view, cell columns 67 down to 38.
// Each line: the cell column, its cell rows 0..38, then its gap cells in
// kinprint-ibm's shape and in kinprint-lq's.
// Legend: < > ( ) box corners, | left line, ] right line, = horizontal line,
// + tee, , lower half of the left line, ` upper half, _ cleared cell,
// * 8-pin gap piece, : tip of the left line, ~ code 0.
//
//  rows:  0         1         2         3
//         0123456789012345678901234567890123456789
const char* const UNIT_0 = R"(
67
66
65
64
63
62
61
60
59
58                _,|||||||||||||||||||||| *   ||:
57                 =
56 >]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]])
55 =            Cy Ash             =
54 =     1830 -                    =
53 =                               =
52 =                               =
51 =                               =
50 <|||||||||||||||||||||||||||||||(
49
48
47
46
45
44
43
42
41
40
39
38
)";
const char* const UNIT_1 = R"(
67
66 >]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]])
65 =            Tom Ash            =
64 =          1801 - 1870          =
63 =             m.                =
62 =           Ann Bell            =
61 =     1805 -                    =
60 <|||||||||||||||||||||||||||||||(
59                 =
58 ||||||||||||||||+|||||||||||||||||||||| *   ||:
57                 =
56 >]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]])
55 =           Dora Ash            =
54 =          1832 - 1900          =
53 =             m.                =
52 =           Eli Cole            =
51 =           Gus Dunn            =
50 <|||||||||||||||||||||||||||||||(
49                 =
48                _=_
47                 =
46 >]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]])
45 =           Fay Cole            =
44 =                               =
43 =                               =
42 =                               =
41 =                               =
40 <|||||||||||||||||||||||||||||||(
39
38
)";
const char* const UNIT_2 = R"(
67
66
65
64
63
62
61
60
59
58 ||||||||||||||||`_
57                 =
56 >]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]])
55 =            Hal Ash            =
54 =     1835 -                    =
53 =                               =
52 =                               =
51 =                               =
50 <|||||||||||||||||||||||||||||||(
49
48
47
46
45
44
43
42
41
40
39
38
)";

// Unit u of the family composed in both builds' shapes, drawn as in the
// pictures: the grid (the same in both) and each shape's gap cells.
std::string both_shapes_art(int16_t u, int top, int bottom) {
  static PersonTable t;  // big: keep them off the stack
  static SlotTable s;
  UnitGrid ibm_grid, lq_grid;
  GapRow ibm_gap, lq_gap;
  make_family(t, s);
  compose_unit(ibm_grid, ibm_gap, t, s, GAP_SHAPE_IBM8, u);
  compose_unit(lq_grid, lq_gap, t, s, GAP_SHAPE_LQ24, u);

  std::string out;
  for (int c = top; c >= bottom; --c) {
    std::string ibm = art_column(ibm_grid, ibm_gap, c);
    std::string lq = art_column(lq_grid, lq_gap, c);
    EXPECT_EQ(ibm.substr(0, CELL_ROWS), lq.substr(0, CELL_ROWS)) << "column " << c;
    out += (c < 10 ? "0" : "") + std::to_string(c) + " " + ibm + " " + lq.substr(CELL_ROWS + 1) + "\n";
  }
  return out;
}

TEST(PersonBox, FamilyUnitsMatchTheirPictures) {
  const char* const pictures[] = {UNIT_0, UNIT_1, UNIT_2};
  for (int16_t u = 0; u < 3; ++u) {
    SCOPED_TRACE("unit " + std::to_string(u));
    EXPECT_EQ(trimmed(both_shapes_art(u, 67, 38)), trimmed(pictures[u] + 1));  // +1: the raw string's first line end
    // Nothing of this family reaches generations 3 and deeper.
    std::string blank_columns;
    for (int c = 37; c >= 0; --c) blank_columns += (c < 10 ? "0" : "") + std::to_string(c) + "\n";
    EXPECT_EQ(trimmed(both_shapes_art(u, 37, 0)), blank_columns);
  }
}

TEST(PersonBox, EdgeGenerationsHaveOnlyTheirStubs) {
  static PersonTable t;
  clear_person_table(t);
  add(t, 6, 0, false, "Ash", "Ida ", "b. 1990.");  // 0, with a child below
  add(t, 6, 0, false, "Ash", "Jo ", "");           // 1
  ASSERT_NE(first_child(t, 0), NO_PERSON);

  struct Case {
    int16_t g;
    int first, last;  // the columns the box may touch
    int stub_column;  // a column that holds nothing but the stub in row 16
  } cases[] = {{6, 0, 7, 7}, {0, 59, 66, 59}};
  for (const Case& c : cases) {
    SCOPED_TRACE("generation " + std::to_string(c.g));
    Scratch s;
    compose_person_box(s.grid, t, c.g, 0);
    for (int col = 0; col < GRID_COLUMNS; ++col) EXPECT_EQ(s.column_touched(col), col >= c.first && col <= c.last) << col;
    // The only cell written in the stub column is the stub itself.
    for (int r = 0; r < CELL_ROWS; ++r)
      EXPECT_EQ(s.grid.at(c.stub_column, r), r == 16 ? TILE_HLINE : UNTOUCHED) << r;
  }
}

TEST(PersonBox, GenerationOutsideTheChartDrawsNothing) {
  static PersonTable t;
  clear_person_table(t);
  add(t, 0, EMPTY, false, "Ash", "Tom ", "b. 1801.");
  const int16_t generations[] = {-1, 7, 100, -32768};
  for (int16_t g : generations) {
    Scratch s;
    compose_person_box(s.grid, t, g, 0);
    for (int col = 0; col < GRID_COLUMNS; ++col) EXPECT_FALSE(s.column_touched(col)) << g << " " << col;
  }
}

TEST(LayTextLine, FillsRowsThreeToTwentyNineWithLettersKeptAndOtherHighBytesBlank) {
  TextLine line;
  // Letters of code page 437 (c cedilla, e acute, ae), a tab, bytes without
  // a glyph, the hyphen byte, and a code 0 in the last position as a
  // 26-character line has.
  std::memcpy(line.c, "Fran\x87ois L\x82vesque\t\xB0\xFF\x91\xE0\xC4" "xyz", 26);
  line.c[26] = '\0';
  Scratch s;
  lay_text_line(s.grid, 40, line);
  std::string laid;
  for (int r = 3; r <= 29; ++r) laid += static_cast<char>(s.grid.at(40, r));
  EXPECT_EQ(laid, std::string("Fran\x87ois L\x82vesque\t  \x91 -xyz") + '\0');
  for (int r : {0, 1, 2, 30, 31, 32, 38}) EXPECT_EQ(s.grid.at(40, r), UNTOUCHED) << r;
  for (int col = 0; col < GRID_COLUMNS; ++col) EXPECT_EQ(s.column_touched(col), col == 40) << col;
}

TEST(LayTextLine, IgnoresColumnsOutsideTheGrid) {
  TextLine line;
  std::memset(line.c, 'x', TEXT_LINE_WIDTH);
  Scratch s;
  for (int col : {-1, 68, 1000}) lay_text_line(s.grid, col, line);
  for (int col = 0; col < GRID_COLUMNS; ++col) EXPECT_FALSE(s.column_touched(col)) << col;
}

TEST(ClearUnitGrid, EveryCellAndEveryGapCellBecomesASpace) {
  Scratch s;
  clear_unit_grid(s.grid, s.gap);
  for (int col = 0; col < GRID_COLUMNS; ++col) {
    for (int r = 0; r < CELL_ROWS; ++r) EXPECT_EQ(s.grid.at(col, r), TILE_SPACE) << col << " " << r;
    for (int sub = 0; sub < SUB_ROWS; ++sub) EXPECT_EQ(s.gap.cell[col][sub], TILE_SPACE) << col << " " << sub;
  }
}

}  // namespace
}  // namespace kin

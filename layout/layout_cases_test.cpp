// Whole layouts of small reports, read by the real reader: the slot of every
// person, the connector kind of every row and the number of units.
#include <gtest/gtest.h>

#include <string>

#include "testing/layout.h"

namespace kin {
namespace {

using fakes::lay_out;
using fakes::person_line;
using fakes::render;
using fakes::report_of;

struct Case {
  const char* what;
  std::string report;
  std::string slots;  // fakes::render of the finished table
  int16_t last_unit;
};

TEST(Layout, Families) {
  const Case cases[] = {
      {"three children, the middle one with an only child", report_of("R+S(A B(B1) C)"),
       "0.1=R/- 1.0=A/LS 1.1=B/JM 1.2=C/LE 2.1=B1/OC", 2},
      {"a line of only children", report_of("R+S(A+T(B(C(D(E(F))))))"),
       "0.0=R/- 1.0=A/OC 2.0=B/OC 3.0=C/OC 4.0=D/OC 5.0=E/OC 6.0=F/OC", 0},
      {"two leaves: the parent stands by the first", report_of("R(A B)"),
       "0.0=R/- 1.0=A/JF 1.1=B/LE", 1},
      {"three leaves", report_of("R(A B C)"), "0.1=R/- 1.0=A/LS 1.1=B/JM 1.2=C/LE", 2},
      {"four leaves: the earlier middle row", report_of("R(A B C D)"),
       "0.1=R/- 1.0=A/LS 1.1=B/JM 1.2=C/PT 1.3=D/LE", 3},
      {"the parent's row counts from the last leaf, JOIN_LAST", report_of("R(A B(B1 B2 B3 B4))"),
       "0.2=R/- 1.0=A/LS 1.1=-/PT 1.2=B/JL 2.1=B1/LS 2.2=B2/JM 2.3=B3/PT 2.4=B4/LE", 4},
      {"gaps of the sibling line filled", report_of("R(A B(B1 B2 B3) C)"),
       "0.2=R/- 1.0=A/LS 1.1=-/PT 1.2=B/JM 1.3=-/PT 1.4=C/LE 2.1=B1/LS 2.2=B2/JM 2.3=B3/LE", 4},
      {"the parent's row without a child keeps the walk's mark", report_of("R(A(A1 A2 A3) B)"),
       "0.2=R/- 1.1=A/LS 1.2=-/JM 1.3=B/LE 2.0=A1/LS 2.1=A2/JM 2.2=A3/LE", 3},
      {"only children never open a sibling line", report_of("R(A(A1) B C(C1))"),
       "0.1=R/- 1.0=A/LS 1.1=B/JM 1.2=C/LE 2.0=A1/OC 2.2=C1/OC", 2},
      {"spouses never take a slot", report_of("R+S1+S2(A+T1(A1)+T2+T3 B+U)+S3"),
       "0.0=R/- 1.0=A/JF 1.1=B/LE 2.0=A1/OC", 1},
      {"a root without children", report_of("R+S1+S2"), "0.0=R/-", 0},
      // Reports that break the usual order still give a sound chart.
      {"the first record is a spouse", " sp-S, Jacob (#2)\n" + person_line(1, "A") + person_line(1, "B"),
       "0.0=S/- 1.0=A/JF 1.1=B/LE", 1},
      // The root stands in the column above its children; having no parent,
      // it is classified as a last child away from its parent's row.
      {"a generation line as the first record",
       person_line(1, "R") + person_line(2, "A") + person_line(2, "B"),
       "1.0=R/LE 2.0=A/JF 2.1=B/LE", 1},
      {"a line of bars starts a family outside the chart",
       report_of("R(A)") + " |  |  |\n" + person_line(1, "B"), "0.0=R/- 1.0=A/OC", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto l = lay_out(c.report);
    EXPECT_EQ(render(l->people, l->slots), c.slots);
    EXPECT_EQ(l->slots.last_unit, c.last_unit);
    EXPECT_EQ(l->console, "");  // the layout says nothing; the driver speaks between phases
  }
}

// The root's record stores parent 0 when the report starts with a
// generation line; its own children must not count as its siblings, or a
// sibling line would open beside the root and run to the end of the chart.
TEST(Layout, RootOutsideColumnZeroOpensNoSiblingLine) {
  auto l = lay_out(person_line(2, "R") + person_line(3, "A") + person_line(3, "B") + person_line(3, "C"));
  ASSERT_EQ(l->slots.last_unit, 2);
  EXPECT_EQ(l->slots.slot[2][1].person, 0);
  for (int u = 0; u < MAX_PEOPLE; ++u)
    if (u != 1) {
      EXPECT_EQ(l->slots.slot[2][u].kind, NO_CONNECTOR) << "row " << u;
    }
}

}  // namespace
}  // namespace kin

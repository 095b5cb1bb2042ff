// Dates in the report: the events text, as written and shortened to fit.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "gedcom/gedcom.h"
#include "testing/gedcom_trees.h"

namespace kin::gedcom {
namespace {

using namespace fakes;

// 40 characters: both years survive every shortening.
TEST(Report, EventsAsWrittenAndShortenedKeepingBothYears) {
  struct Case {
    const char* birth_tag;
    const char* birth;
    const char* death_tag;
    const char* death;
    const char* events;
  } cases[] = {
      {"BIRT", "12 MAR 1866", "DEAT", "3 JAN 1920", "b. 12 Mar 1866; d. 3 Jan 1920."},
      {"BIRT", "ABT 1886", "DEAT", "BEF 1908", "b. abt 1886; d. bef 1908."},
      {"BIRT", "AFT 1823", "", "", "b. aft 1823."},
      {"BIRT", "BET 1794 AND 1796", "", "", "b. bet 1794 and 1796."},
      {"BIRT", "11 FEB 1699/00", "", "", "b. 11 Feb 1699/00."},
      {"BIRT", "@#DJULIAN@ 12 MAR 1699", "", "", "b. 12 Mar 1699."},
      {"BIRT", "(Stillborn)", "", "", "b. Stillborn."},
      {"BIRT", "INT 1850 (about then)", "", "", "b. 1850."},
      {"", "", "DEAT", "1901", "d. 1901."},
      {"CHR", "5 MAY 1801", "BURI", "6 JUN 1870", "b. 5 May 1801; d. 6 Jun 1870."},  // stand-ins
      {"BIRT", "ABT 12 MAR 1866", "DEAT", "BET 3 JAN 1920 AND 4 FEB 1921", "b. abt Mar 1866; d. bet 1920 and 1921."},
      {"BIRT", "FROM 12 MAR 1866 TO 14 APR 1867", "DEAT", "BET 3 JAN 1920 AND 4 FEB 1921", "b. 1866~1867; d. bet 1920 and 1921."},
      {"BIRT", "(born on the second Sunday of Advent in the year of the great flood)", "DEAT", "1900",
       "b. born on the second Sunday o; d. 1900."},
  };
  for (const Case& c : cases) {
    std::string g = "0 HEAD\n0 @I1@ INDI\n1 NAME A /B/\n";
    if (*c.birth_tag) g += std::string("1 ") + c.birth_tag + "\n2 DATE " + c.birth + "\n";
    if (*c.death_tag) g += std::string("1 ") + c.death_tag + "\n2 DATE " + c.death + "\n";
    g += "0 TRLR\n";
    std::vector<Back> back = read_back(report_of(g, "I1"));
    ASSERT_EQ(back.size(), 1u);
    EXPECT_EQ(back[0].events, c.events) << c.birth << " / " << c.death;
    EXPECT_LE(back[0].events.size(), 40u);
  }
}

TEST(Report, PreferBirthOverChristeningAndDeathOverBurial) {
  std::string g =
      "0 HEAD\n0 @I1@ INDI\n1 NAME A /B/\n1 CHR\n2 DATE 1801\n1 BIRT\n2 DATE 1800\n1 BURI\n2 DATE 1871\n"
      "1 DEAT\n2 DATE 1870\n0 TRLR\n";
  EXPECT_EQ(read_back(report_of(g, "I1"))[0].events, "b. 1800; d. 1870.");
}

// Families in the order of the FAMS links, then those that name the person

}  // namespace
}  // namespace kin::gedcom

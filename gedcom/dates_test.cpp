// Dates in the report: the events text, as written and shortened to fit.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "gedcom/dates.h"
#include "gedcom/gedcom.h"
#include "testing/gedcom_trees.h"

namespace kin::gedcom {
namespace {

using namespace fakes;

// A box's date line holds 27 characters: birth, " - ", death; a death
// alone has 11. Each date as written where that fits; else the longer is
// shortened first, and every year stays whole.
TEST(Dates, FittedIntoTheDateLineKeepingEveryYearWhole) {
  struct Case {
    const char* birth;
    const char* death;
    const char* birth_part;
    const char* death_part;
  } cases[] = {
      {"12 MAR 1866", "3 JAN 1920", "12 Mar 1866", "3 Jan 1920"},
      {"ABT 1886", "BEF 1908", "abt 1886", "bef 1908"},
      {"AFT 1823", "", "aft 1823", ""},
      {"BET 1794 AND 1796", "", "bet 1794 and 1796", ""},
      {"11 FEB 1699/00", "", "11 Feb 1699/00", ""},
      {"@#DJULIAN@ 12 MAR 1699", "", "12 Mar 1699", ""},
      {"", "1901", "", "1901"},
      {"INT 1850 (about then)", "", "1850", ""},
      {"12 January 1900", "23 February 1950", "12 Jan 1900", "23 Feb 1950"},
      // The longer part loses its day first, then the other's.
      {"28 Nov 1862", "BEF 23 JUL 1930", "28 Nov 1862", "bef Jul 1930"},
      {"ABT 12 MAR 1866", "BET 3 JAN 1920 AND 4 FEB 1921", "abt 12 Mar 1866", "1920/1921"},
      {"FROM 12 MAR 1866 TO 14 APR 1867", "BET 3 JAN 1920 AND 4 FEB 1921", "1866~1867", "1920/1921"},
      {"BET 5 APR 1712/13 AND 28 SEP 1714/15", "", "bet 1712/13 and 1714/15", ""},
      {"BET 5 APR 1712/13 AND 28 SEP 1714/15", "1 JAN 1790", "1712/3/1714/5", "1 Jan 1790"},
      {"28 JAN 1546/47", "28 JAN 1603/04", "Jan 1546/47", "Jan 1603/04"},
      {"15 SEP 1396/1397", "12 MAR 1637/1638", "1396/1397", "Mar 1637/1638"},
      // A death alone has 11 characters.
      {"", "BEF 23 JUL 1930", "", "bef 1930"},
      {"", "ABT 8 JAN 1699/00", "", "abt 1699/00"},
      {"", "BET 1857 AND 1858", "", "1857/1858"},
      // Dates in words, as some programs write them.
      {"Friday, 6th May 1910", "Tuesday 9th November 1841", "6 May 1910", "9 Nov 1841"},
      {"April 14, 1865", "", "April 14 1865", ""},
      {"abt. 181 (or 201)", "", "abt 181 or 201", ""},
      {"abt. 181 (or 201)", "BEF 23 JUL 1930", "abt 181/201", "bef Jul 1930"},
      {"@#DJULIAN@ 23 SEP 63 BC", "", "23 Sep 63 BC", ""},
      {"21 NOV 1952 IF", "30 JUL 1991 JRIVE", "21 Nov 1952", "30 Jul 1991"},
      {"(1850-1852, maybe)", "", "1850/1852 maybe", ""},
      // An alternative whose other year was no year once ended the date.
      {"Sometime in the spring of 1850 or thereabouts", "abt 1900", "1850", "abt 1900"},
      {"1850 - unknown", "BET 3 JAN 1920 AND 4 FEB 1921", "1850", "bet 1920 and 1921"},
      {"1850 or", "", "1850", ""},
      // A date without a year: as it stands when it fits, else not at all.
      {"(Stillborn)", "", "Stillborn", ""},
      {"20 JUL", "1 JAN 1901", "20 Jul", "1 Jan 1901"},
      {"(born on the second Sunday of Advent in the year of the great flood)", "1900", "", "1900"},
  };
  for (const Case& c : cases) {
    DateParts got = fit_dates(c.birth, c.death);
    EXPECT_EQ(got.birth, c.birth_part) << c.birth << " / " << c.death;
    EXPECT_EQ(got.death, c.death_part) << c.birth << " / " << c.death;
  }
}

TEST(Dates, TheYearTheFindLinesShow) {
  struct Case {
    const char* date;
    int year;
  } cases[] = {{"12 MAR 1866", 1866}, {"Tuesday 9th November 1841", 1841}, {"6 May 1910", 1910},
               {"ABT 1699/00", 1699}, {"@#DHEBREW@ 5 IYR 5784", 2024}, {"(Stillborn)", 0},
               {"20 JUL", 0},         {"BET 1857 AND 1858", 1857},
               // A year before Christ was read as after him.
               {"1 JAN 2000 BC", -2000}, {"@#DJULIAN@ 23 SEP 63 B.C.", -63}, {"44 AD", 44}};
  for (const Case& c : cases) EXPECT_EQ(year_of(c.date), c.year) << c.date;
}

// The events text as the report writes it: the field's stand-ins, and
// markers the date line would take for its own never inside a date.
TEST(Report, EventsTextOfTheReport) {
  struct Case {
    const char* birth_tag;
    const char* birth;
    const char* death_tag;
    const char* death;
    const char* events;
  } cases[] = {
      {"BIRT", "12 MAR 1866", "DEAT", "3 JAN 1920", "b. 12 Mar 1866; d. 3 Jan 1920."},
      {"", "", "DEAT", "1901", "d. 1901."},
      {"CHR", "5 MAY 1801", "BURI", "6 JUN 1870", "b. 5 May 1801; d. 6 Jun 1870."},  // stand-ins
      {"BIRT", "(d. young; # 3)", "", "", "b. d young: + 3."},
  };
  for (const Case& c : cases) {
    std::string g = "0 HEAD\n0 @I1@ INDI\n1 NAME A /B/\n";
    if (*c.birth_tag) g += std::string("1 ") + c.birth_tag + "\n2 DATE " + c.birth + "\n";
    if (*c.death_tag) g += std::string("1 ") + c.death_tag + "\n2 DATE " + c.death + "\n";
    g += "0 TRLR\n";
    std::vector<Back> back = read_back(report_of(g, "I1"));
    ASSERT_EQ(back.size(), 1u);
    EXPECT_EQ(back[0].events, c.events) << c.birth << " / " << c.death;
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

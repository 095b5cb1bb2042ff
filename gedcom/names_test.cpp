// Names in the report: from the NAME line or its parts, with the stand-ins
// for the field separators.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "gedcom/gedcom.h"
#include "testing/gedcom_trees.h"

namespace kin::gedcom {
namespace {

using namespace fakes;

// Names and dates holding the characters at which the reader cuts a line:
// each comes back as one field, so nothing after it shifts.
TEST(Report, NamesAndDatesHoldNoFieldSeparator) {
  struct Case {
    const char* name;
    const char* birth;
    const char* surname;
    const char* given;
    const char* events;
  } cases[] = {
      {"Anna /Smith-Jones/", "1850", "SMITH=JONES", "Anna ", "b. 1850."},
      {"Frances (Babe) /Ward/", "1901", "WARD", "Frances [Babe] ", "b. 1901."},
      {"John Jr., Sr. /Doe/", "", "DOE", "John Jr.; Sr. ", ""},
      {"Ann #2 | x /Lee/", "", "LEE", "Ann +2 ! x ", ""},
      {"Mary /Lee/", "(1850-1852, maybe)", "LEE", "Mary ", "b. 1850=1852. maybe."},
      {"Olaf /\xC3\x96lund/", "1799", "\x99LUND", "Olaf ", "b. 1799."},  // not a letter: a root line cannot start so
      {"Pia //", "1900", " ", "Pia ", "b. 1900."},                         // no surname
      {"/Nobody/", "", "NOBODY", "", ""},                                 // no given names
      {"Hearth Line /HEARTH LINE/", "", "HEARTH_LINE", "Hearth Line ", ""},
      {"Ed ==== /Kay/", "", "KAY", "Ed ===~ ", ""},
      // Sharp s and two accented letters would read as one UTF-8 character.
      {"Stra\xC3\x9F\xC3\xA9\xC3\xA9 /Weg/", "", "WEG", "Strass\x82\x82 ", ""},
      {"Stra\xC3\x9F" "e /Weg/", "", "WEG", "Stra\xE1" "e ", ""},
  };
  for (const Case& c : cases) {
    std::string g = gedcom_of({std::string("I1^") + c.name + "^" + c.birth, "I2^Kid /Child/^1880"},
                              {"F1^I1^^I2"});
    std::vector<Back> back = read_back(report_of(g, "I1"));
    ASSERT_EQ(back.size(), 2u) << c.name;
    EXPECT_EQ(back[0], (Back{0, -9, false, c.surname, c.given, c.events})) << c.name;
    EXPECT_EQ(back[1], (Back{1, 0, false, "CHILD", "Kid ", "b. 1880."})) << c.name;
  }
}

TEST(Report, NameFromItsPartsOrItsText) {
  struct Case {
    const char* record;
    const char* surname;
    const char* given;
  } cases[] = {
      {"1 NAME John /Smith/ Jr.\n", "SMITH", "John Jr. "},
      {"1 NAME John Smith\n", " ", "John Smith "},  // no slashes: no known surname
      {"1 NAME Johann /Bach/\n2 GIVN Johann Sebastian\n2 SURN Bach\n2 NPFX Dr.\n2 NSFX III\n", "BACH",
       "Dr. Johann Sebastian III "},
      {"1 NAME Ludwig /van Beethoven/\n2 SPFX van\n2 SURN Beethoven\n", "VAN BEETHOVEN", "Ludwig "},
      {"1 NAME First /One/\n1 NAME Second /Two/\n", "ONE", "First "},  // the first NAME
      {"1 NAME Ma\n2 CONC ry /Ro\n2 CONC e/\n", "ROE", "Mary "},
      {"1 NAME Al@@an /X/\n", "X", "Al@an "},
  };
  for (const Case& c : cases) {
    std::string g = std::string("0 HEAD\n0 @I1@ INDI\n") + c.record + "0 TRLR\n";
    std::vector<Back> back = read_back(report_of(g, "I1"));
    ASSERT_EQ(back.size(), 1u) << c.record;
    EXPECT_EQ(back[0].surname, c.surname) << c.record;
    EXPECT_EQ(back[0].given, c.given) << c.record;
  }
}

// The events text as the chart's date line reads it, within the reader's

}  // namespace
}  // namespace kin::gedcom

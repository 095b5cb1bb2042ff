// Names in the report: from the NAME line or its parts, with the stand-ins
// for the field separators.
#include <gtest/gtest.h>

#include <ctime>
#include <string>
#include <vector>

#include "gedcom/gedcom.h"
#include "gedcom/names.h"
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
      {"Anna /Smith-Jones/", "1850", "SMITH\xC4JONES", "Anna ", "b. 1850."},
      {"Frances (Babe) /Ward/", "1901", "WARD", "Frances [Babe] ", "b. 1901."},
      {"John Jr., Sr. /Doe/", "", "DOE", "John Jr. Sr. ", ""},
      {"Ann #2 | x /Lee/", "", "LEE", "Ann +2 ! x ", ""},
      {"Mary /Lee/", "(1850-1852, maybe)", "LEE", "Mary ", "b. 1850/1852 maybe."},
      {"Olaf /\xC3\x96lund/", "1799", "\x99LUND", "Olaf ", "b. 1799."},  // not a letter: a root line cannot start so
      {"Pia //", "1900", " ", "Pia ", "b. 1900."},                         // no surname
      {"/Nobody/", "", "NOBODY", "", ""},                                 // no given names
      {"Hearth Line /HEARTH LINE/", "", "HEARTH_LINE", "Hearth Line ", ""},
      {"Ed ==== /Kay/", "", "KAY", "Ed ===~ ", ""},
      // Sharp s and two accented letters would read as one UTF-8 character.
      {"Stra\xC3\x9F\xC3\xA9\xC3\xA9 /Weg/", "", "WEG", "Stra\xE1\x82\x82 ", ""},
      {"Stra\xC3\x9F" "e /Weg/", "", "WEG", "Stra\xE1" "e ", ""},
      // So would a hyphen (0xC4) before an accented capital.
      {"Jean-\xC3\x89mile /Roy/", "", "ROY", "Jean\xC4\x90mile ", ""},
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
      // The parts only where the NAME line lacks them.
      {"1 NAME Johann /Bach/\n2 GIVN Johann Sebastian\n2 SURN Bach\n2 NPFX Dr.\n2 NSFX III\n", "BACH",
       "Dr. Johann III "},
      {"1 NAME /Bach/\n2 GIVN Johann Sebastian\n", "BACH", "Johann Sebastian "},
      {"1 NAME Joseph Patrick /Kennedy/\n2 GIVN Joseph, Patrick\n", "KENNEDY", "Joseph Patrick "},
      {"1 NAME\n2 GIVN Joseph, Patrick\n2 SURN Kennedy\n", "KENNEDY", "Joseph Patrick "},
      {"1 NAME Joseph Tag /Torture/\n2 NPFX Prof.\n2 GIVN Joseph\n2 SPFX Le\n2 SURN Torture\n2 NSFX Jr.\n",
       "TORTURE", "Joseph Tag Jr. "},  // the title goes first: with it the line is too long
      {"1 NAME Ludwig /van Beethoven/\n2 SPFX van\n2 SURN Beethoven\n", "VAN BEETHOVEN", "Ludwig "},
      {"1 NAME First /One/\n1 NAME Second /Two/\n", "ONE", "First "},  // the first NAME
      {"1 NAME Ma\n2 CONC ry /Ro\n2 CONC e/\n", "ROE", "Mary "},
      {"1 NAME Al@@an /X/\n", "X", "Al@an "},
      // Another script: the file's Latin form where it gives one, else
      // transliterated, each word of the given names capitalised.
      {"1 NAME \xE5\xB1\xB1\xE7\x94\xB0 \xE5\xA4\xAA\xE9\x83\x8E /\xE5\xB1\xB1\xE7\x94\xB0/\n2 ROMN Taro /Yamada/\n", "YAMADA", "Taro "},
      {"1 NAME \xE5\xB1\xB1\xE7\x94\xB0 /\xE5\xB1\xB1\xE7\x94\xB0/\n2 TRAN Taro /Yamada/\n3 LANG ja-Latn\n", "YAMADA", "Taro "},
      {"1 NAME \xD7\x93\xD7\x95\xD7\x93 /\xD7\x9B\xD7\x94\xD7\x9F/\n", "KHN", "Dwd "},
      {"1 NAME \xD7\x93\xD7\x95\xD7\x93 /\xD7\x9B\xD7\x94\xD7\x9F/\n1 NAME David /Cohen/\n2 TYPE romanized\n", "COHEN", "David "},
      {"1 NAME \xD0\x90\xD0\xBD\xD0\xBD\xD0\xB0 /\xD0\x9A\xD0\xB0\xD1\x80\xD0\xB5\xD0\xBD\xD0\xB8\xD0\xBD\xD0\xB0/\n2 FONE Anna /Karenina/\n", "KARENINA", "Anna "},
      {"1 NAME Ji\xC5\x99\xC3\xAD /Nov\xC3\xA1k/\n2 ROMN Jiri /Novak/\n", "NOVAK", "Jir\xA1 "},  // Latin: as written
  };
  for (const Case& c : cases) {
    std::string g = std::string("0 HEAD\n0 @I1@ INDI\n") + c.record + "0 TRLR\n";
    std::vector<Back> back = read_back(report_of(g, "I1"));
    ASSERT_EQ(back.size(), 1u) << c.record;
    EXPECT_EQ(back[0].surname, c.surname) << c.record;
    EXPECT_EQ(back[0].given, c.given) << c.record;
  }
}


// A name or date of a megabyte in another script: only its head is read
// (it took a minute when the whole value was transliterated before the cut).
// The bound is on processor time, which a loaded machine does not stretch.
TEST(Report, ALongValueInAnotherScriptIsCutBeforeItIsTransliterated) {
  std::string cyrillic;
  for (int i = 0; i < 100000; ++i) cyrillic += "\xD0\x96\xD0\xB0\xD1\x80\xD0\xB0 ";  // "Zara" in Latin letters
  std::string g = "0 HEAD\n1 CHAR UTF-8\n0 @I1@ INDI\n1 NAME " + cyrillic + "/" + cyrillic + "/\n1 BIRT\n2 DATE " +
                  cyrillic + "1850\n0 TRLR\n";
  const std::clock_t start = std::clock();
  std::vector<Back> back = read_back(report_of(g, "I1"));
  const double seconds = static_cast<double>(std::clock() - start) / CLOCKS_PER_SEC;
  ASSERT_EQ(back.size(), 1u);
  EXPECT_EQ(back[0].given.substr(0, 5), "Zara ");
  EXPECT_LT(seconds, 5.0);
}

// A box's name line holds 27 characters: a name is fitted as a person
// abbreviates it. Names of the royal, PAF and torture files among them.
TEST(Names, FittedAsAPersonAbbreviatesThem) {
  struct Case {
    const char* prefix;
    const char* core;
    const char* suffix;
    const char* surname;
    const char* given_shown;
    const char* surname_shown;
  } cases[] = {
      {"", "Victoria", "", "Hanover", "Victoria", "HANOVER"},
      {"", "Charles Philip Arthur George", "", "Windsor", "Charles P. A. G.", "WINDSOR"},
      {"", "Elizabeth_II Alexandra Mary", "", "Windsor", "Elizabeth II A.", "WINDSOR"},  // not 26: two blanks
      {"", "Peter Mark Andrew", "", "Phillips", "Peter Mark A.", "PHILLIPS"},
      {"", "Alexander Francis", "", "Bowes-Lyon", "Alexander F.", "BOWES\xC4LYON"},
      {"", "Marie-Th\xC3\xA9r\xC3\xA8se Charlotte", "", "Bourbon", "Marie\xC4Th\x82r\x8Ase C.", "BOURBON"},
      {"", "Marie-Th\xC3\xA9r\xC3\xA8se Louise Charlotte Victoire", "", "Bourbon", "Marie\xC4Th\x82r\x8Ase L. C.", "BOURBON"},
      // Particles go to the given part when the surname then fits.
      {"", "Henri", "", "de Northumberland", "Henri de", "NORTHUMBERLAND"},
      {"", "Ludwig", "", "van Beethoven", "Ludwig", "VAN BEETHOVEN"},
      // A surname too long for its field stands whole after the given names.
      {"", "Anthony Charles Robert", "", "Armstrong-Jones", "Anthony ARMSTRONG\xC4JONES", ""},
      {"", "Alice Christabel", "", "Montagu-Douglas-Scott", "A. MONTAGU\xC4" "DOUGLAS\xC4SCOTT", ""},
      // Its particles go before it is cut: the line once showed "DE LA" alone.
      {"", "Jean-Baptiste Marie", "", "de la Rochefoucauld-Liancourt", "ROCHEFOUCAULD\xC4LIANCOURT", ""},
      {"", "Anne", "", "de la Rochefoucauld-Roye", "DE LA ROCHEFOUCAULD\xC4ROYE", ""},
      // Titles, nicknames, epithets and suffixes go before given names do.
      {"Prof.", "Joseph Tag", "Jr.", "Torture", "Joseph Tag Jr.", "TORTURE"},
      {"", "Alexandra of_Denmark \"Alix\"", "", "", "Alexandra of Denmark", ""},
      {"", "Alexander Mikhailovich (Sandro)", "", "Romanov", "Alexander M.", "ROMANOV"},
      {"", "Adolphus of_Cambridge Frederick", "", "Hanover", "Adolphus", "HANOVER"},
      {"", "Victoria Queen of England", "", "Hanover", "Victoria of England", "HANOVER"},  // 27: whole
      {"", "Prince Albert Augustus Charles", "", "Saxe-Coburg", "Albert A. C.", "SAXE\xC4" "COBURG"},
      {"", "Mary_of_Teck (May)", "", "", "Mary of Teck [May]", ""},
      {"", "Alexander_I the_Fierce", "", "", "Alexander I the Fierce", ""},
      // Only a word longer than the line is cut.
      {"", "Keoua", "", "Kupuapaikalaninuiakea", "K. KUPUAPAIKALANINUIAKEA", ""},
      {"", "Wolfeschlegelsteinhausenbergerdorff", "", "", "Wolfeschlegelsteinhausenb", ""},
      {"", "John Jr., Sr.", "", "Doe", "John Jr. Sr.", "DOE"},
      {"", "Marie-Christine", "", "von_Reibnitz", "M.\xC4" "C.", "VON REIBNITZ"},
      {"", "", "", "", "", ""},
  };
  for (const Case& c : cases) {
    Name n;
    n.prefix = c.prefix;
    n.core = c.core;
    n.suffix = c.suffix;
    n.surname = c.surname;
    PrintedName got = printed_name(n);
    EXPECT_EQ(got.given, c.given_shown) << c.core << " / " << c.surname;
    EXPECT_EQ(got.surname, c.surname_shown) << c.core << " / " << c.surname;
    std::string line = name_line(got);
    EXPECT_LE(line.size() + (got.surname.empty() ? 1 : 0), 27u) << line;
    EXPECT_EQ(line.find("  "), std::string::npos) << line;
  }
}

}  // namespace
}  // namespace kin::gedcom

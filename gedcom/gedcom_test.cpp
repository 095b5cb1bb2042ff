/*
 * Feeds GEDCOM text, either literals built in the code or files under GEDCOM_TESTDATA, to File and
 * checks what comes out. Most report tests go through report_of(), which parses, resolves a person
 * and writes the report, and then read_back(), which runs the project's reader over that report
 * and turns its table into a list of Back records. What is compared is therefore what a reader of
 * the report sees, not its raw bytes. Other tests check exact messages, find() lines and exit
 * codes. The last test builds random trees and compares each report with a separate walk over the
 * generator's own data.
 */
#include "gedcom/gedcom.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "report/read_report.h"
#include "testing/child_process.h"

#include <map>
#include <set>
#include <filesystem>
#include <random>
#include <sstream>

namespace kin::gedcom {
namespace {

// The report handed to the project's reader from memory.
class StringSource : public ByteSource {
 public:
  // Takes the string by value and moves it in, so the source owns its bytes and does not depend on
  // the caller's string staying alive.
  explicit StringSource(std::string s) : s_(std::move(s)) {}
  long read(uint8_t* buf, size_t n) override {
    // Hands out at most what is left. pos_ never passes s_.size(), so the subtraction cannot wrap,
    // and once everything has been given k is 0, which is how the reader learns of the end.
    size_t k = std::min(n, s_.size() - pos_);
    std::memcpy(buf, s_.data() + pos_, k);
    pos_ += k;
    return static_cast<long>(k);
  }

 private:
  std::string s_;
  // Bytes already handed out, from 0 to s_.size(); each read() goes on from here.
  size_t pos_ = 0;
};

// One record as read back: who, of which generation, whose child.
struct Back {
  // Counted from 0 at the report's first person; a spouse has the generation of the person they
  // married.
  int generation;
  // Index of the parent's record in the list read_back() returns. It is -9 for the first person. A
  // spouse record is expected to have 0 here, which links it to nobody: Clara has 0 although her
  // husband Peter is record 2.
  int parent;
  bool spouse;
  std::string surname;
  std::string given;
  // Birth and death as one text, such as "b. 1801; d. 1870."; empty when neither is known.
  std::string events;
  // Compares every field, so one EXPECT_EQ on two lists checks order, links, names and dates
  // together.
  bool operator==(const Back&) const = default;
};

// GoogleTest finds this by argument lookup and uses it to print a failed comparison; without it a
// mismatch would show as raw bytes.
std::ostream& operator<<(std::ostream& os, const Back& b) {
  return os << "{" << b.generation << ", " << b.parent << ", " << (b.spouse ? "sp" : "desc") << ", \""
            << b.surname << "\", \"" << b.given << "\", \"" << b.events << "\"}";
}

// Runs the reader over the report and copies each record out of its table. The order of the table
// is kept, since Back::parent is an index into it.
std::vector<Back> read_back(const std::string& report) {
  // One table serves every call, so its records must be copied into the result before the next
  // call fills it again. The function is not reentrant for the same reason.
  static PersonTable table;
  StringSource in(report);
  // An EXPECT and not an ASSERT, because ASSERT macros return without a value and so do not
  // compile in a function that returns one.
  EXPECT_EQ(read_report(in, table), 0);
  std::vector<Back> out;
  for (int i = 0; i <= table.last_person; ++i) {
    const Person& p = table.person[i];
    out.push_back({p.generation, p.parent, is_spouse_record(p), p.surname, p.given_names, p.events});
  }
  return out;
}

// The whole path from GEDCOM text to report, each step checked as it goes. Only the report is
// returned and the notes are dropped, so a test that looks at warnings must call File itself. With
// no options given it asks for 7 generations and includes the living.
std::string report_of(const std::string& gedcom, const std::string& person, Options options = {}) {
  File file;
  Result r = file.parse(gedcom);
  EXPECT_TRUE(r.ok()) << r.message;
  int p = -1;
  r = file.resolve(person, &p);
  EXPECT_TRUE(r.ok()) << r.message;
  // report() appends to its output, so both strings start empty.
  std::string out, notes;
  r = file.report(p, options, out, notes);
  EXPECT_TRUE(r.ok()) << r.message;
  return out;
}

// Anna married twice; her first son Peter married twice too, with a child
// of each marriage; Rosa was born of Anna's second marriage.
const char* const FAMILY =
    "0 HEAD\n1 CHAR UTF-8\n"
    "0 @I1@ INDI\n1 NAME Anna /Miller/\n1 BIRT\n2 DATE 1801\n1 DEAT\n2 DATE 1870\n1 FAMS @F1@\n1 FAMS @F2@\n"
    "0 @I2@ INDI\n1 NAME Jacob /Holt/\n1 BIRT\n2 DATE 1798\n1 FAMS @F1@\n"
    "0 @I3@ INDI\n1 NAME Peter /Holt/\n1 BIRT\n2 DATE 1825\n1 FAMC @F1@\n1 FAMS @F3@\n1 FAMS @F4@\n"
    "0 @I4@ INDI\n1 NAME Clara /Webb/\n1 FAMS @F3@\n"
    "0 @I5@ INDI\n1 NAME Ida /Holt/\n1 BIRT\n2 DATE 1850\n1 FAMC @F3@\n"
    "0 @I6@ INDI\n1 NAME Maud /Dyer/\n1 BIRT\n2 DATE 1830\n1 FAMS @F4@\n"
    "0 @I7@ INDI\n1 NAME Carl /Holt/\n1 FAMC @F4@\n"
    "0 @I8@ INDI\n1 NAME Otto /Lind/\n1 FAMS @F2@\n"
    "0 @I9@ INDI\n1 NAME Rosa /Lind/\n1 BIRT\n2 DATE 1841\n1 FAMC @F2@\n"
    "0 @F1@ FAM\n1 HUSB @I2@\n1 WIFE @I1@\n1 CHIL @I3@\n"
    "0 @F2@ FAM\n1 HUSB @I8@\n1 WIFE @I1@\n1 CHIL @I9@\n"
    "0 @F3@ FAM\n1 HUSB @I3@\n1 WIFE @I4@\n1 CHIL @I5@\n"
    "0 @F4@ FAM\n1 HUSB @I3@\n1 WIFE @I6@\n1 CHIL @I7@\n"
    "0 TRLR\n";

TEST(Report, ReadsBackAsEveryPersonParentAndSpouse) {
  // The order is depth first: a person, then for each marriage the spouse followed at once by the
  // children of that marriage. Peter is record 2, so Ida (record 4, after Clara) and Carl (record
  // 6, after Maud) both have parent 2. Surnames come back in capitals and given names with a blank
  // at their end.
  const std::vector<Back> want = {
      {0, -9, false, "MILLER", "Anna ", "b. 1801; d. 1870."},
      {0, 0, true, "HOLT", "Jacob ", "b. 1798."},
      {1, 0, false, "HOLT", "Peter ", "b. 1825."},
      {1, 0, true, "WEBB", "Clara ", ""},
      {2, 2, false, "HOLT", "Ida ", "b. 1850."},
      {1, 0, true, "DYER", "Maud ", "b. 1830."},
      {2, 2, false, "HOLT", "Carl ", ""},  // Peter's son, of his second marriage
      {0, 0, true, "LIND", "Otto ", ""},
      {1, 0, false, "LIND", "Rosa ", "b. 1841."},
  };
  EXPECT_EQ(read_back(report_of(FAMILY, "I1")), want);
}


// A small file around one root: "people" are INDI records given as
// "XREF^NAME^BIRTH^DEATH" and families as "XREF^HUSB^WIFE^CHIL CHIL ...";
// FAMS and FAMC links are written on both sides.
std::string gedcom_of(const std::vector<std::string>& people, const std::vector<std::string>& families) {
  // Splits at '^' and pads to four fields, so the code below can index 0 to 3 whatever was left
  // off. "I2^Jacob /Holt/" gives two fields and two empty ones; "F1^I1^^I2" keeps its empty wife
  // in the middle.
  auto fields = [](const std::string& s) {
    std::vector<std::string> out;
    std::stringstream in(s);
    std::string f;
    while (std::getline(in, f, '^')) out.push_back(f);
    while (out.size() < 4) out.push_back("");
    return out;
  };
  std::string g = "0 HEAD\n1 CHAR UTF-8\n";
  for (const std::string& p : people) {
    auto f = fields(p);
    g += "0 @" + f[0] + "@ INDI\n1 NAME " + f[1] + "\n";
    if (!f[2].empty()) g += "1 BIRT\n2 DATE " + f[2] + "\n";
    if (!f[3].empty()) g += "1 DEAT\n2 DATE " + f[3] + "\n";
    // The FAMS lines of a person follow the order of `families`, and that order decides which
    // marriage the report writes first.
    for (const std::string& fam : families) {
      auto ff = fields(fam);
      if (ff[1] == f[0] || ff[2] == f[0]) g += "1 FAMS @" + ff[0] + "@\n";
      // Blanks are put round both the list and the xref so that only whole words match: I1 is not
      // taken for a child of a family whose list is "I10 I2".
      if ((" " + ff[3] + " ").find(" " + f[0] + " ") != std::string::npos) g += "1 FAMC @" + ff[0] + "@\n";
    }
  }
  for (const std::string& fam : families) {
    auto f = fields(fam);
    g += "0 @" + f[0] + "@ FAM\n";
    if (!f[1].empty()) g += "1 HUSB @" + f[1] + "@\n";
    if (!f[2].empty()) g += "1 WIFE @" + f[2] + "@\n";
    // Extraction splits at blanks, so an empty child list writes no CHIL line.
    std::stringstream kids(f[3]);
    for (std::string k; kids >> k;) g += "1 CHIL @" + k + "@\n";
  }
  return g + "0 TRLR\n";
}

// Names and dates holding the characters at which the reader cuts a line:
// each comes back as one field, so nothing after it shifts.
TEST(Report, NamesAndDatesHoldNoFieldSeparator) {
  // The last three fields are what the reader returns, in code page 437: \x99 is a capital O with
  // diaeresis, \x82 an e with acute, \xE1 a sharp s. A hyphen comes back as '='. A comma comes
  // back as ';' in a given name but as '.' in a date.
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
    // The family has no wife, so the child must come back as record 1 right after the root, with
    // parent 0. Were the root's line cut in the wrong place, the child's record or the count would
    // show it.
    std::string g = gedcom_of({std::string("I1^") + c.name + "^" + c.birth, "I2^Kid /Child/^1880"},
                              {"F1^I1^^I2"});
    std::vector<Back> back = read_back(report_of(g, "I1"));
    // Stops here on a wrong count, because back[1] is read below.
    ASSERT_EQ(back.size(), 2u) << c.name;
    EXPECT_EQ(back[0], (Back{0, -9, false, c.surname, c.given, c.events})) << c.name;
    EXPECT_EQ(back[1], (Back{1, 0, false, "CHILD", "Kid ", "b. 1880."})) << c.name;
  }
}

TEST(Report, NameFromItsPartsOrItsText) {
  // The cases fix how the parts join: NPFX goes before the given names and NSFX after them, SPFX
  // goes before the surname, CONC adds its text with no blank ("Ma" and "ry" make "Mary"), and a
  // doubled at sign becomes one.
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
    // The record text goes in unchanged under the INDI line, so each case must hold whole lines
    // with their own line ends.
    std::string g = std::string("0 HEAD\n0 @I1@ INDI\n") + c.record + "0 TRLR\n";
    std::vector<Back> back = read_back(report_of(g, "I1"));
    ASSERT_EQ(back.size(), 1u) << c.record;
    EXPECT_EQ(back[0].surname, c.surname) << c.record;
    EXPECT_EQ(back[0].given, c.given) << c.record;
  }
}

// The events text as the chart's date line reads it, within the reader's
// 40 characters: both years survive every shortening.
TEST(Report, EventsAsWrittenAndShortenedKeepingBothYears) {
  // An empty tag leaves that event out of the file. Written in full, the case with ABT and BET
  // would be 53 characters. With only years in the death it is still 41, so the birth loses its
  // day too and the text ends at 38. The FROM and TO case would be 43 with bare years, so the
  // range becomes "1866~1867" and the text is 35 long.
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
    // The limit is inclusive: the free-text birth is cut after 27 characters so that "b. ", the
    // separator and "d. 1900." bring the text to exactly 40.
    EXPECT_LE(back[0].events.size(), 40u);
  }
}

TEST(Report, PreferBirthOverChristeningAndDeathOverBurial) {
  // The christening stands before the birth and the burial before the death, so taking the first
  // event found would give 1801 and 1871 and fail.
  std::string g =
      "0 HEAD\n0 @I1@ INDI\n1 NAME A /B/\n1 CHR\n2 DATE 1801\n1 BIRT\n2 DATE 1800\n1 BURI\n2 DATE 1871\n"
      "1 DEAT\n2 DATE 1870\n0 TRLR\n";
  EXPECT_EQ(read_back(report_of(g, "I1"))[0].events, "b. 1800; d. 1870.");
}

// Families in the order of the FAMS links, then those that name the person
// without one; children in CHIL order, then those linked by FAMC alone.
TEST(Report, OrderFollowsTheLinksWhereverTheyStand) {
  // The root's FAMS names only F2, so F2 and its child D come first although F1 stands earlier in
  // the file. F1 follows, found through its HUSB line: B and A in CHIL order, then C, which only
  // its own FAMC links. @VOID@ and @GONE@ have no record and add no one.
  std::string g =
      "0 HEAD\n"
      "0 @R@ INDI\n1 NAME Root /R/\n1 FAMS @F2@\n"
      "0 @S1@ INDI\n1 NAME First /S/\n"
      "0 @S2@ INDI\n1 NAME Second /S/\n"
      "0 @A@ INDI\n1 NAME A /K/\n"
      "0 @B@ INDI\n1 NAME B /K/\n"
      "0 @C@ INDI\n1 NAME C /K/\n1 FAMC @F1@\n"
      "0 @D@ INDI\n1 NAME D /K/\n1 FAMC @F2@\n"
      "0 @F1@ FAM\n1 HUSB @R@\n1 WIFE @S1@\n1 CHIL @B@\n1 CHIL @A@\n"   // no FAMS on R's side
      "0 @F2@ FAM\n1 HUSB @R@\n1 WIFE @S2@\n1 CHIL @VOID@\n1 CHIL @GONE@\n"  // D only by FAMC
      "0 TRLR\n";
  std::vector<std::string> order;
  // A given name ends in a blank, so joining it to the surname gives "Root R".
  for (const Back& b : read_back(report_of(g, "R"))) order.push_back(b.given + b.surname);
  EXPECT_EQ(order, (std::vector<std::string>{"Root R", "Second S", "D K", "First S", "B K", "A K", "C K"}));
}

TEST(Report, ADescendantOfTwoLinesAppearsUnderEachAndALoopOnce) {
  // Cousins married: their child descends from the root along two lines.
  std::string g = gedcom_of({"R^Root /R/", "A^A /R/", "B^B /R/", "X^X /O/", "Y^Y /O/", "AX^Ax /R/", "BY^By /R/",
                             "K^Kid /R/"},
                            {"F0^R^^A B", "F1^A^X^AX", "F2^Y^B^BY", "F3^AX^BY^K"});
  // The child K is reached once through A and AX and once through B and BY, and is written both
  // times. Repeating a person along different lines is allowed; only a person who would stand
  // below themselves is stopped.
  int kids = 0;
  for (const Back& b : read_back(report_of(g, "R"))) kids += b.given == "Kid ";
  EXPECT_EQ(kids, 2);

  // A person who is their own grandchild: written once, and told.
  std::string loop = gedcom_of({"P^P /L/", "Q^Q /L/"}, {"F1^P^^Q", "F2^Q^^P"});
  File file;
  ASSERT_TRUE(file.parse(loop).ok());
  std::string out, notes;
  // People are numbered from 0 in file order, so 0 is P. The loop is a warning in `notes`, not a
  // failure: the report is still written, with P and Q once each.
  ASSERT_TRUE(file.report(0, {}, out, notes).ok());
  EXPECT_EQ(read_back(out).size(), 2u);
  EXPECT_NE(notes.find("@P@ P L would be their own descendant"), std::string::npos) << notes;
}

TEST(Report, StopsAtTheGenerationsAsked) {
  std::string g = gedcom_of({"A^A /G/", "B^B /G/", "C^C /G/", "W^W /S/"}, {"F1^A^^B", "F2^B^W^C"});
  Options o;
  // Two generations means 0 and 1. The limit stops children, not spouses, so the wife of B in the
  // last generation is still written.
  o.generations = 2;
  std::vector<Back> back = read_back(report_of(g, "A", o));
  ASSERT_EQ(back.size(), 3u);  // A, B and B's wife; not C
  EXPECT_EQ(back[2], (Back{1, 0, true, "S", "W ", ""}));
}

TEST(Report, LivingPeopleIncludedWithoutDatesPrivateOrLeftOut) {
  // Born 1990 without a death: may be alive in 2026; 1900 without one: not.
  std::string g = gedcom_of({"A^Old /Man/^1900", "B^Young /Son/^1990", "C^Grand /Kid/^2015", "D^Dead /Son/^1995^2001"},
                            {"F1^A^^B D", "F2^B^^C"});
  // Someone born in 1995 who died in 2001 is kept with dates in each mode, since a recorded death
  // settles the question. The one born in 1900 has no death but is past 100 years in 2026, so they
  // are kept too.
  struct Case {
    Living living;
    std::vector<std::string> lines;  // given, surname, events of each record
  } cases[] = {
      {Living::include, {"Old MAN b. 1900.", "Young SON b. 1990.", "Grand KID b. 2015.", "Dead SON b. 1995; d. 2001."}},
      {Living::no_dates, {"Old MAN b. 1900.", "Young SON ", "Grand KID ", "Dead SON b. 1995; d. 2001."}},
      {Living::private_, {"Old MAN b. 1900.", "Living   ", "Living   ", "Dead SON b. 1995; d. 2001."}},
      {Living::exclude, {"Old MAN b. 1900.", "Dead SON b. 1995; d. 2001."}},
  };
  for (const Case& c : cases) {
    Options o;
    o.living = c.living;
    // A fixed year keeps the answers from changing with the clock, which is what 0 would use.
    o.this_year = 2026;
    std::vector<std::string> lines;
    // A private person has the given name "Living ", the surname " " and no events, so with the
    // added blank the line is "Living" and three blanks.
    for (const Back& b : read_back(report_of(g, "A", o))) lines.push_back(b.given + b.surname + " " + b.events);
    EXPECT_EQ(lines, c.lines);
  }
  File file;
  ASSERT_TRUE(file.parse(g).ok());
  Options o;
  o.living = Living::exclude;
  o.this_year = 2026;
  std::string out, notes;
  // Person 1 is the son born in 1990. When the person asked for is left out there is no report to
  // write, and that counts as wrong usage rather than as an empty report.
  EXPECT_EQ(file.report(1, o, out, notes).exit_code, EXIT_USAGE);  // the root itself
}

TEST(Resolve, ByXrefOrByNameWhateverTheCaseAccentsAndBlanks) {
  std::string g = gedcom_of({"I1^Hans Peter /M\xC3\xBCller/^1850", "I2^Anna /Miller/^1860", "I3^Anna /Miller/^1890",
                             "I4^Jos\xC3\xA9 /Garc\xC3\xAD" "a/"},
                            {});
  File file;
  ASSERT_TRUE(file.parse(g, "family.ged").ok());
  // `person` is the place in the file counted from 0, so I4 is 3. The queries cover doubled and
  // outer blanks, either case, a missing accent and the surname put first.
  struct Case {
    const char* query;
    int person;
  } cases[] = {{"I1", 0}, {"@I1@", 0}, {"hans  peter MULLER", 0}, {" Hans Peter M\xC3\xBCller ", 0},
               {"jose garcia", 3}, {"Garcia Jose", 3}, {"I4", 3}};
  for (const Case& c : cases) {
    int p = -1;
    Result r = file.resolve(c.query, &p);
    EXPECT_TRUE(r.ok()) << c.query << ": " << r.message;
    EXPECT_EQ(p, c.person) << c.query;
  }
  int p = -1;
  Result several = file.resolve("Anna Miller", &p);
  EXPECT_EQ(several.exit_code, EXIT_USAGE);
  EXPECT_EQ(several.message,
            "2 people in family.ged have the name \"Anna Miller\"; name one by its xref:\n"
            "@I2@  Anna MILLER  1860-?  1 person\n"
            "@I3@  Anna MILLER  1890-?  1 person\n");
  // No name here is close to the query, so the message ends after its first line, with no list
  // below it.
  Result none = file.resolve("Nobody", &p);
  EXPECT_EQ(none.exit_code, EXIT_USAGE);
  EXPECT_EQ(none.message, "nobody in family.ged has the xref or the name \"Nobody\"\n");
  // Text that looks like an xref but names no record is refused in the same way as an unknown
  // name.
  EXPECT_EQ(file.resolve("F9", &p).exit_code, EXIT_USAGE);
}

TEST(Find, ListsEveryNameHoldingTheTextWithTheSizeOfItsChart) {
  std::string g = gedcom_of({"I1^Anna /Miller/^1801^1870", "I2^Jacob /Holt/", "I3^Peter /Holt/^1825", "I4^Clara /Webb/"},
                            {"F1^I2^I1^I3", "F2^I3^I4^"});
  File file;
  ASSERT_TRUE(file.parse(g).ok());
  // The count is of everyone in the chart, spouses included: Jacob's holds himself, Anna, Peter
  // and Clara, while Peter's holds only himself and Clara. A missing death shows as '?', and the
  // years are left out when neither is known.
  EXPECT_EQ(file.find("holt", {}), (std::vector<std::string>{"@I2@  Jacob HOLT  4 people\n",
                                                             "@I3@  Peter HOLT  1825-?  2 people\n"}));
  EXPECT_EQ(file.find("MILL", {}), (std::vector<std::string>{"@I1@  Anna MILLER  1801-1870  4 people\n"}));
  EXPECT_TRUE(file.find("nobody", {}).empty());
}

// ---- structure ----------------------------------------------------------

TEST(Parse, AnyLineEndLeadingBlanksAndXrefForm) {
  // The xrefs hold a blank, a colon and a hyphen on purpose, so a parser that ends an xref at the
  // first blank would lose the link from mother to child.
  const std::string lf =
      "0 HEAD\n0 @a b:1@ INDI\n1 NAME Ann /Lee/\n1 FAMS @F-1@\n0 @x2@ INDI\n1 NAME Bo /Lee/\n1 FAMC @F-1@\n"
      "0 @F-1@ FAM\n1 WIFE @a b:1@\n1 CHIL @x2@\n0 TRLR\n";
  std::string want = report_of(lf, "@a b:1@");
  // Makes sure the reference report holds both people, or the variants could match it while
  // sharing its fault.
  ASSERT_EQ(read_back(want).size(), 2u);
  // The search goes on after the inserted text and not inside it. Replacing "\n" by "\n\n" would
  // otherwise find its own output again and never end.
  auto replace_all = [](std::string s, const std::string& from, const std::string& to) {
    for (size_t at = s.find(from); at != std::string::npos; at = s.find(from, at + to.size())) s.replace(at, from.size(), to);
    return s;
  };
  // Each variant changes only the line ends, the blanks before a level, or the bytes before or
  // after the text, so each must give the same report byte for byte.
  const std::string variants[] = {
      replace_all(lf, "\n", "\r\n"),
      replace_all(lf, "\n", "\r"),
      replace_all(replace_all(lf, "\n1 ", "\n   1 "), "\n0 ", "\n\t0 "),
      replace_all(lf, "\n", "\n\n"),  // blank lines between
      "\xEF\xBB\xBF" + lf,
      lf + "\x1A",  // a DOS end-of-file byte
  };
  for (const std::string& v : variants) EXPECT_EQ(report_of(v, "@a b:1@"), want) << v;
}

TEST(Parse, TheFirstRecordOfAnXrefCountsAndMissingRecordsAreNoLinks) {
  File file;
  ASSERT_TRUE(file.open(std::string(GEDCOM_TESTDATA) + "/malformed/duplicate-xref.ged").ok());
  // An empty text matches every name, so a single line shows that only one person was kept.
  EXPECT_EQ(file.find("", {}), (std::vector<std::string>{"@I1@  First Person  1 person\n"}));
  File missing;
  ASSERT_TRUE(missing.open(std::string(GEDCOM_TESTDATA) + "/malformed/missing-xref.ged").ok());
  EXPECT_EQ(missing.find("", {}), (std::vector<std::string>{"@I1@  John Smith  1 person\n"}));
}

// A file large enough that the index, the links and the name search are
// shared out between threads: the answers are those of the file order.
TEST(Parse, ALargeFileGivesTheSameAnswersOnSeveralThreads) {
  // P0 to P9 form one line of descent, each the father of the next through F0 to F8; the rest have
  // no links. Surnames end in i % 7, so each of the seven is borne by 10000 of the 70000 people.
  std::string g = "0 HEAD\n1 CHAR UTF-8\n";
  const int N = 70000;
  for (int i = 0; i < N; ++i) {
    g += "0 @P" + std::to_string(i) + "@ INDI\n1 NAME N" + std::to_string(i) + " /\xC3\x96lund" +
         std::to_string(i % 7) + "/\n";
    if (i < 9) g += "1 FAMS @F" + std::to_string(i) + "@\n";
    if (i > 0 && i < 10) g += "1 FAMC @F" + std::to_string(i - 1) + "@\n";
  }
  for (int i = 0; i < 9; ++i)
    g += "0 @F" + std::to_string(i) + "@ FAM\n1 HUSB @P" + std::to_string(i) + "@\n1 CHIL @P" +
         std::to_string(i + 1) + "@\n";
  g += "0 @P5@ INDI\n1 NAME Second /Record/\n0 TRLR\n";  // a second P5: ignored
  File file;
  ASSERT_TRUE(file.parse(g).ok());
  // The query has no accent and no capitals while the file has an O with diaeresis, so every match
  // also goes through the folding of letters.
  std::vector<std::string> found = file.find("olund3", {});
  ASSERT_EQ(found.size(), static_cast<size_t>(N / 7));
  // P3 to P9 are seven people over seven generations. The matches have to come in file order
  // however the search was shared out: P3, then P10, and at the end P69996, as 69996 % 7 is 3.
  EXPECT_EQ(found[0], "@P3@  N3 \xC3\x96LUND3  7 people\n");
  EXPECT_EQ(found[1], "@P10@  N10 \xC3\x96LUND3  1 person\n");
  EXPECT_EQ(found.back(), "@P69996@  N69996 \xC3\x96LUND3  1 person\n");
  // The second record of P5 must leave no trace: neither its name is found, nor does the xref lead
  // to it below.
  EXPECT_TRUE(file.find("Second Record", {}).empty());
  int p = -1;
  ASSERT_TRUE(file.resolve("P5", &p).ok());
  EXPECT_EQ(file.display_name(p), "N5 \xC3\x96LUND5");
  std::string out, notes;
  ASSERT_TRUE(file.report(0, {}, out, notes).ok());
  std::vector<Back> back = read_back(out);
  // The line has ten people, but a chart stops after seven generations, so P0 to P6 are written.
  ASSERT_EQ(back.size(), 7u);
  for (int i = 0; i < 7; ++i) EXPECT_EQ(back[i].given, "N" + std::to_string(i) + " ");
}

// A file of several megabytes is read in stretches on several threads: a
// fault, the trailer, the header and continued values far into it count as
// they do in a small file, and line numbers are those of the whole file.
TEST(Parse, ALargeFileReadInStretchesKeepsTheFileOrder) {
  // The header is exactly 20 bytes, and the trailer case below relies on that when it repeats the
  // body from byte 20. A longer header would need that number changed.
  std::string body = "0 HEAD\n1 CHAR ANSEL\n";
  const int N = 60000;  // about 4 MB
  for (int i = 0; i < N; ++i) {
    body += "0 @P" + std::to_string(i) + "@ INDI\n1 NAME Nm" + std::to_string(i) +
            " /Far/\n2 GIVN Nm" + std::to_string(i) + "\n1 BIRT\n2 DATE 1" +
            std::to_string(100 + i % 900) + "\n2 PLAC Somewhere in the county of nowhere\n";
  }
  // Two header lines and six for each person, 360002 in all. Faults in a tail are therefore
  // expected at this number plus their line within the tail.
  const int lines = 2 + 6 * N;
  // Blank lines count towards the line number, as the case cut short shows. In the last case a
  // second copy of everybody and a broken line follow the trailer, and neither may raise the count
  // of people or cause an error.
  struct Case {
    std::string tail;
    std::string message;  // empty: read
  } cases[] = {
      {"0 TRLR\n", ""},
      {"0 @Q@ INDI\n1 NAME A\nnot a line\n0 TRLR\n",
       "big.ged is not a GEDCOM file: line " + std::to_string(lines + 3) + " does not begin with a level number\n"},
      {"\n\n0 @Q@ INDI\n", "big.ged is cut short: it ends at line " + std::to_string(lines + 3) +
                                  " without its last line \"0 TRLR\"\n"},
      {"0 TRLR\n" + body.substr(20) + "garbage\n", ""},  // after the trailer nothing counts
  };
  for (const Case& c : cases) {
    File file;
    Result r = file.parse(body + c.tail, "big.ged");
    EXPECT_EQ(r.message, c.message);
    if (!c.message.empty()) continue;
    ASSERT_EQ(file.people(), N);
    int p = -1;
    ASSERT_TRUE(file.resolve("P" + std::to_string(N - 1), &p).ok());
    EXPECT_EQ(p, N - 1);
    // The birth year is 1 followed by 100 + i % 900; for 59998 the remainder is 598, which gives
    // 1698.
    EXPECT_EQ(file.find("nm59998 far", {}), (std::vector<std::string>{"@P59998@  Nm59998 FAR  1698-?  1 person\n"}));
  }
  // A value continued far into the file, and a byte only the header's
  // character set can read there.
  File file;
  // In ANSEL the byte 0xE8 is a diaeresis that stands before its letter, so "\xE8" and 'A' read as
  // one accented capital. The literal is split because a hex escape would otherwise take in the
  // letters "Ab" as further digits.
  ASSERT_TRUE(file.parse(body + "0 @Q@ INDI\n1 NAME Jo\n2 CONC hn /\xE8" "Ab/\n0 TRLR\n", "big.ged").ok());
  EXPECT_EQ(file.find("john", {}), (std::vector<std::string>{"@Q@  John \xC3\x84" "B  1 person\n"}));
}

TEST(Parse, Utf16EitherWayReadsAsUtf8) {
  const std::string text = "0 HEAD\n1 CHAR UNICODE\n0 @I1@ INDI\n1 NAME J\xC3\xBCrgen /Ko/\n0 TRLR\n";
  // The byte order marks FF FE and FE FF, which tell the two orders apart.
  std::string le = "\xFF\xFE", be = "\xFE\xFF";
  // The text's characters are all below U+0100 here.
  for (size_t i = 0; i < text.size(); ++i) {
    unsigned char c = static_cast<unsigned char>(text[i]);
    char16_t u = c;
    // Turns a two-byte UTF-8 sequence starting with C3 into its code point and steps over the
    // second byte. For C3 BC, 0xBC & 0x3F is 0x3C, and with 0xC0 that makes 0xFC, a u with
    // diaeresis.
    if (c == 0xC3) u = static_cast<char16_t>(0xC0 | (static_cast<unsigned char>(text[++i]) & 0x3F));
    le += static_cast<char>(u & 0xFF);
    le += static_cast<char>(u >> 8);
    be += static_cast<char>(u >> 8);
    be += static_cast<char>(u & 0xFF);
  }
  EXPECT_EQ(report_of(le, "I1"), report_of(text, "I1"));
  EXPECT_EQ(report_of(be, "I1"), report_of(text, "I1"));
  // Checks the reference against the real letter (\x81 in code page 437), so that the three
  // reports cannot agree on a wrong one.
  EXPECT_EQ(read_back(report_of(text, "I1"))[0].given, "J\x81rgen ");
}

TEST(Parse, NotGedcomOrCutShortNamesTheLine) {
  struct Case {
    std::string bytes;
    const char* message;
  } cases[] = {
      {"", "f.ged is not a GEDCOM file: it holds no line\n"},
      {"Hello\n", "f.ged is not a GEDCOM file: line 1 does not begin with a level number (a GEDCOM file begins \"0 HEAD\")\n"},
      {" MILLER, Anna (#1)\n", "f.ged is not a GEDCOM file: line 1 does not begin with a level number (a GEDCOM file begins \"0 HEAD\")\n"},
      {"1 NAME x\n", "f.ged is not a GEDCOM file: line 1 is not a record of level 0 (a GEDCOM file begins \"0 HEAD\")\n"},
      {"0 HEAD\r\n1 SOUR x\r\nnote text\r\n0 TRLR\r\n", "f.ged is not a GEDCOM file: line 3 does not begin with a level number\n"},
      {"0 HEAD\r1 SOUR x\r100 CONT y\r0 TRLR\r", "f.ged is not a GEDCOM file: line 3 has a level above 99\n"},
      {"0 HEAD\n0 @I1 INDI\n0 TRLR\n", "f.ged is not a GEDCOM file: line 2 has a cross-reference without its closing @\n"},
      {"0 HEAD\n1SOUR x\n0 TRLR\n", "f.ged is not a GEDCOM file: line 2 has no blank after its level number\n"},
      {"0 HEAD\n0 @I1@ INDI\n1 NAME A /B/\n", "f.ged is cut short: it ends at line 3 without its last line \"0 TRLR\"\n"},
      {std::string("0 HEAD\n0 @I1@ INDI\n1 NAME A\0B\n", 27), "f.ged is cut short: it ends at line 3 without its last line \"0 TRLR\"\n"},
      {"0 HEAD\n\x89PNG\x1A\n", "f.ged is not a GEDCOM file: line 2 does not begin with a level number\n"},
  };
  for (const Case& c : cases) {
    File file;
    Result r = file.parse(c.bytes, "f.ged");
    EXPECT_EQ(r.exit_code, EXIT_NOT_GEDCOM) << c.bytes;
    EXPECT_EQ(r.message, c.message) << c.bytes;
  }
}

// ---- limits -------------------------------------------------------------

std::string slurp(const std::string& name) { return fakes::read_file(std::string(GEDCOM_TESTDATA) + "/" + name); }

TEST(Limits, TooLargeSaysWhatFitsAndWritesNothing) {
  File file;
  ASSERT_TRUE(file.parse(slurp("gedcom-5.5/royal92.ged"), "royal92.ged").ok());
  int victoria = -1;
  ASSERT_TRUE(file.resolve("I1", &victoria).ok());
  std::string out, notes;
  Result r = file.report(victoria, {}, out, notes);
  EXPECT_EQ(r.exit_code, EXIT_TOO_LARGE);
  // A refusal must leave the output untouched, since report() appends and the caller may already
  // hold text there.
  EXPECT_TRUE(out.empty());
  // Compares only the first line, the one with the totals; the advice after it is searched for
  // piece by piece.
  EXPECT_EQ(r.message.substr(0, r.message.find('\n') + 1),
            "The chart of @I1@ Victoria HANOVER would hold 594 people; a chart holds at most 300.\n");
  EXPECT_NE(r.message.find("It fits with --generations 4 (210 people).\n"), std::string::npos) << r.message;
  EXPECT_NE(r.message.find("  @I4@ Edward_VII WETTIN: 115 people\n"), std::string::npos) << r.message;
  // What the advice says fits does fit.
  Options four;
  four.generations = 4;
  ASSERT_TRUE(file.report(victoria, four, out, notes).ok());
  EXPECT_EQ(read_back(out).size(), 210u);
  int edward = -1;
  ASSERT_TRUE(file.resolve("I4", &edward).ok());
  // Without this the next report would be added after the one just read.
  out.clear();
  ASSERT_TRUE(file.report(edward, {}, out, notes).ok());
  EXPECT_EQ(read_back(out).size(), 115u);
}

TEST(Limits, SplitHoldsEveryDescendantInReportsThatFit) {
  File file;
  ASSERT_TRUE(file.parse(slurp("gedcom-5.5/royal92.ged"), "royal92.ged").ok());
  int victoria = -1;
  ASSERT_TRUE(file.resolve("I1", &victoria).ok());
  std::vector<File::Part> parts;
  std::string index, notes;
  ASSERT_TRUE(file.split(victoria, {}, parts, index, notes).ok());
  ASSERT_GT(parts.size(), 1u);
  EXPECT_EQ(parts[0].name, "01-I1.txt");
  // Records read back hold no xref, so a person is known here by names and dates. Two people alike
  // in these count once, which makes the set a lower bound; the exact check is made on the index
  // below.
  std::set<std::string> held;
  for (const File::Part& part : parts) {
    std::vector<Back> back = read_back(part.report);
    EXPECT_LE(back.size(), 300u) << part.name;
    for (const Back& b : back) held.insert(b.surname + "," + b.given + "," + b.events);
    EXPECT_NE(index.find(part.name + ": "), std::string::npos) << part.name;
  }
  // Every descendant of up to 7 generations and every spouse is held,
  // found here straight from the file's FAMS and CHIL lines.
  std::map<std::string, std::vector<std::string>> fams, partners, children;
  std::istringstream in(slurp("gedcom-5.5/royal92.ged"));
  std::string line, record;
  while (std::getline(in, line)) {
    // Drops the CR of a CR LF file, which would otherwise stay on the end of an xref and match no
    // key.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    // Takes the xref with both at signs: in "0 @I1@ INDI" the second one is at 5, so 4 characters
    // from position 2 give "@I1@". The links read below keep their at signs too, so keys and
    // values agree.
    if (line.rfind("0 @", 0) == 0) record = line.substr(2, line.find('@', 3) - 1);
    else if (line.rfind("1 FAMS ", 0) == 0) fams[record].push_back(line.substr(7));
    else if (line.rfind("1 HUSB ", 0) == 0 || line.rfind("1 WIFE ", 0) == 0) partners[record].push_back(line.substr(7));
    else if (line.rfind("1 CHIL ", 0) == 0) children[record].push_back(line.substr(7));
  }
  std::set<std::string> want;
  // Takes itself as a parameter because a lambda with an `auto` type cannot name itself. The set
  // lets a descendant reached along two lines count once.
  auto visit = [&](auto& self, const std::string& p, int generation) -> void {
    want.insert(p);
    for (const std::string& f : fams[p]) {
      for (const std::string& q : partners[f]) want.insert(q);
      // Generation 6 is the seventh and last: its spouses are wanted, its children are not.
      if (generation < 6)
        for (const std::string& c : children[f]) self(self, c, generation + 1);
    }
  };
  visit(visit, "@I1@", 0);
  std::set<std::string> listed;
  std::istringstream lines(index);
  while (std::getline(lines, line)) {
    size_t at = line.find('@');
    // People stand on index lines that begin with two blanks, and the first xref on such a line is
    // the person's.
    if (line.rfind("  ", 0) == 0 && at != std::string::npos) listed.insert(line.substr(at, line.find('@', at + 1) - at + 1));
  }
  // Equality works both ways: nobody may be missing from the index, and nobody may be listed who
  // is not a descendant or a spouse.
  EXPECT_EQ(listed, want);
  EXPECT_GT(held.size(), 300u);
}

// ---- real files ---------------------------------------------------------

// Every file gives the report of each of its people (or exit 4 for one too
// large), or a clear exit-3 message naming the line.
TEST(RealFiles, EveryFileGivesReportsOrAClearError) {
  int files = 0, reports = 0;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(GEDCOM_TESTDATA)) {
    std::string path = entry.path().string();
    if (entry.path().extension() != ".ged" && entry.path().extension() != ".GED") continue;
    ++files;
    File file;
    Result r = file.open(path);
    if (!r.ok()) {
      EXPECT_EQ(r.exit_code, EXIT_NOT_GEDCOM) << path;
      EXPECT_NE(r.message.find(" line "), std::string::npos) << r.message;
      // A file may fail only if it lies under a path that says it is malformed; an error on any
      // other file fails the test.
      EXPECT_NE(path.find("malformed"), std::string::npos) << r.message;
      continue;
    }
    for (int p = 0; p < file.people(); ++p) {
      std::string out, notes;
      Result rr = file.report(p, {}, out, notes);
      // Too many people for one chart is an accepted answer here, and such a person is passed over
      // without being counted as a report.
      ASSERT_TRUE(rr.ok() || rr.exit_code == EXIT_TOO_LARGE) << path << " " << p << rr.message;
      if (!rr.ok()) continue;
      std::vector<Back> back = read_back(out);
      ASSERT_FALSE(back.empty()) << path;
      EXPECT_EQ(back[0].generation, 0) << path;
      EXPECT_FALSE(back[0].spouse) << path;
      ++reports;
    }
  }
  // Lower bounds, so that a test data folder that is nearly empty, or files that all fail to open,
  // cannot let the loops pass with little done.
  EXPECT_GE(files, 80);
  EXPECT_GE(reports, 3000);
}

TEST(RealFiles, TortureTestWithCrLineEndsAndAnsel) {
  File file;
  ASSERT_TRUE(file.open(std::string(GEDCOM_TESTDATA) + "/gedcom-5.5/torture-test/TGC551.ged").ok());
  int root = -1;
  ASSERT_TRUE(file.resolve("Torture GEDCOM Matriarch", &root).ok());
  std::string out, notes;
  ASSERT_TRUE(file.report(root, {}, out, notes).ok());
  std::vector<Back> back = read_back(out);
  // Five generations of descendants, as the test's notes say.
  int deepest = 0;
  for (const Back& b : back) deepest = std::max(deepest, static_cast<int>(b.generation));
  // The root is generation 0, so a deepest generation of 5 means five generations below it.
  EXPECT_EQ(deepest, 5);
  EXPECT_EQ(back.size(), 14u);
  // The CR LF copy gives the same report.
  File lf;
  ASSERT_TRUE(lf.open(std::string(GEDCOM_TESTDATA) + "/gedcom-5.5/torture-test/TGC551LF.ged").ok());
  std::string out_lf;
  // Uses the number found in the first file, which holds only because both copies have their
  // people in the same order.
  ASSERT_TRUE(lf.report(root, {}, out_lf, notes).ok());
  EXPECT_EQ(out_lf, out);
}

TEST(RealFiles, EachCharacterSetGivesItsLetters) {
  struct Case {
    const char* file;
    const char* xref;
    // A null surname means that only opening, resolving and reporting are checked for that file;
    // its letters are compared with the UTF-8 file at the end.
    const char* surname;  // code page 437
    const char* given;
  } cases[] = {
      {"encoding/utf8-unicode.ged", "I1", "M\x9ALLER", "Fran\x87ois "},
      {"encoding/utf8-unicode.ged", "I4", "IVANOV", "Aleksej "},
      {"encoding/utf8-unicode.ged", "I9", "GUDMUNDSDOTTIR", "Bj\x94rk "},
      {"encoding/utf16le.ged", "I1", nullptr, nullptr},
      {"encoding/utf16be.ged", "I1", nullptr, nullptr},
  };
  for (const Case& c : cases) {
    File file;
    ASSERT_TRUE(file.open(std::string(GEDCOM_TESTDATA) + "/" + c.file).ok()) << c.file;
    int p = -1;
    ASSERT_TRUE(file.resolve(c.xref, &p).ok()) << c.file;
    std::string out, notes;
    ASSERT_TRUE(file.report(p, {}, out, notes).ok());
    if (c.surname == nullptr) continue;
    std::vector<Back> back = read_back(out);
    EXPECT_EQ(back[0].surname, c.surname) << c.file;
    EXPECT_EQ(back[0].given, c.given) << c.file;
  }
  // Both UTF-16 files say what the UTF-8 one with a mark says.
  auto find_all = [](const char* name) {
    File file;
    EXPECT_TRUE(file.open(std::string(GEDCOM_TESTDATA) + "/" + name).ok());
    return file.find("", {});
  };
  // An empty text lists everyone, so this compares every name, year and chart size in the two
  // files.
  EXPECT_EQ(find_all("encoding/utf16le.ged"), find_all("encoding/utf8-bom.ged"));
  EXPECT_EQ(find_all("encoding/utf16be.ged"), find_all("encoding/utf8-bom.ged"));
}


// ---- generated trees ----------------------------------------------------

// Random family trees, some links given on one side only: the report read
// back holds the same people, parents and spouses in the same order as a
// plain walk over the generator's own model.
TEST(Property, GeneratedTreesReadBackAsBuilt) {
  int checked = 0, largest = 0;
  for (unsigned seed = 1; seed <= 150; ++seed) {
    // The seed fixes the tree. The draws use the engine's raw numbers with %, not the library's
    // distributions, whose results may differ between implementations, so a seed reported as
    // failing can be run again elsewhere.
    std::mt19937 rng(seed);
    auto chance = [&](int percent) { return static_cast<int>(rng() % 100) < percent; };
    struct Fam {
      // partner_a is the descendant whose branch was being grown, and partner_b the spouse who
      // married in. The generator and the expected order both rely on this.
      int partner_a, partner_b;  // -1: none
      bool fams_written;         // the descendant's FAMS names it
      std::vector<int> children;
    };
    std::vector<std::vector<int>> families_of;  // per person: family indexes, created in order
    std::vector<Fam> fams;
    std::vector<bool> famc_written;
    int people = 0;
    // Both per-person lists grow by one here and the new index is returned, so they stay in step.
    // People must not be added in any other way.
    auto new_person = [&] {
      families_of.emplace_back();
      famc_written.push_back(chance(70));
      return people++;
    };
    // This limits only the report asked for, not the tree, which can grow deeper; many trees
    // therefore also test the cut.
    const int generations = 1 + static_cast<int>(rng() % 7);
    // From 20 to 299. Each family and each child costs one and adds at most one person, so with
    // the root a tree holds at most 300 people, as many as a chart takes.
    int budget = 20 + static_cast<int>(rng() % 280);
    auto grow = [&](auto& self, int p, int depth) -> void {
      // The first three generations get at least one family, and each family there at least one
      // child while the budget lasts, so few trees end at the root. Deeper down both numbers may
      // be 0.
      int nf = static_cast<int>(rng() % 3) + (depth < 3 ? 1 : 0);
      for (int k = 0; k < nf && budget > 0; ++k) {
        // The draws inside the braces are made from left to right, as the language guarantees for
        // a braced list, so the same seed gives the same tree with every compiler.
        Fam f{p, chance(80) ? new_person() : -1, chance(75), {}};
        --budget;
        int nc = static_cast<int>(rng() % 4) + (depth < 3 ? 1 : 0);
        // Kept as an index, not a reference: the recursive call below adds to `fams`, which may
        // move its elements in memory.
        int fi = static_cast<int>(fams.size());
        fams.push_back(f);
        families_of[p].push_back(fi);
        if (fams[fi].partner_b >= 0) families_of[fams[fi].partner_b].push_back(fi);
        for (int c = 0; c < nc && budget > 0; ++c) {
          int child = new_person();
          --budget;
          fams[fi].children.push_back(child);
          if (depth < 8) self(self, child, depth + 1);
        }
      }
    };
    int root = new_person();
    grow(grow, root, 0);

    // The file: INDI records, then FAM records; a FAMS or HUSB/WIFE link of
    // the descendant may be missing on one side, and so may a FAMC.
    std::string g = "0 HEAD\n1 CHAR UTF-8\n";
    for (int p = 0; p < people; ++p) {
      // Each name holds the person's number, so a record read back can belong to only one person.
      g += "0 @P" + std::to_string(p) + "@ INDI\n1 NAME G" + std::to_string(p) + " /S" + std::to_string(p) + "/\n";
      for (int fi : families_of[p]) {
        bool descendant_side = fams[fi].partner_a == p;
        // The spouse's FAMS line is written in every case. Only the descendant's may be missing,
        // and then the HUSB line of the family is the link that remains.
        if (!descendant_side || fams[fi].fams_written) g += "1 FAMS @F" + std::to_string(fi) + "@\n";
      }
      for (size_t fi = 0; fi < fams.size(); ++fi)
        for (int c : fams[fi].children)
          if (c == p && famc_written[p]) g += "1 FAMC @F" + std::to_string(fi) + "@\n";
    }
    for (size_t fi = 0; fi < fams.size(); ++fi) {
      g += "0 @F" + std::to_string(fi) + "@ FAM\n";
      // Without the FAMS line on the descendant's side, the HUSB line says it.
      g += "1 HUSB @P" + std::to_string(fams[fi].partner_a) + "@\n";
      if (fams[fi].partner_b >= 0) g += "1 WIFE @P" + std::to_string(fams[fi].partner_b) + "@\n";
      for (int c : fams[fi].children)
        if (!famc_written[c] || chance(80)) g += "1 CHIL @P" + std::to_string(c) + "@\n";
    }
    g += "0 TRLR\n";

    // The model's walk: FAMS-linked families first, then the others; the
    // children in CHIL order, then those linked by FAMC alone, in file order.
    std::vector<bool> chil_written(static_cast<size_t>(people), true);
    {
      // Recompute which CHIL lines went into the file, from the file.
      std::fill(chil_written.begin(), chil_written.end(), false);
      // Whether a CHIL line was written was decided by a draw while the file was made and was not
      // kept, so it is read back from the text. The prefix is 9 characters long and stoi stops at
      // the closing at sign.
      std::istringstream in(g);
      for (std::string line; std::getline(in, line);)
        if (line.rfind("1 CHIL @P", 0) == 0) chil_written[static_cast<size_t>(std::stoi(line.substr(9)))] = true;
    }
    std::vector<Back> want;
    // Builds the expected records in the report's order: the person, then for each family the
    // spouse and the children with all their descendants.
    auto walk = [&](auto& self, int p, int generation, int parent) -> void {
      // Has to be read before the person is added: it is the place their record takes, and the
      // children pass it on as their parent.
      int index = static_cast<int>(want.size());
      want.push_back({generation, generation == 0 ? -9 : parent, false, "S" + std::to_string(p),
                      "G" + std::to_string(p) + " ", ""});
      std::vector<int> order;
      for (int fi : families_of[p]) if (fams[fi].partner_a != p || fams[fi].fams_written) order.push_back(fi);
      for (int fi : families_of[p]) if (fams[fi].partner_a == p && !fams[fi].fams_written) order.push_back(fi);
      for (int fi : order) {
        int other = fams[fi].partner_a == p ? fams[fi].partner_b : fams[fi].partner_a;
        if (other >= 0)
          want.push_back({generation, 0, true, "S" + std::to_string(other), "G" + std::to_string(other) + " ", ""});
        // Comes after the spouse is added, so the last generation keeps its spouses but gets no
        // children.
        if (generation + 1 >= generations) continue;
        for (int c : fams[fi].children) if (chil_written[c]) self(self, c, generation + 1, index);
        // Children are numbered as they are created and the people are written in number order, so
        // going through this list in order is also file order.
        for (int c : fams[fi].children) if (!chil_written[c]) self(self, c, generation + 1, index);
      }
    };
    walk(walk, root, 0, -9);
    if (want.size() > 300) continue;

    Options o;
    o.generations = generations;
    // Stops at the first tree that differs and prints its seed and the whole file, enough to
    // repeat the case alone.
    ASSERT_EQ(read_back(report_of(g, "P0", o)), want) << "seed " << seed << "\n" << g;
    ++checked;
    largest = std::max(largest, static_cast<int>(want.size()));
  }
  // Guards against a change to the generator that leaves the test passing on few or very small
  // trees.
  EXPECT_GE(checked, 100);
  EXPECT_GE(largest, 100);
}

}  // namespace
}  // namespace kin::gedcom

// Finding the person: a name as written, whatever its case, accents,
// hyphens and particles; the closest names when nobody or several match;
// the --find listing ranked.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "gedcom/gedcom.h"
#include "testing/gedcom_trees.h"

namespace kin::gedcom {
namespace {

using namespace fakes;

const char* const NAMES[] = {"I1^Joseph Patrick /Kennedy/^1888", "I2^Marie-Th\xC3\xA9r\xC3\xA8se /de Bourbon/^1778",
                             "I3^Ann /Miller/^1801",               "I4^Annabel /Smith/^1820",
                             "I5^Joanne /Lee/^1840",               "I6^Ann /Miller/^1850"};

// A PERSON as typed, and the person it resolves to (-1: refused with
// `message`).
struct ResolveCase {
  const char* query;
  int person;
  const char* message;
};

template <size_t N>
void expect_resolves(const File& file, const ResolveCase (&cases)[N]) {
  for (const ResolveCase& c : cases) {
    int p = -1;
    Result r = file.resolve(c.query, &p);
    EXPECT_EQ(r.exit_code, c.person < 0 ? EXIT_USAGE : 0) << c.query;
    EXPECT_EQ(r.message, c.message) << c.query;
    if (c.person >= 0) {
      EXPECT_EQ(p, c.person) << c.query;
    }
  }
}

TEST(Resolve, TheNameAsWrittenWhateverItsCaseAccentsHyphensAndParticles) {
  File file;
  ASSERT_TRUE(file.parse(gedcom_of(std::vector<std::string>(std::begin(NAMES), std::end(NAMES)), {}), "f.ged").ok());
  const ResolveCase cases[] = {
      {"Joseph Patrick Kennedy", 0, ""},
      {"KENNEDY joseph patrick", 0, ""},
      {"Marie Therese Bourbon", 1, ""},
      {"marie-th\xC3\xA9r\xC3\xA8se de bourbon", 1, ""},
      {"Bourbon, Marie-Therese", 1, ""},
      {"I5", 4, ""},
      {"", -1, "the PERSON is empty: name one by an xref or a name\n"},
      {" \t ", -1, "the PERSON is empty: name one by an xref or a name\n"},
      {"@@", -1, "the PERSON is empty: name one by an xref or a name\n"},
      {"Zacharias Quill", -1, "nobody in f.ged has the xref or the name \"Zacharias Quill\"\n"},
      // A near miss lists the closest names, best first.
      {"Joseph Kenedy", -1,
       "nobody in f.ged has the xref or the name \"Joseph Kenedy\"\n"
       "The closest names; name one by its xref, or see more with --find:\n"
       "@I1@  Joseph Patrick KENNEDY  1888-?  1 person\n"},
      {"Ann", -1,
       "nobody in f.ged has the xref or the name \"Ann\"\n"
       "The closest names; name one by its xref, or see more with --find:\n"
       "@I3@  Ann MILLER  1801-?  1 person\n"
       "@I6@  Ann MILLER  1850-?  1 person\n"
       "@I4@  Annabel SMITH  1820-?  1 person\n"},
      {"Ann Miller", -1,
       "2 people in f.ged have the name \"Ann Miller\"; name one by its xref:\n"
       "@I3@  Ann MILLER  1801-?  1 person\n"
       "@I6@  Ann MILLER  1850-?  1 person\n"},
  };
  expect_resolves(file, cases);
}

TEST(Find, RanksTheWholeWordsFirstAndSaysWhenNobodyMatches) {
  File file;
  ASSERT_TRUE(file.parse(gedcom_of(std::vector<std::string>(std::begin(NAMES), std::end(NAMES)), {}), "f.ged").ok());
  EXPECT_EQ(file.find("ann", {}), (std::vector<std::string>{"@I3@  Ann MILLER  1801-?  1 person\n",
                                                            "@I6@  Ann MILLER  1850-?  1 person\n",
                                                            "@I4@  Annabel SMITH  1820-?  1 person\n",
                                                            "@I5@  Joanne LEE  1840-?  1 person\n"}));
  EXPECT_EQ(file.find("Marie Therese", {}),
            (std::vector<std::string>{"@I2@  Marie-Th\xC3\xA9r\xC3\xA8se DE BOURBON  1778-?  1 person\n"}));
  std::string list;
  Result r = file.find("Quill", {}, &list);
  EXPECT_EQ(r.exit_code, EXIT_USAGE);
  EXPECT_EQ(r.message, "nobody in f.ged has a name that holds \"Quill\"\n");
  EXPECT_TRUE(file.find("kennedy", {}, &list).ok());
  EXPECT_EQ(list, "@I1@  Joseph Patrick KENNEDY  1888-?  1 person\n");
}

// A word is found in whichever text of the record a name is made of:
// the NAME continued, its parts, a romanised form; and where the name
// holds it only once it is made (an apostrophe left out, an at sign
// doubled), though the texts as written do not.
TEST(Find, AWordInAnyTextANameIsMadeOf) {
  File file;
  ASSERT_TRUE(file.parse("0 HEAD\n"
                         "0 @I1@ INDI\n1 NAME /Smith/\n2 GIVN Barnaby\n"
                         "0 @I2@ INDI\n1 NAME Ed\n2 CONC ward /Hale/\n"
                         "0 @I3@ INDI\n1 NAME Anna\n2 SURN Quigley\n"
                         "0 @I4@ INDI\n1 NAME Tom /Ray/\n2 NPFX Admiral\n"
                         "0 @I5@ INDI\n1 NAME Bo /Ek/\n2 NSFX Junior\n"
                         "0 @I6@ INDI\n1 NAME Ole\n2 SPFX Vander\n2 SURN Berg\n"
                         "0 @I7@ INDI\n1 NAME \xD0\x98\xD0\xB2\xD0\xB0\xD0\xBD\n2 ROMN Ivan /Petrov/\n"
                         "0 @I8@ INDI\n1 NAME Kate /O'Connor/\n"
                         "0 @I9@ INDI\n1 NAME Jo@@hn /Doe/\n"
                         "0 TRLR\n",
                         "f.ged")
                  .ok());
  struct Case {
    const char* text;
    const char* line;
  } cases[] = {
      {"barnaby", "@I1@  Barnaby SMITH  1 person\n"},   {"edward", "@I2@  Edward HALE  1 person\n"},
      {"quigley", "@I3@  Anna QUIGLEY  1 person\n"},    {"admiral", "@I4@  Admiral Tom RAY  1 person\n"},
      {"junior", "@I5@  Bo Junior EK  1 person\n"},     {"vander", "@I6@  Ole VANDER BERG  1 person\n"},
      {"petrov", "@I7@  Ivan PETROV  1 person\n"},      {"oconnor", "@I8@  Kate O'CONNOR  1 person\n"},
      {"jo@hn", "@I9@  Jo@hn DOE  1 person\n"},
  };
  for (const Case& c : cases) EXPECT_EQ(file.find(c.text, {}), std::vector<std::string>{c.line}) << c.text;
}

// A person has names besides the first: a married name, an alias, a name
// of religion (a type in capitals, or OTHER with the PHRASE that says
// it), a name in other letters, each perhaps continued or in a variant of
// its own. Each is found; the list shows the box's name and, beside it,
// the name that matched. Of two matches as good the one on a first NAME
// ranks first, though it stands later in the file.
const char* const MANY_NAMES =
    "0 HEAD\n1 CHAR UTF-8\n"
    "0 @I1@ INDI\n1 NAME Anna /Miller/\n2 TYPE birth\n1 BIRT\n2 DATE 1801\n"
    "1 NAME Anna /Smith/\n2 TYPE married\n1 NAME Nan /Smith/\n2 TYPE aka\n1 DEAT\n2 DATE 1870\n"
    "0 @I2@ INDI\n1 NAME \xD0\x98\xD0\xB2\xD0\xB0\xD0\xBD /\xD0\x9F\xD0\xB5\xD1\x82\xD1\x80\xD0\xBE\xD0\xB2/\n"
    "2 ROMN Ivan /Petrov/\n3 TYPE iso9\n1 NAME Brat Ioann\n2 TYPE RELIGIOUS\n"
    "0 @I3@ INDI\n1 NAME Anna /Smith/\n1 BIRT\n2 DATE 1830\n"
    "0 @I4@ INDI\n1 NAME Mary /Jones/\n1 NAME Maria\n2 TYPE OTHER\n3 PHRASE Religious Name\n"
    "0 @I5@ INDI\n1 NAME Hanako /Sato/\n1 NAME \xE8\x8A\xB1\xE5\xAD\x90 /\xE5\xB1\xB1\xE7\x94\xB0/\n2 TYPE married\n"
    "2 ROMN Hanako /Yamada/\n3 TYPE romaji\n"
    "0 @I6@ INDI\n1 NAME Kit /Ray/\n1 NOTE Kit\n2 CONT wrote as Eliza\n1 NAME Eliza\n2 CONC beth /Grey/\n"
    "0 @I7@ INDI\n1 NAME Tom /Ek/\n2 TRAN Tom /Doe/\n1 NAME Thomas /Doe/\n2 TYPE birth\n"
    "0 TRLR\n";

TEST(Find, EveryNameOfAPersonAndTheOneThatMatchedShown) {
  File file;
  ASSERT_TRUE(file.parse(MANY_NAMES, "f.ged").ok());
  struct Case {
    const char* text;
    std::vector<std::string> lines;
  } cases[] = {
      {"smith", {"@I3@  Anna SMITH  1830-?  1 person\n", "@I1@  Anna MILLER (married SMITH)  1801-1870  1 person\n"}},
      {"nan", {"@I1@  Anna MILLER (aka Nan SMITH)  1801-1870  1 person\n"}},
      {"miller", {"@I1@  Anna MILLER  1801-1870  1 person\n"}},
      // The box shows a romanised name: it matches as the box's, the name
      // as written in its own letters as another.
      {"petrov", {"@I2@  Ivan PETROV  1 person\n"}},
      {"\xD0\xB8\xD0\xB2\xD0\xB0\xD0\xBD",
       {"@I2@  Ivan PETROV (\xD0\x98\xD0\xB2\xD0\xB0\xD0\xBD \xD0\x9F\xD0\x95\xD0\xA2\xD0\xA0\xD0\x9E\xD0\x92)  1 person\n"}},
      {"ioann", {"@I2@  Ivan PETROV (religious Brat Ioann)  1 person\n"}},
      {"maria", {"@I4@  Mary JONES (religious name Maria)  1 person\n"}},
      // A variant of a later NAME has its NAME's type.
      {"yamada", {"@I5@  Hanako SATO (married YAMADA)  1 person\n"}},
      {"elizabeth grey", {"@I6@  Kit RAY (Elizabeth GREY)  1 person\n"}},
      // Of two later names as good, a NAME is shown before a variant.
      {"doe", {"@I7@  Tom EK (birth Thomas DOE)  1 person\n"}},
  };
  for (const Case& c : cases) EXPECT_EQ(file.find(c.text, {}), c.lines) << c.text;
}

// A name after the first resolves the person as the first does; when
// several have it, or it is nearly theirs, the list says which name it is.
TEST(Resolve, ByAnyNameOfAPerson) {
  File file;
  ASSERT_TRUE(file.parse(MANY_NAMES, "f.ged").ok());
  const ResolveCase cases[] = {
      {"Nan Smith", 0, ""},
      {"Hanako Yamada", 4, ""},
      {"Anna Smith", -1,
       "2 people in f.ged have the name \"Anna Smith\"; name one by its xref:\n"
       "@I3@  Anna SMITH  1830-?  1 person\n"
       "@I1@  Anna MILLER (married SMITH)  1801-1870  1 person\n"},
      {"Nan Smyth", -1,
       "nobody in f.ged has the xref or the name \"Nan Smyth\"\n"
       "The closest names; name one by its xref, or see more with --find:\n"
       "@I1@  Anna MILLER (aka Nan SMITH)  1801-1870  1 person\n"
       "@I3@  Anna SMITH  1830-?  1 person\n"},
  };
  expect_resolves(file, cases);
}

// An xref is taken with one at sign as with two or none; the xref of a
// family is no person, and the message lists its people to name one of.
TEST(Resolve, AnXrefWithOneAtSignAndAFamilysXref) {
  File file;
  ASSERT_TRUE(file.parse(gedcom_of({"I1^Ann /Lee/^1801", "I2^Bo /Lee/^1799", "I3^Cy /Lee/^1830"},
                                   {"F1^I2^I1^I3", "F2^^^"}),
                         "f.ged")
                  .ok());
  const ResolveCase cases[] = {
      {"@I3", 2, ""},
      {"I3@", 2, ""},
      {"F1", -1,
       "@F1@ is a family in f.ged, not a person; name one of its people by their xref:\n"
       "@I2@  Bo LEE  1799-?  3 people\n"
       "@I1@  Ann LEE  1801-?  3 people\n"
       "@I3@  Cy LEE  1830-?  1 person\n"},
      {"@F2@", -1, "@F2@ is a family in f.ged, not a person, and names nobody\n"},
  };
  expect_resolves(file, cases);
}

// Thousands of people of one name: the message lists ten and counts the
// rest, so that its work grows with what it says, not with the file.
TEST(Resolve, ManyPeopleOfOneNameListTenAndCountTheRest) {
  std::vector<std::string> people;
  for (int i = 0; i < 5000; ++i) people.push_back("P" + std::to_string(i) + "^Anna /Miller/");
  File file;
  ASSERT_TRUE(file.parse(gedcom_of(people, {}), "crowd.ged").ok());
  int p = -1;
  Result r = file.resolve("anna miller", &p);
  EXPECT_EQ(r.exit_code, EXIT_USAGE);
  EXPECT_EQ(r.message.substr(0, r.message.find('\n') + 1),
            "5000 people in crowd.ged have the name \"anna miller\"; name one by its xref:\n");
  EXPECT_EQ(std::count(r.message.begin(), r.message.end(), '\n'), 12);
  EXPECT_NE(r.message.find("@P9@  Anna MILLER  1 person\nand 4990 more\n"), std::string::npos) << r.message;
}

}  // namespace
}  // namespace kin::gedcom

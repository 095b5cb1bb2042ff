#include "compose/text_line.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace kin {
namespace {

std::string blanks(int n) { return std::string(static_cast<size_t>(n), ' '); }

// All 28 bytes of a line, so that blanks, a code-0 terminator inside the
// line and the final NUL are all compared.
std::string all_positions(const TextLine& line) {
  return std::string(line.c, sizeof line.c);
}

std::string as_laid(const std::string& text27) { return text27 + std::string(1, '\0'); }

Person person(const char* surname, const char* given, const char* events) {
  Person p;
  std::strncpy(p.surname, surname, SURNAME_SIZE - 1);
  std::strncpy(p.given_names, given, GIVEN_NAMES_SIZE - 1);
  std::strncpy(p.events, events, EVENTS_SIZE - 1);
  return p;
}

struct NameCase {
  const char* what;
  const char* surname;
  const char* given;
  std::string line;  // the 27 positions
};

TEST(NameLine, FitsAndCentresNames) {
  const NameCase cases[] = {
      {"short names centred, extra blank right", "Roe", "Jane ", blanks(9) + "Jane Roe" + blanks(10)},
      {"long given names cut to the room", "Roe", "Mary Ellen Josephine Louise ", "Mary Ellen Josephine Lo Roe"},
      {"both empty", "", "", blanks(27)},
      {"given names exactly room long", "Roe", "Abcdefghij Klmnopqrstuv", "Abcdefghij Klmnopqrstuv Roe"},
      {"given names one short of room", "Roe", "Abcdefghij Klmnopqrstu", " Abcdefghij KlmnopqrstuRoe "},
      {"no blank inserted between the parts", "Roe", "Jane", blanks(10) + "JaneRoe" + blanks(10)},
      {"empty surname: 26 given characters and a blank", "", "Abcdefghijklmnopqrstuvwxyz0123",
       "Abcdefghijklmnopqrstuvwxyz "},
      {"longest surname leaves room 12", "Abcdefghijklmn", "Jonathan Ezekiel ", "Jonathan Eze Abcdefghijklmn"},
  };
  for (const NameCase& c : cases) {
    SCOPED_TRACE(c.what);
    TextLine line;
    std::memset(line.c, 'x', sizeof line.c);  // nothing of an earlier line may show
    make_name_line(person(c.surname, c.given, ""), line);
    EXPECT_EQ(all_positions(line), as_laid(c.line));
  }
}

struct DateCase {
  const char* what;
  const char* events;
  std::string line;     // the 27 positions
  const char* kept;     // the events text the record keeps
};

// The cut after reading, then the line built from what it left.
TEST(DateLine, JoinsBirthAndDeathOfTheCutText) {
  const DateCase cases[] = {
      {"both dates", "b. 1 Jan 1900; d. 2 Feb 1950.", blanks(2) + "1 Jan 1900 - 2 Feb 1950" + blanks(2),
       "b. 1 Jan 1900; d. 2 Feb 1950"},
      {"birth only", "b. 1900.", blanks(3) + "1900 - " + blanks(13) + blanks(4), "b. 1900"},
      {"death only", "d. 1950.", blanks(3) + blanks(13) + " - 1950" + blanks(4), "d. 1950"},
      {"cut to 27", "b. 12 January 1900; d. 23 February 1950.", "12 January 1900 - 23 Februa",
       "b. 12 January 1900; d. 23 February 1950"},
      {"empty events untouched", "", blanks(27), ""},
      {"no final full stop: the death date is lost", "b. 1900; d. 1950", blanks(3) + "1900 - " + blanks(17),
       "b. 1900; d"},
      {"a lone full stop gives the lone hyphen", ".", blanks(13) + " - " + blanks(11), ""},
      {"no marker at all", "Christened 1900.", blanks(13) + " - " + blanks(11), "Christened 1900"},
      {"death part keeps later events", "b. 1900; d. 1950; bur. 1951.", blanks(2) + "1900 - 1950; bur. 1951" + blanks(3),
       "b. 1900; d. 1950; bur. 1951"},
      {"26 characters: laid as they are, code 0 last", "b. 1 May 1900; d. 13 April 1950.",
       "1 May 1900 - 13 April 1950" + std::string(1, '\0'), "b. 1 May 1900; d. 13 April 1950"},
      {"markers found inside words", "Jacob. 1900; Ted. 1950.", blanks(8) + "1900 - 1950" + blanks(8),
       "Jacob. 1900; Ted. 1950"},
  };
  for (const DateCase& c : cases) {
    SCOPED_TRACE(c.what);
    static PersonTable t;
    clear_person_table(t);
    t.person[0] = person("Roe", "Jane ", c.events);
    cut_event_texts(t);
    const Person& p = t.person[0];
    EXPECT_STREQ(p.events, c.kept);
    EXPECT_EQ(p.events[EVENTS_SIZE - 1], '\0');
    TextLine line;
    std::memset(line.c, 'x', sizeof line.c);
    make_date_line(p, line);
    EXPECT_EQ(all_positions(line), as_laid(c.line));
  }
}

// The cut is made once, for every record, and touches nothing but the
// events; the line is then the same however often it is built.
TEST(DateLine, CutOnceForEveryRecordThenTheSameLineEachTime) {
  static PersonTable t;
  clear_person_table(t);
  t.person[0] = person("Roe", "Jane ", "b. 1900; d. 1950.");
  t.person[MAX_PEOPLE - 1] = person("Poe", "Jo. ", "b. 1901.");
  t.last_person = 0;
  cut_event_texts(t);
  EXPECT_STREQ(t.person[0].events, "b. 1900; d. 1950");
  EXPECT_STREQ(t.person[MAX_PEOPLE - 1].events, "b. 1901");
  EXPECT_STREQ(t.person[0].surname, "Roe");
  EXPECT_STREQ(t.person[MAX_PEOPLE - 1].given_names, "Jo. ");
  for (int build = 0; build < 2; ++build) {
    TextLine line;
    make_date_line(t.person[0], line);
    EXPECT_EQ(all_positions(line), as_laid(blanks(8) + "1900 - 1950" + blanks(8)));
  }
}

TEST(FoldChar, AccentedLettersBecomeTheirBaseLetter) {
  const std::pair<int, char> accents[] = {
      {0x80, 'C'}, {0x81, 'u'}, {0x82, 'e'}, {0x83, 'a'}, {0x84, 'a'}, {0x85, 'a'}, {0x86, 'a'},
      {0x87, 'c'}, {0x88, 'e'}, {0x89, 'e'}, {0x8A, 'e'}, {0x8B, 'i'}, {0x8C, 'i'}, {0x8D, 'i'},
      {0x8E, 'A'}, {0x8F, 'A'}, {0x90, 'E'}, {0x93, 'o'}, {0x94, 'o'}, {0x95, 'o'}, {0x96, 'u'},
      {0x97, 'u'}, {0x98, 'y'}, {0x99, 'O'}, {0x9A, 'U'}, {0xA0, 'a'}, {0xA1, 'i'}, {0xA2, 'o'},
      {0xA3, 'u'}, {0xA4, 'n'}, {0xA5, 'N'}, {0xE1, 's'},
  };
  bool folds_to_letter[256] = {};
  for (auto [byte, base] : accents) {
    EXPECT_EQ(fold_char(static_cast<unsigned char>(byte)), base) << std::hex << byte;
    folds_to_letter[byte] = true;
  }
  for (int byte = 0; byte < 256; ++byte) {
    char folded = fold_char(static_cast<unsigned char>(byte));
    if (byte < 128) {
      EXPECT_EQ(folded, static_cast<char>(byte)) << byte;  // control codes included
    } else if (!folds_to_letter[byte]) {
      EXPECT_EQ(folded, ' ') << std::hex << byte;
    }
  }
}

}  // namespace
}  // namespace kin

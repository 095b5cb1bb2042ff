/*
 * Checks the name line, the date line and the tile mapping of text bytes against results written
 * out by hand. The line tests go through a table of cases: each builds a record with person(),
 * fills the output with junk, runs the composition and compares every byte of the line. The date
 * cases also check the events text left in the record, because the cut changes the table itself
 * and the line is built from what remains. The tile test goes through all 256 byte values, then
 * checks the letter table against UTF-8 text.
 */
#include "compose/text_line.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "compose/tiles.h"

namespace kin {
namespace {

std::string blanks(int n) { return std::string(static_cast<size_t>(n), ' '); }

// All 28 bytes of a line, so that blanks, a code-0 terminator inside the
// line and the final NUL are all compared.
std::string all_positions(const TextLine& line) {
  // The explicit length keeps NULs inside the line; building from the pointer alone would stop at
  // the first one.
  return std::string(line.c, sizeof line.c);
}

// Appends the NUL as a counted character, since a "\0" literal would append nothing.
std::string as_laid(const std::string& text27) { return text27 + std::string(1, '\0'); }

Person person(const char* surname, const char* given, const char* events) {
  // Each strncpy stops one short of its field and pads with NULs, so the last byte keeps the value
  // Person starts with.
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
  // "Roe" leaves room for 27 - 1 - 3 = 23 given characters. Exactly 23 take the cutting branch,
  // which adds a blank and fills the line; 22 take the other branch, which adds none, and the 25
  // characters are centred with one blank on each side.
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
  // A std::string because an expected line may hold code 0 in position 26, where a C string would
  // end.
  std::string line;     // the 27 positions
  const char* kept;     // the events text the record keeps
};

// The cut after reading, then the line built from what it left.
TEST(DateLine, JoinsBirthAndDeathOfTheCutText) {
  // With one date missing, "1900", " - " and 13 filler blanks make 20 characters, so 3 blanks go
  // left and 4 right. Fillers on both sides make 29, cut to 27, which puts the hyphen after 14
  // blanks.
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
    // Static, so it keeps the previous case's record until it is cleared.
    static PersonTable t;
    clear_person_table(t);
    t.person[0] = person("Roe", "Jane ", c.events);
    // Must precede make_date_line: it sets has_events from the uncut text, which is why a lone "."
    // still gives the hyphen and an empty text does not.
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
  // The cut runs over the whole array and ignores last_person, so the record at the far end is cut
  // too.
  t.last_person = 0;
  // Not repeatable: a second cut would find the full stop of "d." and leave "b. 1900; d".
  cut_event_texts(t);
  EXPECT_STREQ(t.person[0].events, "b. 1900; d. 1950");
  EXPECT_STREQ(t.person[MAX_PEOPLE - 1].events, "b. 1901");
  EXPECT_STREQ(t.person[0].surname, "Roe");
  // The full stop in this name would be lost if the cut reached beyond the events.
  EXPECT_STREQ(t.person[MAX_PEOPLE - 1].given_names, "Jo. ");
  for (int build = 0; build < 2; ++build) {
    TextLine line;
    make_date_line(t.person[0], line);
    EXPECT_EQ(all_positions(line), as_laid(blanks(8) + "1900 - 1950" + blanks(8)));
  }
}

// The letters of code page 437 in byte order, 0x80..0x9A, 0xA0..0xA5, 0xE1.
constexpr const char* LETTERS_UTF8 = "\u00C7\u00FC\u00E9\u00E2\u00E4\u00E0\u00E5\u00E7\u00EA\u00EB\u00E8\u00EF\u00EE"
                                     "\u00EC\u00C4\u00C5\u00C9\u00E6\u00C6\u00F4\u00F6\u00F2\u00FB\u00F9\u00FF"
                                     "\u00D6\u00DC\u00E1\u00ED\u00F3\u00FA\u00F1\u00D1\u00DF";

TEST(TileOfTextByte, LettersKeepTheirCodesTheHyphenByteIsAHyphenOtherHighBytesBlank) {
  std::vector<int> letters;
  for (int b = 0x80; b <= 0x9A; ++b) letters.push_back(b);
  for (int b = 0xA0; b <= 0xA5; ++b) letters.push_back(b);
  letters.push_back(0xE1);
  for (int byte = 0; byte < 256; ++byte) {
    const bool is = std::find(letters.begin(), letters.end(), byte) != letters.end();
    // The condition groups as (byte < 128 || is), so 0xC4 reaches the hyphen test only because it
    // is not a letter.
    const int want = byte < 128 || is ? byte : byte == 0xC4 ? '-' : ' ';
    EXPECT_EQ(tile_of_text_byte(static_cast<unsigned char>(byte)), want) << std::hex << byte;
    EXPECT_EQ(is_letter(byte), is) << std::hex << byte;
  }
  // Each letter's entry names it and its character, in byte order.
  ASSERT_EQ(letters.size(), static_cast<size_t>(LETTER_COUNT));
  // Unsigned bytes keep the shifts below free of sign extension; every letter here takes two bytes
  // in UTF-8, hence the step of 2.
  const unsigned char* p = reinterpret_cast<const unsigned char*>(LETTERS_UTF8);
  for (size_t k = 0; k < letters.size(); ++k, p += 2) {
    const Letter& l = letter(letters[k]);
    EXPECT_EQ(l.code, letters[k]);
    // Joins 5 bits of the lead byte and 6 of the next: C3 A9 gives (3 << 6) | 0x29 = 0xE9, the
    // entry for 0x82.
    EXPECT_EQ(l.code_point, ((p[0] & 0x1Fu) << 6) | (p[1] & 0x3Fu)) << std::hex << letters[k];
  }
}

}  // namespace
}  // namespace kin

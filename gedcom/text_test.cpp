#include "gedcom/text.h"

#include <gtest/gtest.h>
#include <unicode/normalizer2.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>

#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "gedcom/gedcom.h"
#include "testing/child_process.h"

namespace kin::gedcom {
namespace {

std::string slurp(const std::string& name) { return fakes::read_file(std::string(GEDCOM_TESTDATA) + "/" + name); }

// The PLAC texts of each record of a file, in the order they stand.
std::map<std::string, std::vector<std::string>> places(const std::string& bytes) {
  std::map<std::string, std::vector<std::string>> out;
  std::istringstream in(bytes);
  std::string line, record;
  while (std::getline(in, line)) {
    if (line.rfind("0 @", 0) == 0) record = line.substr(2, line.find('@', 3) - 1);
    else if (line.rfind("2 PLAC ", 0) == 0) out[record].push_back(line.substr(7));
  }
  return out;
}

// What stands in parentheses in a text: "slash l (L)" gives "L".
std::vector<std::string> in_parentheses(const std::string& s) {
  std::vector<std::string> out;
  for (size_t open = s.find('('); open != std::string::npos; open = s.find('(', open + 1)) {
    size_t close = s.find(')', open);
    if (close != std::string::npos) out.push_back(s.substr(open + 1, close - open - 1));
  }
  return out;
}

// The characters of a text, each a letter with its marks, composed.
std::vector<std::string> characters(const std::string& utf8) {
  UErrorCode status = U_ZERO_ERROR;
  const icu::Normalizer2* nfc = icu::Normalizer2::getNFCInstance(status);
  icu::UnicodeString s = nfc->normalize(icu::UnicodeString::fromUTF8(utf8), status);
  std::vector<std::string> out;
  for (int32_t i = 0; i < s.length();) {
    int32_t j = s.moveIndex32(i, 1);
    while (j < s.length() && u_getCombiningClass(s.char32At(j)) != 0) j = s.moveIndex32(j, 1);
    std::string c;
    icu::UnicodeString(s, i, j - i).toUTF8String(c);
    out.push_back(c);
    i = j;
  }
  return out;
}

// The ANSEL sample and its UTF-8 twin describe each character in other
// words, but hold the same characters: the special ones in parentheses,
// and every letter that has a precomposed form with each combining mark.
TEST(Ansel, DecodesAsItsUtf8Twin) {
  auto ansel = places(slurp("encoding/ansel-lf.ged"));
  auto utf8 = places(slurp("encoding/utf8-nobom-lf.ged"));
  for (int i = 0; i <= 3; ++i) {
    std::string record = "@CHILD" + std::to_string(i) + "@";
    ASSERT_EQ(ansel[record].size(), utf8[record].size()) << record;
    for (size_t k = 0; k < utf8[record].size(); ++k) {
      std::vector<std::string> want = in_parentheses(utf8[record][k]);
      std::vector<std::string> got = in_parentheses(to_utf8(ansel[record][k], Charset::ansel));
      EXPECT_EQ(got, want) << record << " place " << k;
    }
  }
  int compared = 0;
  for (int i = 4; i <= 32; ++i) {
    // The twin names 0xF6 "0332 LINE BELOW", as we read it, but writes its
    // letters with the precomposed forms of 0331 (macron below).
    if (i == 26) continue;
    std::string record = "@CHILD" + std::to_string(i) + "@";
    std::string decoded;  // capitals in one place, small letters in the other
    for (const std::string& place : ansel[record]) decoded += to_utf8(place, Charset::ansel);
    for (const std::string& place : utf8[record]) {
      for (const std::string& c : characters(place)) {
        if (c == "," || c.size() < 2) continue;
        EXPECT_NE(decoded.find(c), std::string::npos) << record << " lacks " << c << " in " << decoded;
        ++compared;
      }
    }
  }
  EXPECT_GT(compared, 250);
}

// The first NUL character of a file, as a stream reader asks after each
// read: a NUL byte in an 8-bit file, a code unit 0 in UTF-16, where the
// zero bytes beside ASCII letters are none.
TEST(FindNul, ANulByteOrAUtf16CodeUnitZero) {
  constexpr size_t NONE = std::string_view::npos;
  struct Case {
    const char* what;
    std::string bytes;
    size_t from;
    size_t nul;
  } cases[] = {
      {"8-bit", std::string("0 HEAD\n\0x", 9), 0, 7},
      {"8-bit, from past it", std::string("0 HEAD\n\0x", 9), 8, NONE},
      {"8-bit, none", "0 HEAD\n", 0, NONE},
      {"too few bytes to tell", std::string("0\0", 2), 0, NONE},
      {"the first bytes told late", std::string("\0\0\0\0", 4), 2, 0},
      {"UTF-16 LE, none", std::string("0\0 \0H\0", 6), 0, NONE},
      {"UTF-16 LE", std::string("0\0 \0\0\0H\0", 8), 1, 4},
      {"UTF-16 LE with its mark", std::string("\xFF\xFE" "0\0\0\0", 6), 0, 4},
      {"UTF-16 BE, two zero bytes across two characters", std::string("\0" "0A\0\0B", 6), 0, NONE},
  };
  for (const Case& c : cases) EXPECT_EQ(find_nul(c.bytes, c.from), c.nul) << c.what;
}

TEST(Charset, TrustsAMarkThenValidUtf8ThenTheDeclaration) {
  size_t mark = 0;
  EXPECT_EQ(detect_bom("\xEF\xBB\xBF" "0 HEAD", &mark), Bom::utf8);
  EXPECT_EQ(mark, 3u);
  EXPECT_EQ(detect_bom(std::string("\xFF\xFE" "0\0", 4), &mark), Bom::utf16le);
  EXPECT_EQ(detect_bom(std::string("\xFE\xFF\0" "0", 4), &mark), Bom::utf16be);
  EXPECT_EQ(detect_bom(std::string("0\0 \0", 4), &mark), Bom::utf16le);
  EXPECT_EQ(mark, 0u);
  EXPECT_EQ(detect_bom("0 HEAD", &mark), Bom::none);

  struct Case {
    const char* bytes;
    const char* declared;
    Charset want;
  } cases[] = {
      {"M\xC3\xBCller", "ANSEL", Charset::utf8},   // valid UTF-8 wins over a wrong CHAR
      {"M\xC3\xBCller", "ANSI", Charset::utf8},
      {"M\xFCller", "UTF-8", Charset::cp1252},     // not UTF-8 whatever it says
      {"M\xE8uller", "ANSEL", Charset::ansel},
      {"M\x81ller", "IBMPC", Charset::cp437},
      {"M\x81ller", "IBM DOS", Charset::cp437},
      {"M\xFCller", "IBM WINDOWS", Charset::cp1252},
      {"M\xFCller", "ASCII", Charset::cp1252},
      {"Miller", "ANSEL", Charset::utf8},          // ASCII reads the same in all
  };
  for (const Case& c : cases) EXPECT_EQ(choose_charset(c.bytes, c.declared), c.want) << c.bytes << " " << c.declared;
  EXPECT_EQ(to_utf8("M\xE8uller", Charset::ansel), "M\xC3\xBCller");       // mark before its letter
  EXPECT_EQ(to_utf8("M\xFCller", Charset::cp1252), "M\xC3\xBCller");
  EXPECT_EQ(to_utf8("M\x81ller", Charset::cp437), "M\xC3\xBCller");
  EXPECT_EQ(to_utf8("\x80", Charset::cp1252), "\xE2\x82\xAC");              // the euro sign
  EXPECT_EQ(utf16_to_utf8(std::string("A\0\xFC\0=\xD8\x00\xDE", 8), false), "A\xC3\xBC\xF0\x9F\x98\x80");
  EXPECT_EQ(utf16_to_utf8(std::string("\0A\xD8\x3D", 4), true), "A\xEF\xBF\xBD");  // cut surrogate
}

TEST(ReportText, WritesCodePage437WithBaseLettersAndTransliteration) {
  struct Case {
    const char* utf8;
    bool upper;
    const char* want;
  } cases[] = {
      {"M\xC3\xBCller", false, "M\x81ller"},             // the code page's own letter
      {"M\xC3\xBCller", true, "M\x9ALLER"},
      {"Fran\xC3\xA7ois", false, "Fran\x87ois"},
      {"Gro\xC3\x9F", false, "Gro\xE1"},
      {"Gro\xC3\x9F", true, "GROSS"},                     // no capital sharp s
      {"\xC5\x81ukasz", false, "Lukasz"},                // other Latin letters: base letter
      {"S\xC3\xB8ren", false, "Soren"},
      {"Erd\xC5\x91s", false, "Erdos"},
      {"\xC3\x86thelred", false, "AEthelred"},           // the chart has no AE: spelled out
      {"\xD0\x98\xD0\xB2\xD0\xB0\xD0\xBD\xD0\xBE\xD0\xB2", true, "IVANOV"},  // Cyrillic
      {"\xCE\x95\xCE\xBB\xCE\xAD\xCE\xBD\xCE\xB7", false, "Elene"},        // Greek
      {"a\xE2\x99\xA5" "b", false, "a?b"},                // a symbol
      {"a\tb\x01" "c", false, "a b c"},                   // controls are blanks
      {"e\xCC\x81", false, "\x82"},                       // decomposed e acute composed
  };
  for (const Case& c : cases) EXPECT_EQ(to_report_text(c.utf8, c.upper), c.want) << c.utf8;
}

TEST(Match, IgnoresCaseAccentsAndBlanks) {
  EXPECT_EQ(fold_for_match("  Hans   Peter M\xC3\xBCLLER "), "hans peter muller");
  EXPECT_EQ(fold_for_match("S\xC3\xB8ren \xC5\x81" "ada"), "soren lada");
  EXPECT_EQ(fold_for_match("Gro\xC3\x9F"), "gross");
  EXPECT_EQ(fold_for_match("\xD0\x98\xD0\x92\xD0\x90\xD0\x9D"), fold_for_match("\xD0\xB8\xD0\xB2\xD0\xB0\xD0\xBD"));
}

}  // namespace
}  // namespace kin::gedcom

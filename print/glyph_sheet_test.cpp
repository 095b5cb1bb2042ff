// The drawn-font checker, with the cells of both builds: how a drawn place
// becomes a dot, and every way a sheet can be malformed.
#include "print/glyph_sheet.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "print/ibm8/glyph_art.h"
#include "print/lq24/glyph_art.h"

namespace kin::glyphs {
namespace {

// A sheet in test storage.
struct Drawn {
  std::string codes;
  std::vector<std::string> rows;
};

// Fourteen blank rows of width places per character, with the dots given
// as {row, place}.
Drawn sheet_of(int width, const std::string& codes, std::vector<std::pair<int, int>> dots = {}) {
  // A width of 10 and "AB" give ten places, a space and ten places: 21, the count * (width + 1) -
  // 1 that draw_sheet demands.
  std::string row;
  for (size_t k = 0; k < codes.size(); ++k) row += (k ? " " : "") + std::string(width, '.');
  Drawn d{codes, std::vector<std::string>(SHEET_ROWS, row)};
  // A place counts from the start of the row, separators included, so dot row r of character k is
  // at k * (width + 1) + r; row i is dot column 13 - i.
  for (auto [i, place] : dots) d.rows[i][place] = '#';
  return d;
}

// The sheet points into the strings of d, so d must outlive it and stay unchanged while the sheet
// is in use.
Sheet view(const Drawn& d) {
  Sheet sheet{d.codes.c_str(), {}};
  // Rows that d lacks keep the null pointer from the initializer, which draw_sheet rejects; the
  // 13-row case relies on this.
  for (size_t i = 0; i < d.rows.size() && i < SHEET_ROWS; ++i) sheet.row[i] = d.rows[i].c_str();
  return sheet;
}

struct Dot {
  int code, c, r;
  bool operator==(const Dot&) const = default;
};

// The dots the sheet plots; false when it is rejected.
bool draws(const Drawn& d, const FontRules& rules, std::vector<Dot>* dots = nullptr) {
  // A fresh table for each call, so a character counts as drawn twice only within this one sheet.
  bool drawn[GLYPH_COUNT] = {};
  std::vector<Dot> plotted;
  try {
    // Called at run time, the checker's throw is an ordinary exception carrying a string literal,
    // hence the const char* handler.
    draw_sheet(view(d), rules, drawn, [&](int code, int c, int r) { plotted.push_back({code, c, r}); });
  } catch (const char*) {
    return false;
  }
  // Handed over only on success: a sheet rejected halfway leaves the caller's dots as they were.
  if (dots) *dots = plotted;
  return true;
}

struct Font {
  const char* name;
  FontRules rules;
};
const Font FONTS[] = {{"8-pin", ibm8::FONT_RULES}, {"24-pin", lq24::FONT_RULES}};

TEST(GlyphSheet, TurnsUprightRowsIntoDotColumns) {
  for (const Font& f : FONTS) {
    SCOPED_TRACE(f.name);
    const int w = f.rules.width;
    // Top left of "g" is c13 r0, its last row c0; the second character's
    // places start after the separating space.
    std::vector<Dot> dots;
    ASSERT_TRUE(draws(sheet_of(w, "g*", {{0, 0}, {13, 6}, {4, w + 1 + 5}}), f.rules, &dots));
    // The order is part of the check: rows are plotted from the top, so the '*' dot in row 4 (c9)
    // comes between the two dots of 'g' (c13 and c0).
    EXPECT_EQ(dots, (std::vector<Dot>{{'g', 13, 0}, {'*', 9, 5}, {'g', 0, 6}}));
  }
}

TEST(GlyphSheet, RejectsMalformedSheets) {
  for (const Font& f : FONTS) {
    SCOPED_TRACE(f.name);
    const int w = f.rules.width;
    Drawn short_row = sheet_of(w, "AB");
    short_row.rows[3].pop_back();
    Drawn long_row = sheet_of(w, "A");
    long_row.rows[3] += '.';
    Drawn bad_char = sheet_of(w, "A");
    bad_char.rows[2][1] = 'x';
    Drawn no_space = sheet_of(w, "AB");
    // The row keeps its proper length, so it passes the length check and only the test of the
    // separator can refuse it.
    no_space.rows[5][w] = '.';
    Drawn few_rows = sheet_of(w, "A");
    few_rows.rows.pop_back();
    // Row 12 is dot column c1, just below the baseline, and place w - 1 is the last dot row of the
    // cell, which 'A' may not use in either font.
    const std::pair<const char*, Drawn> cases[] = {
        {"row shorter than the characters", short_row},
        {"row longer than the characters", long_row},
        {"other character than # and .", bad_char},
        {"characters not separated", no_space},
        {"13 rows", few_rows},
        {"no characters", sheet_of(w, "")},
        {"the space is not drawn", sheet_of(w, " ")},
        {"a byte of 128..255 that is no letter", sheet_of(w, "\x9B")},
        {"the hyphen byte is no glyph of its own", sheet_of(w, "\xC4")},
        {"dot in the spacing of A", sheet_of(w, "A", {{3, w - 1}})},
        {"dot below the baseline of a", sheet_of(w, "a", {{12, 2}})},
        {"character twice in a sheet", sheet_of(w, "AA")},
    };
    for (const auto& [what, sheet] : cases) EXPECT_FALSE(draws(sheet, f.rules)) << what;
    // The dot of 'g' is in c0; that of 'a' is in c2, the lowest column open to a character that
    // may not descend.
    EXPECT_TRUE(draws(sheet_of(w, "ga", {{13, 0}, {11, w + 1}}), f.rules)) << "descender";
    EXPECT_TRUE(draws(sheet_of(w, "\x87\x98\x80", {{13, 0}, {13, w + 1}, {12, 2 * w + 2}}), f.rules))
        << "cedillas and y with diaeresis";
    EXPECT_FALSE(draws(sheet_of(w, "\x82", {{12, 0}}), f.rules)) << "dot below the baseline of e acute";
  }
}

TEST(GlyphSheet, EachFontKeepsItsOwnSpaceBetweenCharacters) {
  struct Case {
    const char* what;
    const FontRules& rules;
    char code;
    int place;  // the dot row drawn
    bool allowed;
  };
  const Case cases[] = {
      {"8-pin A up to r7", ibm8::FONT_RULES, 'A', 7, true},
      {"8-pin A not r8", ibm8::FONT_RULES, 'A', 8, false},
      {"8-pin > reaches r8", ibm8::FONT_RULES, '>', 8, true},
      {"8-pin > not r9", ibm8::FONT_RULES, '>', 9, false},
      {"8-pin m reaches r8", ibm8::FONT_RULES, 'm', 8, true},
      {"8-pin M not r8", ibm8::FONT_RULES, 'M', 8, false},
      {"8-pin n not r8", ibm8::FONT_RULES, 'n', 8, false},
      {"8-pin _ spans all rows", ibm8::FONT_RULES, '_', 9, true},
      {"24-pin A up to r6", lq24::FONT_RULES, 'A', 6, true},
      {"24-pin A not r7", lq24::FONT_RULES, 'A', 7, false},
      {"24-pin \\ reaches r7", lq24::FONT_RULES, '\\', 7, true},
      {"24-pin Q not r7: its tail stays off the next letter", lq24::FONT_RULES, 'Q', 7, false},
      {"24-pin * reaches r7", lq24::FONT_RULES, '*', 7, true},
      {"24-pin _ not r7", lq24::FONT_RULES, '_', 7, false},
  };
  for (const Case& k : cases) {
    // Row 5 is dot column c8, well above the baseline, so the outcome hangs on last_dot_row alone.
    EXPECT_EQ(draws(sheet_of(k.rules.width, std::string(1, k.code), {{5, k.place}}), k.rules), k.allowed)
        << k.what;
  }
}

TEST(GlyphSheet, TheFontMustDrawEachCharacterAndEachLetterOnce) {
  const int w = lq24::DOT_ROWS;
  std::string codes;
  for (int code = FIRST_CHARACTER; code <= LAST_ASCII; ++code) codes += static_cast<char>(code);
  std::string letters;
  for (const Letter& l : LETTERS) letters += static_cast<char>(l.code);
  std::vector<Drawn> all;
  // Codes 33 to 127 are 95 characters, so they fill sheets 0 to 11, the last with seven; the
  // letters take the other five of the 17.
  for (size_t i = 0; i < codes.size(); i += 8) all.push_back(sheet_of(w, codes.substr(i, 8)));
  for (size_t i = 0; i < letters.size(); i += 8) all.push_back(sheet_of(w, letters.substr(i, 8)));
  Sheet font[17];
  // Checked before the loop below, which would otherwise write past the end of font; the array has
  // a fixed size because draw_font deduces N from its type.
  ASSERT_EQ(all.size(), 17u);
  // The views point into the strings held by all, so it must not grow or change from here on.
  for (size_t i = 0; i < all.size(); ++i) font[i] = view(all[i]);
  auto plot = [](int, int, int) {};
  EXPECT_NO_THROW(draw_font(font, lq24::FONT_RULES, plot));

  Drawn again = all[3];
  // Sheet 3 starts at code 33 + 24 = 57, '9', which is now missing; 'A' (65) is also the first
  // code of sheet 4, where the second drawing is caught. The number of codes stays the same, so
  // the rows still fit.
  again.codes[0] = 'A';  // drawn again in a later sheet, and one code missing
  font[3] = view(again);
  EXPECT_ANY_THROW(draw_font(font, lq24::FONT_RULES, plot));
  // Puts the full font back, so that the cases below fail only for the sheets they leave out.
  font[3] = view(all[3]);

  Sheet without_letters[12];
  for (int i = 0; i < 12; ++i) without_letters[i] = font[i];
  EXPECT_ANY_THROW(draw_font(without_letters, lq24::FONT_RULES, plot)) << "letters left undrawn";
  Sheet without_ascii[16];
  // Leaves out sheet 2, codes 49 to 56 ('1' to '8'), while keeping all the letters; no sheet is
  // malformed, so only the final count over 33 to 127 can throw.
  for (int i = 0; i < 16; ++i) without_ascii[i] = font[i < 2 ? i : i + 1];
  EXPECT_ANY_THROW(draw_font(without_ascii, lq24::FONT_RULES, plot)) << "codes left undrawn";
}

}  // namespace
}  // namespace kin::glyphs

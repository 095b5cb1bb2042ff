#include "print/ibm8/glyph_set.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "print/ibm8/glyph_art.h"

namespace kin::ibm8 {
namespace {

// A glyph as a set of (dot column c, dot row r), in printer orientation.
using Dots = std::set<std::pair<int, int>>;

bool has_dot(const GlyphSet& set, int code, int c, int r) {
  return (set.entry[code][r % PASSES][c] & dot_bit(r)) != 0;
}

Dots dots_of(int code) {
  Dots dots;
  for (int c = 0; c < GLYPH_COLUMNS; ++c) {
    for (int r = 0; r < DOT_ROWS; ++r) {
      if (has_dot(glyph_set(), code, c, r)) dots.insert({c, r});
    }
  }
  return dots;
}

// "c at r_from to r_to" and "r at c_from to c_to", as the tile table says.
Dots c_at(int c, int r_from, int r_to) {
  Dots d;
  for (int r = r_from; r <= r_to; ++r) d.insert({c, r});
  return d;
}
Dots r_at(int r, int c_from, int c_to) {
  Dots d;
  for (int c = c_from; c <= c_to; ++c) d.insert({c, r});
  return d;
}
Dots r_dots(int r, std::vector<int> cs) {
  Dots d;
  for (int c : cs) d.insert({c, r});
  return d;
}
Dots operator+(Dots a, const Dots& b) {
  a.insert(b.begin(), b.end());
  return a;
}

// How many dots lie in one glyph and not in the other.
size_t dots_apart(int a, int b) {
  const Dots da = dots_of(a), db = dots_of(b);
  size_t n = 0;
  for (const auto& d : da) n += db.count(d) == 0;
  for (const auto& d : db) n += da.count(d) == 0;
  return n;
}

Dots dot_screen() {
  Dots d;
  for (int c : {1, 3, 5, 7, 9, 11, 13}) {
    for (int r : {0, 2, 4, 6, 8}) d.insert({c, r});
  }
  return d;
}

Dots hatch() {
  return r_dots(0, {0, 5, 13}) + r_dots(1, {4, 12}) + r_dots(2, {3, 11}) + r_dots(3, {2, 10}) +
         r_dots(4, {1, 9}) + r_dots(5, {0, 8}) + r_dots(6, {1, 7}) + r_dots(7, {2, 6}) +
         r_dots(8, {3, 5}) + r_dots(9, {0, 4, 13});
}

TEST(GlyphSet, LineTilesHaveExactlyTheTabledDots) {
  const std::vector<std::pair<int, Dots>> table = {
      {0, {}},
      {1, c_at(13, 0, 9)},
      {2, r_at(5, 0, 13)},
      {3, r_at(5, 0, 13) + c_at(13, 5, 9)},
      {4, c_at(13, 0, 5) + r_at(5, 0, 13)},
      {5, r_at(5, 0, 13) + c_at(0, 5, 9)},
      {6, c_at(0, 0, 5) + r_at(5, 0, 13)},
      {7, c_at(0, 0, 9)},
      {8, c_at(0, 0, 9) + r_at(5, 0, 13)},
      {9, c_at(0, 5, 9)},
      {10, c_at(0, 0, 5)},
      {11, c_at(0, 0, 0)},
      {12, c_at(0, 0, 5)},
      {13, c_at(6, 0, 9) + r_at(5, 0, 13)},
      {14, c_at(7, 0, 9) + r_at(5, 0, 13)},
      {15, dot_screen()},
      {16, hatch()},
      {17, {}},
      {18, {}},
      {19, {}},
      {20, {}},
  };
  for (const auto& [code, dots] : table) EXPECT_EQ(dots_of(code), dots) << "tile " << code;
}

TEST(GlyphSet, TeeBytesMatchTheWorkedExample) {
  const auto& tee = glyph_set().entry[TILE_TEE];
  const uint16_t first[PASSES] = {0x0F, 0x0E, 0x0E};
  const uint16_t rest[PASSES] = {0x00, 0x00, 0x04};
  for (int pass = 0; pass < PASSES; ++pass) {
    EXPECT_EQ(tee[pass][0], first[pass]) << "pass " << pass;
    for (int c = 1; c < GLYPH_COLUMNS; ++c) EXPECT_EQ(tee[pass][c], rest[pass]) << "pass " << pass << " c" << c;
  }
}

TEST(GlyphSet, CodesBetweenTilesAndLettersAreBlank) {
  for (int code = 17; code <= 32; ++code) EXPECT_TRUE(dots_of(code).empty()) << "code " << code;
}

// One line per dot row r0..r9, dot columns c0..c13 from left to right.
Dots from_picture(const std::vector<std::string>& rows) {
  Dots d;
  for (int r = 0; r < static_cast<int>(rows.size()); ++r) {
    for (int c = 0; c < static_cast<int>(rows[r].size()); ++c) {
      if (rows[r][c] == '#') d.insert({c, r});
    }
  }
  return d;
}

TEST(GlyphSet, CapitalAAndDigitOneAreAsPictured) {
  const std::vector<std::string> a = {
      "..#########...", "..##########..", "......##...##.", "......##....##", "......##....##",
      "......##...##.", "..##########..", "..#########...", "..............", "..............",
  };
  const std::vector<std::string> one = {
      "..............", "..##.......#..", "..##.......##.", "..############", "..############",
      "..############", "..##..........", "..##..........", "..............", "..............",
  };
  EXPECT_EQ(dots_of('A'), from_picture(a));
  EXPECT_EQ(dots_of('1'), from_picture(one));
}

TEST(GlyphSet, EveryEntryStaysInsideItsCell) {
  for (int code = 0; code < GLYPH_COUNT; ++code) {
    for (int pass = 0; pass < PASSES; ++pass) {
      for (int c = 0; c < GLYPH_COLUMNS; ++c) {
        const uint16_t e = glyph_set().entry[code][pass][c];
        // The high byte is never sent; pins 1..4 never fire.
        EXPECT_EQ(e & 0xFFF0, 0) << "code " << code << " pass " << pass << " c" << c;
        // Pin 8 prints r9, which only pass 0 reaches.
        if (pass > 0) {
          EXPECT_EQ(e & 0x01, 0) << "code " << code << " pass " << pass << " c" << c;
        }
      }
    }
  }
}

// The lowest and highest dot columns a glyph uses, and its widest dot row.
struct Extent {
  int low_c = GLYPH_COLUMNS, high_c = -1, high_r = -1;
};

Extent extent_of(int code) {
  Extent e;
  for (const auto& [c, r] : dots_of(code)) {
    e.low_c = std::min(e.low_c, c);
    e.high_c = std::max(e.high_c, c);
    e.high_r = std::max(e.high_r, r);
  }
  return e;
}

TEST(GlyphSet, CharactersKeepTheFontMetrics) {
  for (int code = 33; code < GLYPH_COUNT; ++code) {
    if (!glyphs::in_font(code)) continue;
    EXPECT_FALSE(dots_of(code).empty()) << "code " << code;
    const Extent e = extent_of(code);
    const int widest = code == '_' ? 9 : code == '>' || code == 'm' ? 8 : 7;
    EXPECT_LE(e.high_r, widest) << static_cast<char>(code);
  }
  struct Case {
    const char* chars;
    int low_c, high_c;
  };
  const Case cases[] = {
      {"ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789", 2, 13},  // capitals and digits
      {"acemnorsuvwxz", 2, 9},                           // x-height
      {"bdhkl", 2, 13},                                  // ascenders
      {"gpqy", 0, 9},                                    // descenders
  };
  for (const Case& k : cases) {
    for (const char* p = k.chars; *p; ++p) {
      const Extent e = extent_of(*p);
      EXPECT_EQ(e.low_c, k.low_c) << *p;
      EXPECT_EQ(e.high_c, k.high_c) << *p;
    }
  }
  EXPECT_EQ(extent_of('j').low_c, 0);
  // Nothing but descenders, the cedillas and the underscore goes below the
  // baseline.
  for (int code = 33; code < GLYPH_COUNT; ++code) {
    if (!glyphs::in_font(code)) continue;
    const bool descends = std::string("gjpqy_\x80\x87\x98").find(static_cast<char>(code)) != std::string::npos;
    EXPECT_EQ(extent_of(code).low_c < 2, descends) << "code " << code;
  }
}

TEST(GlyphSet, UnderscoreFillsTheFootOfTheCellSoRunsJoin) {
  EXPECT_EQ(dots_of('_'), r_at(0, 0, 1) + r_at(1, 0, 1) + r_at(2, 0, 1) + r_at(3, 0, 1) + r_at(4, 0, 1) +
                              r_at(5, 0, 1) + r_at(6, 0, 1) + r_at(7, 0, 1) + r_at(8, 0, 1) + r_at(9, 0, 1));
}

TEST(GlyphSet, LookAlikeCharactersDiffer) {
  const std::pair<char, char> pairs[] = {{'0', 'O'}, {'0', 'o'}, {'1', 'l'}, {'1', 'I'}, {'l', 'I'},
                                         {'l', '|'}, {'I', '|'}, {'1', '|'}, {'.', ','}, {',', '\''},
                                         {'5', 'S'}, {'8', 'B'}, {'2', 'Z'}, {'6', 'b'}, {'9', 'g'},
                                         {'0', '8'}, {'M', 'H'}, {'W', 'U'}, {'m', 'n'}, {'M', 'N'},
                                         {'y', 'u'}, {'9', '5'}, {'y', 'v'}};
  // More than a stray dot apart, so that they stay apart on paper.
  for (const auto& [a, b] : pairs) EXPECT_GE(dots_apart(a, b), 4u) << a << " and " << b;
}

// e acute and e grave, a diaeresis and a ring, o diaeresis and o grave, and
// the other accents on one letter and on two.
TEST(GlyphSet, LookAlikeLettersDiffer) {
  const std::pair<int, int> pairs[] = {{0x82, 0x8A}, {0x84, 0x86}, {0x94, 0x95}, {0x83, 0x86}, {0x93, 0x94},
                                       {0x88, 0x89}, {0x85, 0xA0}, {0x97, 0xA3}, {0x8E, 0x8F}, {0x99, 0x9A},
                                       {0x8B, 0x8C}, {0x8D, 0xA1}, {0x91, 0x92}, {0xE1, 'B'}};
  for (const auto& [a, b] : pairs) EXPECT_GE(dots_apart(a, b), 4u) << std::hex << a << " and " << b;
}

TEST(GlyphSet, EachLetterHasAGlyphOfItsOwn) {
  for (const Letter& l : LETTERS) {
    EXPECT_GE(dots_apart(l.code, l.base), 2u) << std::hex << l.code << " and its base letter";
    for (int other = 33; other < GLYPH_COUNT; ++other) {
      if (other != l.code && glyphs::in_font(other)) {
        EXPECT_NE(dots_of(l.code), dots_of(other)) << std::hex << l.code << " and " << other;
      }
    }
  }
}

// A small letter is its base letter with an accent above the x-height
// (dot columns c10 and up; the i's accent takes the place of its dot) or a
// cedilla below the baseline.
TEST(GlyphSet, SmallLettersKeepTheirBodyUnderTheAccent) {
  auto part = [](const Dots& dots, int c_from, int c_to) {
    Dots d;
    for (const auto& dot : dots) if (dot.first >= c_from && dot.first <= c_to) d.insert(dot);
    return d;
  };
  for (const Letter& l : LETTERS) {
    if (l.base < 'a' || l.code == 0x91 || l.code == 0xE1) continue;  // capitals, ae, sharp s
    SCOPED_TRACE(testing::Message() << std::hex << l.code);
    const Dots letter = dots_of(l.code);
    const Dots base = dots_of(l.base);
    EXPECT_EQ(part(letter, 2, 9), part(base, 2, 9)) << "the body";
    if (l.code == 0x87) {
      EXPECT_EQ(part(letter, 10, 13), part(base, 10, 13));
      EXPECT_NE(part(letter, 0, 1), part(base, 0, 1)) << "the cedilla";
    } else {
      EXPECT_EQ(part(letter, 0, 1), part(base, 0, 1)) << "the descender";
      EXPECT_NE(part(letter, 10, 13), part(base, 10, 13)) << "the accent";
      EXPECT_TRUE(part(letter, 10, 10).empty()) << "a free dot column over the x-height";
    }
  }
}

}  // namespace
}  // namespace kin::ibm8

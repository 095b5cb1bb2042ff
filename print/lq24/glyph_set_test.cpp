// The 24-pin glyph set: the line tiles byte for byte, the font's orientation
// against two glyphs as printed and the cell geometry of every character.
#include "print/lq24/glyph_set.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "print/lq24/glyph_art.h"

namespace kin::lq24 {
namespace {

bool dot(int code, int c, int r) { return (glyph_set().entry[code][c] & dot_bit(r)) != 0; }

// A glyph as printed: one text row per dot row r0..r7, dot columns c0..c13
// from left to right.
std::vector<std::string> printed(int code) {
  std::vector<std::string> rows;
  for (int r = 0; r < DOT_ROWS; ++r) {
    std::string row;
    for (int c = 0; c < GLYPH_COLUMNS; ++c) row += dot(code, c, r) ? '#' : '.';
    rows.push_back(row);
  }
  return rows;
}

int dot_count(int code) {
  int n = 0;
  for (int c = 0; c < GLYPH_COLUMNS; ++c)
    for (int r = 0; r < DOT_ROWS; ++r) n += dot(code, c, r);
  return n;
}

std::string name_of(int code) { return "code " + std::to_string(code) + " '" + std::string(1, char(code)) + "'"; }

TEST(LineTiles, MatchTheTileTableByteForByte) {
  struct Row {
    int code;
    uint8_t c0, c1, middle, c12, c13;  // middle: c2..c11
  };
  const Row table[] = {
      {0, 0x00, 0x00, 0x00, 0x00, 0x00},  {1, 0x00, 0x00, 0x00, 0xFF, 0xFF},  {2, 0x18, 0x18, 0x18, 0x18, 0x18},
      {3, 0x18, 0x18, 0x18, 0x1F, 0x1F},  {4, 0x18, 0x18, 0x18, 0xF8, 0xF8},  {5, 0x1F, 0x1F, 0x18, 0x18, 0x18},
      {6, 0xF8, 0xF8, 0x18, 0x18, 0x18},  {7, 0xFF, 0xFF, 0x00, 0x00, 0x00},  {8, 0xFF, 0xFF, 0x18, 0x18, 0x18},
      {9, 0x1F, 0x1F, 0x00, 0x00, 0x00},  {10, 0xF8, 0xF8, 0x00, 0x00, 0x00}, {11, 0xC0, 0xC0, 0x00, 0x00, 0x00},
  };
  std::vector<Row> rows(std::begin(table), std::end(table));
  for (int code = 12; code <= 32; ++code) rows.push_back({code, 0, 0, 0, 0, 0});  // blank in this set
  for (const Row& t : rows) {
    SCOPED_TRACE("tile " + std::to_string(t.code));
    const uint16_t* e = glyph_set().entry[t.code];
    EXPECT_EQ(e[0], t.c0);
    EXPECT_EQ(e[1], t.c1);
    for (int c = 2; c <= 11; ++c) EXPECT_EQ(e[c], t.middle) << "c" << c;
    EXPECT_EQ(e[12], t.c12);
    EXPECT_EQ(e[13], t.c13);
  }
}

TEST(Font, AAndOneAreAsPictured) {
  const std::vector<std::string> a = {
      "..#########...", "..###########.", ".....##....###", ".....##......#",
      ".....##....###", "..###########.", "..#########...", "..............",
  };
  const std::vector<std::string> one = {
      "..............", "..##......##..", "..##......###.", "..############",
      "..############", "..##..........", "..............", "..............",
  };
  EXPECT_EQ(printed('A'), a);
  EXPECT_EQ(printed('1'), one);
}

TEST(Font, EveryGlyphStaysInsideItsCell) {
  for (int code = 0; code < GLYPH_COUNT; ++code)
    for (int c = 0; c < GLYPH_COLUMNS; ++c) EXPECT_EQ(glyph_set().entry[code][c] & 0xFF00, 0) << code;

  for (int code = FIRST_CHARACTER; code < GLYPH_COUNT; ++code) {
    SCOPED_TRACE(name_of(code));
    EXPECT_GT(dot_count(code), 0);
    const bool wide = code == '*' || code == 'Q' || code == '\\';
    const bool descends = std::string("gjpqy_").find(char(code)) != std::string::npos;
    bool uses_r7 = false;
    for (int c = 0; c < GLYPH_COLUMNS; ++c) uses_r7 |= dot(code, c, 7);
    EXPECT_EQ(uses_r7, wide) << "dot row r7 is the space between characters";
    bool below = false;
    for (int r = 0; r < DOT_ROWS; ++r) below |= dot(code, 0, r) || dot(code, 1, r);
    EXPECT_EQ(below, descends) << "only descenders and '_' go below the baseline";
  }

  const std::vector<std::string> underscore = {
      "##............", "##............", "##............", "##............",
      "##............", "##............", "##............", "..............",
  };
  EXPECT_EQ(printed('_'), underscore);
}

// The highest and lowest dot column a glyph uses.
std::pair<int, int> span(int code) {
  int top = -1, bottom = GLYPH_COLUMNS;
  for (int c = 0; c < GLYPH_COLUMNS; ++c) {
    if (glyph_set().entry[code][c] == 0) continue;
    top = std::max(top, c);
    bottom = std::min(bottom, c);
  }
  return {top, bottom};
}

TEST(Font, LettersShareHeightsAndBaseline) {
  struct Group {
    std::string chars;
    int top, bottom;
  };
  const Group groups[] = {
      {"ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789", 13, 2},
      {"bdfhkl", 13, 2},
      {"acemnorsuvwxz", 9, 2},
      {"gpqy", 9, 0},
      {"ij", 12, 2},
  };
  for (const Group& g : groups) {
    for (char ch : g.chars) {
      SCOPED_TRACE(name_of(ch));
      auto [top, bottom] = span(ch);
      EXPECT_EQ(top, g.top);
      EXPECT_EQ(bottom, ch == 'j' ? 0 : g.bottom);
    }
  }
}

TEST(Font, LookAlikesDifferClearly) {
  // A handful of dots of difference is what tells them apart on paper.
  const char* pairs[] = {"0O", "1l", "1I", "lI", "l|", "I|", "OQ", "8B", "5S", ",.", ";:", "'`", "()"};
  for (const char* p : pairs) {
    int differ = 0;
    for (int c = 0; c < GLYPH_COLUMNS; ++c)
      for (int r = 0; r < DOT_ROWS; ++r) differ += dot(p[0], c, r) != dot(p[1], c, r);
    EXPECT_GE(differ, 4) << p;
  }
}

}  // namespace
}  // namespace kin::lq24

// The 24-pin glyph set: the line tiles on their tracks, the font's orientation
// against two glyphs as printed, the cell geometry of every character and
// the letters of code page 437 apart from their base letters and each other.
#include "print/lq24/glyph_set.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <utility>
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

std::string name_of(int code) {
  return "code " + std::to_string(code) + (code < 128 ? " '" + std::string(1, char(code)) + "'" : "");
}

// How many dots two glyphs differ by.
int dots_apart(int a, int b) {
  int differ = 0;
  for (int c = 0; c < GLYPH_COLUMNS; ++c)
    for (int r = 0; r < DOT_ROWS; ++r) differ += dot(a, c, r) != dot(b, c, r);
  return differ;
}

// The dot columns from c_from to c_to of a glyph, each as its byte.
std::vector<uint16_t> columns(int code, int c_from, int c_to) {
  return {glyph_set().entry[code] + c_from, glyph_set().entry[code] + c_to + 1};
}

// The sides of its cell a line tile's lines leave by: across the cell's
// first or last dot column on the horizontal track, or across its first or
// last dot row on a vertical track two dots wide. (The names' top is the
// last dot row: the chart is printed sideways.)
enum Side { LEFT = 1, RIGHT = 2, FIRST_ROW = 4, LAST_ROW = 8 };

bool column_is(int code, int c, const std::vector<int>& rows) {
  for (int r = 0; r < DOT_ROWS; ++r)
    if (dot(code, c, r) != (std::find(rows.begin(), rows.end(), r) != rows.end())) return false;
  return true;
}

// The columns a row is dotted in.
std::vector<int> dotted_columns(int code, int r) {
  std::vector<int> columns;
  for (int c = 0; c < GLYPH_COLUMNS; ++c)
    if (dot(code, c, r)) columns.push_back(c);
  return columns;
}

// Every dot of the glyph can be reached from every other through dots that
// are side by side or one above the other.
bool one_piece(int code) {
  std::vector<std::pair<int, int>> todo;
  std::vector<std::vector<bool>> seen(GLYPH_COLUMNS, std::vector<bool>(DOT_ROWS, false));
  for (int c = 0; c < GLYPH_COLUMNS && todo.empty(); ++c)
    for (int r = 0; r < DOT_ROWS && todo.empty(); ++r)
      if (dot(code, c, r)) todo.push_back({c, r});
  int reached = 0;
  while (!todo.empty()) {
    auto [c, r] = todo.back();
    todo.pop_back();
    if (c < 0 || c >= GLYPH_COLUMNS || r < 0 || r >= DOT_ROWS || seen[c][r] || !dot(code, c, r)) continue;
    seen[c][r] = true;
    ++reached;
    todo.insert(todo.end(), {{c - 1, r}, {c + 1, r}, {c, r - 1}, {c, r + 1}});
  }
  return reached == dot_count(code);
}

// What the line tiles must be for the lines of neighbouring cells to join:
// every dot on the horizontal track (the rows of the horizontal line) or on
// a vertical track two dots wide at either edge, each tile one piece, and
// each leaving its cell by the sides its name says, on the track itself.
TEST(LineTiles, RunOnTheTracksAndLeaveTheirCellWhereTheNeighboursJoin) {
  std::vector<int> track;  // the horizontal line's rows, in its middle column
  for (int r = 0; r < DOT_ROWS; ++r)
    if (dot(TILE_HLINE, GLYPH_COLUMNS / 2, r)) track.push_back(r);
  ASSERT_FALSE(track.empty());
  const std::vector<int> left_track = {0, 1};
  const std::vector<int> right_track = {GLYPH_COLUMNS - 2, GLYPH_COLUMNS - 1};

  struct Tile {
    int code;
    int sides;
    const std::vector<int>* vertical;  // the vertical track it uses, if any
  };
  const Tile tiles[] = {
      {TILE_VLINE_RIGHT, FIRST_ROW | LAST_ROW, &right_track},
      {TILE_HLINE, LEFT | RIGHT, nullptr},
      {TILE_CORNER_TOP_RIGHT, LEFT | LAST_ROW, &right_track},
      {TILE_CORNER_BOTTOM_RIGHT, LEFT | FIRST_ROW, &right_track},
      {TILE_CORNER_TOP_LEFT, RIGHT | LAST_ROW, &left_track},
      {TILE_CORNER_BOTTOM_LEFT, RIGHT | FIRST_ROW, &left_track},
      {TILE_VLINE_LEFT, FIRST_ROW | LAST_ROW, &left_track},
      {TILE_TEE, RIGHT | FIRST_ROW | LAST_ROW, &left_track},
      {TILE_VLINE_LEFT_LOWER, LAST_ROW, &left_track},
      {TILE_VLINE_LEFT_UPPER, FIRST_ROW, &left_track},
      {TILE_VLINE_LEFT_TIP, FIRST_ROW, &left_track},
  };
  for (const Tile& t : tiles) {
    SCOPED_TRACE("tile " + std::to_string(t.code));
    const int code = t.code;
    ASSERT_GT(dot_count(code), 0);
    for (int c = 0; c < GLYPH_COLUMNS; ++c) {
      const bool on_vertical = t.vertical != nullptr && std::find(t.vertical->begin(), t.vertical->end(), c) !=
                                                            t.vertical->end();
      for (int r = 0; r < DOT_ROWS; ++r) {
        const bool on_horizontal = std::find(track.begin(), track.end(), r) != track.end();
        if (dot(code, c, r)) {
          EXPECT_TRUE(on_vertical || on_horizontal) << "a dot off the tracks at c" << c << " r" << r;
        }
      }
    }
    EXPECT_TRUE(one_piece(code));
    // Where the tile leaves its cell, the line is whole: the neighbour's
    // line on the same track meets it dot for dot.
    int sides = 0;
    if (column_is(code, 0, track)) sides |= LEFT;
    if (column_is(code, GLYPH_COLUMNS - 1, track)) sides |= RIGHT;
    if (t.vertical != nullptr && dotted_columns(code, 0) == *t.vertical) sides |= FIRST_ROW;
    if (t.vertical != nullptr && dotted_columns(code, DOT_ROWS - 1) == *t.vertical) sides |= LAST_ROW;
    EXPECT_EQ(sides, t.sides);
    // Nothing else reaches an edge of the cell.
    if (!(sides & LEFT) && t.vertical != &left_track) {
      EXPECT_TRUE(column_is(code, 0, {}));
    }
    if (!(sides & RIGHT) && t.vertical != &right_track) {
      EXPECT_TRUE(column_is(code, GLYPH_COLUMNS - 1, {}));
    }
    if (!(sides & FIRST_ROW)) {
      EXPECT_TRUE(dotted_columns(code, 0).empty());
    }
    if (!(sides & LAST_ROW)) {
      EXPECT_TRUE(dotted_columns(code, DOT_ROWS - 1).empty());
    }
  }
  // The rest of the line tile codes print nothing in this set.
  for (int code = 0; code <= 32; ++code) {
    if (code != TILE_BLANK && code < TILE_GAP_VLINE) continue;
    EXPECT_EQ(dot_count(code), 0) << code;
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
    if (!glyphs::in_font(code)) continue;
    SCOPED_TRACE(name_of(code));
    EXPECT_GT(dot_count(code), 0);
    const bool wide = code == '*' || code == '\\';
    // The descenders, "_", the cedillas and y with diaeresis.
    const bool descends = (code < 128 && std::string("gjpqy_").find(char(code)) != std::string::npos) ||
                          code == 0x80 || code == 0x87 || code == 0x98;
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
  const char* pairs[] = {"0O", "1l", "1I", "lI", "l|", "I|", "OQ", "8B", "5S", ",.", ";:", "'`", "()",
                         "2Z", "6b", "9g", "08", "MN", "WU", "mn", "wu"};
  for (const char* p : pairs) EXPECT_GE(dots_apart(p[0], p[1]), 4) << p;
}

TEST(Letters, EachHasAGlyphOfItsOwn) {
  for (const Letter& l : LETTERS) {
    SCOPED_TRACE(name_of(l.code));
    EXPECT_GE(dots_apart(l.code, l.base), 2) << "its base letter";
    for (int other = FIRST_CHARACTER; other < GLYPH_COUNT; ++other) {
      if (other == l.code || !glyphs::in_font(other)) continue;
      EXPECT_GT(dots_apart(l.code, other), 0) << name_of(other);
    }
  }
}

TEST(Letters, LookAlikesDifferByMoreThanAStrayDot) {
  // e acute and grave, a diaeresis and ring, a diaeresis and acute, o
  // diaeresis and grave, and the other pairs a reader could take for each
  // other.
  const std::pair<int, int> pairs[] = {{0x82, 0x8A}, {0x84, 0x86}, {0x94, 0x95}, {0x83, 0x86}, {0x93, 0x94},
                                       {0x88, 0x89}, {0x85, 0xA0}, {0x97, 0xA3}, {0x8E, 0x8F}, {0x99, 0x9A},
                                       {0x8B, 0x8C}, {0x8D, 0xA1}, {0x95, 0xA2}, {0x81, 0x96}, {0x91, 0x92},
                                       {0x99, 0x94}, {0x9A, 0x81}, {0xE1, 'B'}, {0xE1, 'b'}, {0x84, 0xA0}};
  for (const auto& [a, b] : pairs) EXPECT_GE(dots_apart(a, b), 4) << name_of(a) << " and " << name_of(b);
}

// A small letter is its base letter with an accent above the x-height, one
// dot column free between them (the i's accent takes the place of its dot),
// or with a cedilla below the baseline.
TEST(Letters, SmallOnesKeepTheirBaseLettersBody) {
  for (const Letter& l : LETTERS) {
    if (l.base < 'a' || l.code == 0x91 || l.code == 0xE1) continue;  // capitals, ae, sharp s
    SCOPED_TRACE(name_of(l.code));
    EXPECT_EQ(columns(l.code, 2, 9), columns(l.base, 2, 9)) << "the body";
    if (l.code == 0x87) {
      EXPECT_EQ(columns(l.code, 10, 13), columns(l.base, 10, 13));
      EXPECT_NE(columns(l.code, 0, 1), columns(l.base, 0, 1)) << "the cedilla";
    } else {
      EXPECT_EQ(columns(l.code, 0, 1), columns(l.base, 0, 1)) << "the descender";
      EXPECT_NE(columns(l.code, 11, 13), columns(l.base, 11, 13)) << "the accent";
      EXPECT_EQ(glyph_set().entry[l.code][10], 0) << "a free dot column over the x-height";
    }
  }
}

// A capital with an accent stands on the baseline, its accent at the top of
// the cell over a free dot column, and its body stays taller than the small
// letters' (c9), so that O-diaeresis never reads as o-diaeresis. (The acute
// of E-acute rests on its top bar; A-ring's ring needs three columns, and
// under it the A's own shape tells it from a.)
TEST(Letters, AccentedCapitalsStayTallerThanSmallLetters) {
  for (int code : {0x8E, 0x99, 0x9A, 0xA5}) {
    SCOPED_TRACE(name_of(code));
    auto [top, bottom] = span(code);
    EXPECT_EQ(top, 13);
    EXPECT_EQ(bottom, 2);
    int free = 12;
    while (free > 9 && glyph_set().entry[code][free] != 0) --free;
    ASSERT_GT(free, 9) << "no free dot column under the accent";
    int body_top = free;
    while (body_top > 2 && glyph_set().entry[code][body_top] == 0) --body_top;
    EXPECT_GE(body_top, 10);
  }
  for (int code : {0x80, 0x8F, 0x90, 0x92}) EXPECT_EQ(span(code).first, 13) << name_of(code) << " is full height";
}

}  // namespace
}  // namespace kin::lq24

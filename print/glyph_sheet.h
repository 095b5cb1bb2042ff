// Drawn fonts, turned into glyph bytes at compile time; one format and one
// checker for the glyph sets of both builds.
//
// A font is drawn in sheets of characters standing side by side, as the
// reader of the turned chart sees them. A sheet names its characters in
// order and has 14 rows, from the top of the characters (dot column c13)
// down to their foot (c0). In a row each character takes one place per dot
// row of the cell, from its left side (r0) to its right side, '#' for a dot
// and '.' for none, and one space separates it from the next character.
//
// The checker holds every drawing to the font's metrics: codes 33..127 and
// the letters of code page 437 (is_letter), each drawn exactly once; nothing
// below the baseline (c0, c1) but the descenders, the cedillas and "_"; nothing in the dot rows kept as the space between
// characters, except where the font's rules allow it. A malformed sheet
// throws; since the glyph sets are constexpr tables, that stops the build.
#pragma once

#include "compose/tiles.h"

namespace kin::glyphs {

constexpr int SHEET_ROWS = 14;       // one drawn row per dot column c13..c0
constexpr int FIRST_CHARACTER = 33;  // codes 33..127 and the letters are the font
constexpr int LAST_ASCII = 127;

constexpr bool in_font(int code) {
  return (code >= FIRST_CHARACTER && code <= LAST_ASCII) || is_letter(code);
}

struct Sheet {
  const char* codes;            // the characters drawn, left to right
  const char* row[SHEET_ROWS];  // row[0] is dot column c13
};

// What differs between the two fonts' cells.
struct FontRules {
  int width;                    // places per character: the cell's dot rows
  int (*last_dot_row)(int code);  // the last dot row the character may use
};

// Characters whose strokes may go below the baseline (dot columns c0, c1):
// the descenders, the cedillas (0x80, 0x87), y with diaeresis (0x98), "_".
constexpr bool may_descend(int code) {
  return code == 'g' || code == 'j' || code == 'p' || code == 'q' || code == 'y' || code == '_' ||
         code == 0x80 || code == 0x87 || code == 0x98;
}

constexpr int text_length(const char* s) {
  int n = 0;
  while (s[n] != '\0') ++n;
  return n;
}

// Draws one sheet: plot(code, c, r) for every dot; drawn[] marks the codes
// drawn so far, across sheets.
template <typename Plot>
constexpr void draw_sheet(const Sheet& sheet, const FontRules& rules, bool (&drawn)[GLYPH_COUNT],
                          Plot plot) {
  if (sheet.codes == nullptr) throw "sheet: no characters named";
  const int count = text_length(sheet.codes);
  if (count == 0) throw "sheet: no characters named";
  const int width = count * (rules.width + 1) - 1;
  for (int k = 0; k < count; ++k) {
    const int code = static_cast<unsigned char>(sheet.codes[k]);
    if (!in_font(code)) throw "sheet: character outside 33..127 and the letters";
    if (drawn[code]) throw "sheet: character drawn twice";
    drawn[code] = true;
  }
  for (int i = 0; i < SHEET_ROWS; ++i) {
    const char* row = sheet.row[i];
    if (row == nullptr) throw "sheet: fewer than 14 rows";
    if (text_length(row) != width) throw "sheet: row does not fit the characters named";
    const int c = SHEET_ROWS - 1 - i;
    for (int k = 0; k < count; ++k) {
      const int code = static_cast<unsigned char>(sheet.codes[k]);
      const char* place = row + k * (rules.width + 1);
      for (int r = 0; r < rules.width; ++r) {
        if (place[r] == '.') continue;
        if (place[r] != '#') throw "sheet: only '#' and '.' may be drawn";
        if (r > rules.last_dot_row(code)) throw "sheet: dot in the space between characters";
        if (c < 2 && !may_descend(code)) throw "sheet: dot below the baseline";
        plot(code, c, r);
      }
      if (k + 1 < count && place[rules.width] != ' ') throw "sheet: characters not separated by a space";
    }
  }
}

// Draws the whole font: every code 33..127 and every letter exactly once.
template <int N, typename Plot>
constexpr void draw_font(const Sheet (&font)[N], const FontRules& rules, Plot plot) {
  bool drawn[GLYPH_COUNT] = {};
  for (const Sheet& sheet : font) draw_sheet(sheet, rules, drawn, plot);
  for (int code = FIRST_CHARACTER; code <= LAST_ASCII; ++code) {
    if (!drawn[code]) throw "font: a character of 33..127 is not drawn";
  }
  for (const Letter& l : LETTERS) {
    if (!drawn[l.code]) throw "font: a letter is not drawn";
  }
}

}  // namespace kin::glyphs

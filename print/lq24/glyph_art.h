// Turning drawn glyphs into the 24-pin glyph bytes, at compile time.
//
// The font is drawn in sheets of up to eight characters standing side by
// side, as the reader of the turned chart sees them. A sheet names its
// characters in order and has 14 rows, from the top of the characters (dot
// column c13) down to their foot (c0). In a row each character takes 8
// places, from its left side (dot row r0) to its right side (r7), '#' for a
// dot and '.' for none, and one space separates it from the next character.
//
// Building the glyph set from a malformed sheet throws; since the set is a
// constexpr table, that stops the build.
#pragma once

#include <cstdint>

#include "print/lq24/glyph_set.h"

namespace kin::lq24 {

constexpr int SHEET_ROWS = GLYPH_COLUMNS;  // one drawn row per dot column
constexpr int DRAWN_WIDTH = DOT_ROWS;      // one drawn place per dot row
constexpr int FIRST_CHARACTER = 33;        // codes 33..127 are the font

struct Sheet {
  const char* codes;             // the characters drawn, left to right
  const char* row[SHEET_ROWS];   // row[0] is dot column c13
};

// The byte of a dot column: bit 7 is dot row r0, bit 0 is r7.
constexpr uint16_t dot_bit(int r) { return static_cast<uint16_t>(0x80u >> r); }

// Characters whose strokes may go below the baseline (dot columns c0, c1).
constexpr bool may_descend(int code) {
  return code == 'g' || code == 'j' || code == 'p' || code == 'q' || code == 'y' || code == '_';
}

// Dot row r7 is the space between characters, except for the few that
// need a symmetric or trailing stroke.
constexpr bool may_use_last_row(int code) { return code == '*' || code == 'Q' || code == '\\'; }

constexpr int text_length(const char* s) {
  int n = 0;
  while (s[n] != '\0') ++n;
  return n;
}

constexpr void draw_sheet(GlyphSet& set, const Sheet& sheet, bool (&drawn)[GLYPH_COUNT]) {
  if (sheet.codes == nullptr) throw "sheet: no characters named";
  const int count = text_length(sheet.codes);
  if (count == 0) throw "sheet: no characters named";
  const int width = count * (DRAWN_WIDTH + 1) - 1;
  for (int k = 0; k < count; ++k) {
    const int code = static_cast<unsigned char>(sheet.codes[k]);
    if (code < FIRST_CHARACTER || code >= GLYPH_COUNT) throw "sheet: character outside 33..127";
    if (drawn[code]) throw "sheet: character drawn twice";
    drawn[code] = true;
  }
  for (int i = 0; i < SHEET_ROWS; ++i) {
    const char* row = sheet.row[i];
    if (row == nullptr) throw "sheet: fewer than 14 rows";
    if (text_length(row) != width) throw "sheet: row does not fit the characters named";
    const int c = GLYPH_COLUMNS - 1 - i;
    for (int k = 0; k < count; ++k) {
      const int code = static_cast<unsigned char>(sheet.codes[k]);
      const char* place = row + k * (DRAWN_WIDTH + 1);
      for (int r = 0; r < DRAWN_WIDTH; ++r) {
        if (place[r] == '.') continue;
        if (place[r] != '#') throw "sheet: only '#' and '.' may be drawn";
        if (r == DRAWN_WIDTH - 1 && !may_use_last_row(code)) throw "sheet: dot in the space between characters";
        if (c < 2 && !may_descend(code)) throw "sheet: dot below the baseline";
        set.entry[code][c] |= dot_bit(r);
      }
      if (k + 1 < count && place[DRAWN_WIDTH] != ' ') throw "sheet: characters not separated by a space";
    }
  }
}

// Draws the whole font into set: every code 33..127 exactly once.
template <int N>
constexpr void draw_font(GlyphSet& set, const Sheet (&font)[N]) {
  bool drawn[GLYPH_COUNT] = {};
  for (const Sheet& sheet : font) draw_sheet(set, sheet, drawn);
  for (int code = FIRST_CHARACTER; code < GLYPH_COUNT; ++code) {
    if (!drawn[code]) throw "font: a character of 33..127 is not drawn";
  }
}

}  // namespace kin::lq24

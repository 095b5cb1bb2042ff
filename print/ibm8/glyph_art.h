// Turning drawn glyphs into graphics bytes, at compile time.
//
// A glyph is drawn as the reader of the turned chart sees it: 14 rows from
// the top of the character (dot column c13) down to its foot (c0), each row
// 10 characters from its left side (dot row r0) to the right (r9), '#' for a
// dot and '.' for none. Building the glyph set from a malformed drawing
// throws; since the set is a constexpr table, that stops the build.
#pragma once

#include <cstdint>

#include "print/ibm8/glyph_set.h"

namespace kin::ibm8 {

struct Drawing {
  char code;
  const char* row[GLYPH_COLUMNS];  // row[0] is dot column c13
};

// Dot row r is printed in pass r mod 3 by pin 5 + r div 3: bit 08, 04, 02
// or 01 of that pass's byte.
constexpr uint16_t dot_bit(int r) { return static_cast<uint16_t>(1u << (3 - r / PASSES)); }

constexpr void set_dot(GlyphSet& set, int code, int c, int r) {
  set.entry[code][r % PASSES][c] |= dot_bit(r);
}

// Characters whose strokes may go below the baseline (dot columns c0, c1).
constexpr bool may_descend(char code) {
  return code == 'g' || code == 'j' || code == 'p' || code == 'q' || code == 'y' || code == '_';
}

// The dot rows a character may use: r0..r7, one more for '>', all ten for
// '_' (so that runs of it join); the rest is the space between characters.
constexpr int last_dot_row(char code) {
  if (code == '_') return DOT_ROWS - 1;
  if (code == '>') return 8;
  return 7;
}

constexpr void draw_glyph(GlyphSet& set, const Drawing& d) {
  const int code = static_cast<unsigned char>(d.code);
  if (code < 33 || code >= GLYPH_COUNT) throw "drawing: code outside 33..127";
  for (int i = 0; i < GLYPH_COLUMNS; ++i) {
    const char* row = d.row[i];
    if (row == nullptr) throw "drawing: fewer than 14 rows";
    const int c = GLYPH_COLUMNS - 1 - i;
    for (int r = 0; r < DOT_ROWS; ++r) {
      if (row[r] == '\0') throw "drawing: row shorter than 10 characters";
      if (row[r] == '.') continue;
      if (row[r] != '#') throw "drawing: only '#' and '.' may be used";
      if (r > last_dot_row(d.code)) throw "drawing: dot in the space between characters";
      if (c < 2 && !may_descend(d.code)) throw "drawing: dot below the baseline";
      set_dot(set, code, c, r);
    }
    if (row[DOT_ROWS] != '\0') throw "drawing: row longer than 10 characters";
  }
}

// Draws every glyph of the font into set; each code 33..127 must be drawn
// exactly once.
template <int N>
constexpr void draw_font(GlyphSet& set, const Drawing (&font)[N]) {
  bool drawn[GLYPH_COUNT] = {};
  for (const Drawing& d : font) {
    draw_glyph(set, d);
    const int code = static_cast<unsigned char>(d.code);
    if (drawn[code]) throw "drawing: code drawn twice";
    drawn[code] = true;
  }
  for (int code = 33; code < GLYPH_COUNT; ++code) {
    if (!drawn[code]) throw "drawing: a code of 33..127 is not drawn";
  }
}

}  // namespace kin::ibm8

// The 8-pin font's cell for the drawn sheets of print/glyph_sheet.h: ten
// places per character, one per dot row r0..r9, and the dot rows each
// character may use.
#pragma once

#include <cstdint>

#include "print/glyph_sheet.h"
#include "print/ibm8/glyph_set.h"

namespace kin::ibm8 {

using glyphs::Sheet;

// Dot row r is printed in pass r mod 3 by pin 5 + r div 3: bit 08, 04, 02
// or 01 of that pass's byte.
constexpr uint16_t dot_bit(int r) { return static_cast<uint16_t>(1u << (3 - r / PASSES)); }

constexpr void set_dot(GlyphSet& set, int code, int c, int r) {
  set.entry[code][r % PASSES][c] |= dot_bit(r);
}

// The dot rows a character may use: r0..r7, one more for '>' and for m
// (whose three strokes need the room to stay apart on paper), all ten
// for '_' (so that runs of it join); the rest is the space between
// characters.
constexpr int last_dot_row(int code) {
  if (code == '_') return DOT_ROWS - 1;
  if (code == '>' || code == 'm') return 8;
  return 7;
}

constexpr glyphs::FontRules FONT_RULES{DOT_ROWS, last_dot_row};

// Draws every character of the font into set (codes 33..127 and the
// letters, each once).
template <int N>
constexpr void draw_font(GlyphSet& set, const Sheet (&font)[N]) {
  glyphs::draw_font(font, FONT_RULES, [&set](int code, int c, int r) { set_dot(set, code, c, r); });
}

}  // namespace kin::ibm8

// The 24-pin font's cell for the drawn sheets of print/glyph_sheet.h: eight
// places per character, one per dot row r0..r7, and the dot rows each
// character may use.
#pragma once

#include <cstdint>

#include "print/glyph_sheet.h"
#include "print/lq24/glyph_set.h"

namespace kin::lq24 {

using glyphs::FIRST_CHARACTER;
using glyphs::Sheet;

// The byte of a dot column: bit 7 is dot row r0, bit 0 is r7.
constexpr uint16_t dot_bit(int r) { return static_cast<uint16_t>(0x80u >> r); }

// Dot row r7 is the space between characters, except for the two that
// need a symmetric or trailing stroke.
constexpr int last_dot_row(int code) { return code == '*' || code == '\\' ? 7 : 6; }

constexpr glyphs::FontRules FONT_RULES{DOT_ROWS, last_dot_row};

// Draws every character of the font into set: codes 33..127 and the
// letters of code page 437, each once.
template <int N>
constexpr void draw_font(GlyphSet& set, const Sheet (&font)[N]) {
  glyphs::draw_font(font, FONT_RULES, [&set](int code, int c, int r) { set.entry[code][c] |= dot_bit(r); });
}

}  // namespace kin::lq24

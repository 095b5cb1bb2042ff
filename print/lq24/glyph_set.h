// The 24-pin glyph set: 256 glyphs of 14 dot columns of 8 dots (codes
// 128..255 other than the letters blank).
#pragma once

#include <cstdint>

#include "compose/tiles.h"

namespace kin::lq24 {

constexpr int GLYPH_COLUMNS = 14;  // dot columns c0..c13
constexpr int DOT_ROWS = 8;        // dot rows r0..r7 (bit 7 is r0)

// entry[code][c]: the byte of dot column c (the high byte is always zero).
struct GlyphSet {
  uint16_t entry[GLYPH_COUNT][GLYPH_COLUMNS];
};

const GlyphSet& glyph_set();

}  // namespace kin::lq24

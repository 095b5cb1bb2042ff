// The 8-pin glyph set: 256 glyphs of 3 passes x 14 dot columns (codes
// 128..255 other than the letters blank).
#pragma once

#include <cstdint>

#include "compose/tiles.h"

namespace kin::ibm8 {

constexpr int PASSES = 3;
constexpr int GLYPH_COLUMNS = 14;  // dot columns c0..c13
constexpr int DOT_ROWS = 10;       // dot rows r0..r9

// entry[code][pass][c]: the graphics byte of dot column c in that pass (the
// high byte is always zero).
struct GlyphSet {
  uint16_t entry[GLYPH_COUNT][PASSES][GLYPH_COLUMNS];
};

const GlyphSet& glyph_set();

}  // namespace kin::ibm8

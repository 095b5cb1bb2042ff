#pragma once

#include <cstdint>

namespace kin {

// Tile codes: the value of one cell of the unit grid. Codes 0..31 are the
// line tiles and patterns, 32..127 the text characters themselves; a cell
// holds its code in 16 bits.
enum TileCode : int16_t {
  TILE_BLANK = 0,
  TILE_VLINE_RIGHT = 1,
  TILE_HLINE = 2,
  TILE_CORNER_TOP_RIGHT = 3,
  TILE_CORNER_BOTTOM_RIGHT = 4,
  TILE_CORNER_TOP_LEFT = 5,
  TILE_CORNER_BOTTOM_LEFT = 6,
  TILE_VLINE_LEFT = 7,
  TILE_TEE = 8,
  TILE_VLINE_LEFT_LOWER = 9,
  TILE_VLINE_LEFT_UPPER = 10,
  TILE_VLINE_LEFT_TIP = 11,
  TILE_GAP_VLINE = 12,
  TILE_CROSS_6 = 13,
  TILE_CROSS_7 = 14,
  TILE_DOT_GRID = 15,
  TILE_HATCH = 16,
  TILE_CLEAR = 20,
  TILE_SPACE = 32,
};

// The tile of a text character (0..127 after fold_char).
constexpr TileCode tile_of(char c) { return static_cast<TileCode>(static_cast<unsigned char>(c)); }

constexpr int GLYPH_COUNT = 128;  // tile codes 0..127 have a glyph

}  // namespace kin

// Tile codes: the value of one cell of the unit grid.
#pragma once

#include <cstdint>

namespace kin {

using TileCode = int16_t;

constexpr TileCode TILE_BLANK = 0;
constexpr TileCode TILE_VLINE_RIGHT = 1;
constexpr TileCode TILE_HLINE = 2;
constexpr TileCode TILE_CORNER_TOP_RIGHT = 3;
constexpr TileCode TILE_CORNER_BOTTOM_RIGHT = 4;
constexpr TileCode TILE_CORNER_TOP_LEFT = 5;
constexpr TileCode TILE_CORNER_BOTTOM_LEFT = 6;
constexpr TileCode TILE_VLINE_LEFT = 7;
constexpr TileCode TILE_TEE = 8;
constexpr TileCode TILE_VLINE_LEFT_LOWER = 9;
constexpr TileCode TILE_VLINE_LEFT_UPPER = 10;
constexpr TileCode TILE_VLINE_LEFT_TIP = 11;
constexpr TileCode TILE_GAP_VLINE = 12;
constexpr TileCode TILE_CROSS_6 = 13;
constexpr TileCode TILE_CROSS_7 = 14;
constexpr TileCode TILE_DOT_GRID = 15;
constexpr TileCode TILE_HATCH = 16;
constexpr TileCode TILE_CLEAR = 20;
constexpr TileCode TILE_SPACE = 32;

constexpr int GLYPH_COUNT = 128;  // tile codes 0..127 have a glyph

}  // namespace kin

#pragma once

#include <cstdint>

namespace kin {

// Tile codes: the value of one cell of the unit grid. Codes 0..31 are the
// line tiles and patterns, 32..127 the text characters themselves, and the
// letters of code page 437 (see is_letter) keep their report bytes; a cell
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

// The tile of a text character (a byte that tile_of_text_byte kept).
constexpr TileCode tile_of(char c) { return static_cast<TileCode>(static_cast<unsigned char>(c)); }

constexpr int GLYPH_COUNT = 256;  // tile codes 0..255 have a glyph (most of 128..255 blank)
constexpr int FIRST_LETTER = 0x80;
constexpr int LETTER_COUNT = 34;

// The report byte that writes a hyphen inside a name ("-" is a delimiter
// of the report): it prints with the glyph of "-".
constexpr unsigned char HYPHEN_BYTE = 0xC4;

// The letters of code page 437 that print as themselves: 0x80..0x9A,
// 0xA0..0xA5 and 0xE1 (sharp s).
constexpr bool is_letter(int code) {
  return (code >= 0x80 && code <= 0x9A) || (code >= 0xA0 && code <= 0xA5) || code == 0xE1;
}

// The codes composition lays into a cell: 0..127 and the letters.
constexpr bool is_cell_code(int code) { return (code >= 0 && code <= 127) || is_letter(code); }

// The Unicode character of each letter, in code order.
struct Letter {
  int16_t code;
  uint16_t code_point;
  char base;  // the letter without its marks (ss: s; ae: a)
};
constexpr Letter LETTERS[LETTER_COUNT] = {
    {0x80, 0xC7, 'C'}, {0x81, 0xFC, 'u'}, {0x82, 0xE9, 'e'}, {0x83, 0xE2, 'a'}, {0x84, 0xE4, 'a'},
    {0x85, 0xE0, 'a'}, {0x86, 0xE5, 'a'}, {0x87, 0xE7, 'c'}, {0x88, 0xEA, 'e'}, {0x89, 0xEB, 'e'},
    {0x8A, 0xE8, 'e'}, {0x8B, 0xEF, 'i'}, {0x8C, 0xEE, 'i'}, {0x8D, 0xEC, 'i'}, {0x8E, 0xC4, 'A'},
    {0x8F, 0xC5, 'A'}, {0x90, 0xC9, 'E'}, {0x91, 0xE6, 'a'}, {0x92, 0xC6, 'A'}, {0x93, 0xF4, 'o'},
    {0x94, 0xF6, 'o'}, {0x95, 0xF2, 'o'}, {0x96, 0xFB, 'u'}, {0x97, 0xF9, 'u'}, {0x98, 0xFF, 'y'},
    {0x99, 0xD6, 'O'}, {0x9A, 0xDC, 'U'}, {0xA0, 0xE1, 'a'}, {0xA1, 0xED, 'i'}, {0xA2, 0xF3, 'o'},
    {0xA3, 0xFA, 'u'}, {0xA4, 0xF1, 'n'}, {0xA5, 0xD1, 'N'}, {0xE1, 0xDF, 's'},
};

// The entry of LETTERS for a letter's code (is_letter(code) must hold).
constexpr const Letter& letter(int code) {
  int k = code == 0xE1 ? LETTER_COUNT - 1 : code >= 0xA0 ? 27 + code - 0xA0 : code - 0x80;
  return LETTERS[k];
}

// The cell code a byte of a text line is laid as: bytes 0..127 and the
// letters as they are, HYPHEN_BYTE as "-", every other byte a blank.
constexpr TileCode tile_of_text_byte(unsigned char c) {
  if (c < 128 || is_letter(c)) return static_cast<TileCode>(c);
  return c == HYPHEN_BYTE ? tile_of('-') : TILE_SPACE;
}

}  // namespace kin

// Printer streams for the tests, built the way the two printing programs
// frame them, from a tile grid and a glyph table.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace kin::preview::fakes {

constexpr int COLS = 68;       // cell columns
constexpr int ROWS = 39;       // cell rows of a unit
constexpr int CELL_DOTS = 14;  // dot columns of a cell

// One unit: a tile code per cell, and the gap row (one cell per column for
// the 8-pin family, three for the 24-pin family).
struct Unit {
  int cell[COLS][ROWS];
  int gap[COLS][3];
  Unit();
};

// glyph(code, pass, c) for the 8-pin family; glyph(code, 0, c) for the 24-pin.
using Glyphs = std::function<uint8_t(int code, int pass, int c)>;

// The line tiles 0..12 as the printing programs draw them; every other code blank.
uint8_t ibm8_line_tile(int code, int pass, int c);
uint8_t lq24_line_tile(int code, int pass, int c);

std::string ibm8_unit(const Unit& u, const Glyphs& g = ibm8_line_tile);
std::string lq24_unit(const Unit& u, const Glyphs& g = lq24_line_tile);

// A whole run: set-up, the units, and the finish bytes (or the cancel bytes).
std::string ibm8_chart(const std::vector<Unit>& units, bool cancelled = false,
                       const Glyphs& g = ibm8_line_tile);
std::string lq24_chart(const std::vector<Unit>& units, bool cancelled = false,
                       const Glyphs& g = lq24_line_tile);

// A box of generation g drawn as the composition draws it (outline and
// both stubs), and a sibling line down the whole unit in `column`,
// continued through the gap row (8-pin: gap tile 12; 24-pin: 7, 7, 11).
void draw_box(Unit& u, int g);
void draw_sibling_line(Unit& u, int column, bool ibm8);

}  // namespace kin::preview::fakes

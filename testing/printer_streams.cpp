/*
 * Builds the byte streams of both printer families from a grid of tile codes. A chart frames its
 * units with set-up and finish bytes, a unit emits graphics lines, and each line asks the glyph
 * function for its dots. Line feeds are counted in dot rows, so that neighbouring cells join
 * without a seam.
 */
#include "testing/printer_streams.h"

namespace kin::preview::fakes {

namespace {

// The dots of the 8-pin line tiles: rows r0..r9 of dot columns c0..c13.
bool ibm8_dot(int code, int r, int c) {
  const bool left = c == 0;
  const bool right = c == 13;
  const bool middle = r == 5;
  switch (code) {
    case 1: return right;
    case 2: return middle;
    case 3: return middle || (right && r >= 5);
    case 4: return middle || (right && r <= 5);
    case 5: return middle || (left && r >= 5);
    case 6: return middle || (left && r <= 5);
    case 7: return left;
    case 8: return left || middle;
    case 9: return left && r >= 5;
    case 10:
    case 12: return left && r <= 5;
    case 11: return left && r == 0;
    default: return false;
  }
}

void put_image(std::string& s, bool ibm8) {
  if (ibm8) {
    s += "\x1B" "L";
  } else {
    s += "\x1B*";
    s += static_cast<char>(33);
  }
  // Low byte first: 184 + 3 * 256 = 952 dot columns, which is 68 cells of 14. The count must equal
  // the image data that follows.
  s += static_cast<char>(184);
  s += static_cast<char>(3);
}

}  // namespace

Unit::Unit() {
  for (auto& col : cell)
    for (int& c : col) c = 32;
  for (auto& col : gap)
    for (int& c : col) c = 32;
}

// Pins are three dot rows apart, so a pass takes every third row: pass 0 has rows 0, 3, 6 and 9 in
// bits 3 to 0. The middle line in row 5 falls in pass 2 as 0x04.
uint8_t ibm8_line_tile(int code, int pass, int c) {
  uint8_t b = 0;
  for (int r = pass; r < 10; r += 3) {
    if (ibm8_dot(code, r, c)) b |= static_cast<uint8_t>(1 << (3 - r / 3));
  }
  return b;
}

// A cell is one byte high with its top dot in bit 7, so 0x1F runs from the middle line down and
// 0xF8 from the top to it. The unused pass number keeps the signature that Glyphs needs.
uint8_t lq24_line_tile(int code, int, int c) {
  const bool left = c <= 1;
  const bool right = c >= 12;
  switch (code) {
    case 1: return right ? 0xFF : 0x00;
    case 2: return 0x18;
    case 3: return right ? 0x1F : 0x18;
    case 4: return right ? 0xF8 : 0x18;
    case 5: return left ? 0x1F : 0x18;
    case 6: return left ? 0xF8 : 0x18;
    case 7: return left ? 0xFF : 0x00;
    case 8: return left ? 0xFF : 0x18;
    case 9: return left ? 0x1F : 0x00;
    case 10: return left ? 0xF8 : 0x00;
    case 11: return left ? 0xC0 : 0x00;
    default: return 0;
  }
}

std::string ibm8_unit(const Unit& u, const Glyphs& g) {
  std::string s;
  auto pass = [&](auto code_of, int p) {
    put_image(s, true);
    for (int col = 0; col < COLS; ++col)
      for (int c = 0; c < CELL_DOTS; ++c) s += static_cast<char>(g(code_of(col), p, c));
    s += '\n';
  };
  for (int row = 0; row < ROWS; ++row) {
    s += "\x1B" "3\x01";
    for (int p = 0; p < 3; ++p) pass([&](int col) { return u.cell[col][row]; }, p);
    // Three feeds of 1/216 inch and this one of 7 make the 10 dot rows of a cell.
    s += "\x1B" "3\x07\n";
  }
  s += "\x1B" "3\x01";
  // Six feeds of 1 advance the paper by the gap's 6 dot rows; the second set prints three rows
  // below the first.
  for (int twice = 0; twice < 2; ++twice)
    for (int p = 0; p < 3; ++p) pass([&](int col) { return u.gap[col][0]; }, p);
  return s;
}

std::string lq24_unit(const Unit& u, const Glyphs& g) {
  std::string s = "\x1B" "3\x18";
  auto line = [&](auto code_of) {
    put_image(s, false);
    for (int col = 0; col < COLS; ++col)
      for (int c = 0; c < CELL_DOTS; ++c)
        for (int sub = 0; sub < 3; ++sub) s += static_cast<char>(g(code_of(col, sub), 0, c));
    s += '\n';
  };
  for (int l = 0; l < 13; ++l) line([&](int col, int sub) { return u.cell[col][3 * l + sub]; });
  // The gap feeds 18 dots, not 24, so only its top 18 dots are clear of the next unit.
  s += "\x1B" "3\x12";
  line([&](int col, int sub) { return u.gap[col][sub]; });
  return s;
}

std::string ibm8_chart(const std::vector<Unit>& units, bool cancelled, const Glyphs& g) {
  std::string s = "\x1B" "3\x18";
  for (const Unit& u : units) s += ibm8_unit(u, g);
  s += cancelled ? "\x1B@\n" : "\x1B" "2\x0C";
  return s;
}

std::string lq24_chart(const std::vector<Unit>& units, bool cancelled, const Glyphs& g) {
  std::string s = "\x1B" "3\x18";
  for (const Unit& u : units) s += lq24_unit(u, g);
  s += cancelled ? "\x1B" "2\n" : "\x1B" "2\x0C";
  return s;
}

// Generations must be 0 to 6: box 0 spans columns 60 to 66 and box 6 spans 0 to 6. Without the
// check on the lower stub, generation 6 would write column -1.
void draw_box(Unit& u, int g) {
  const int b = 60 - 10 * g;
  u.cell[b][0] = 5;
  u.cell[b + 6][0] = 3;
  u.cell[b][32] = 6;
  u.cell[b + 6][32] = 4;
  for (int c = b + 1; c <= b + 5; ++c) u.cell[c][0] = u.cell[c][32] = 2;
  for (int r = 1; r <= 31; ++r) {
    u.cell[b][r] = 7;
    u.cell[b + 6][r] = 1;
  }
  if (g > 0) u.cell[b + 7][16] = 2;
  if (g < 6) u.cell[b - 1][16] = 2;
}

void draw_sibling_line(Unit& u, int column, bool ibm8) {
  for (int r = 0; r < ROWS; ++r) u.cell[column][r] = 7;
  if (ibm8) {
    u.gap[column][0] = 12;
  } else {
    // Two full cells and the top two dots of tile 11 make 8 + 8 + 2 = 18 dots, exactly the gap's
    // feed.
    u.gap[column][0] = 7;
    u.gap[column][1] = 7;
    u.gap[column][2] = 11;
  }
}

}  // namespace kin::preview::fakes

#include "preview/cells.h"

#include <algorithm>

#include "print/ibm8/glyph_set.h"
#include "print/lq24/glyph_set.h"

namespace kin::preview {

namespace {

// A character's glyph is the one to read back where blank glyphs share
// their dots with the space (and a letter's glyph only where no character
// of 32..126 has its dots); then the house (127), then the line tiles.
int preference(int code) {
  if ((code >= 32 && code < 127) || is_letter(code)) return 0;
  if (code == 127) return 1;
  return 2;
}

// `n` (at most 16) bits of one paper column from `row` down: bit k is row + k.
uint32_t column_bits(const Paper& paper, int32_t column, int64_t row, int n) {
  uint32_t bits = 0;
  int got = 0;
  while (got < n) {
    const int64_t r = row + got;
    const int64_t block = r / Paper::BLOCK_ROWS;
    const int in = static_cast<int>(r % Paper::BLOCK_ROWS);
    const int take = std::min(n - got, 64 - (in & 63));
    if (block < paper.block_count()) {
      if (const uint64_t* words = paper.column_words(block, column)) {
        const uint64_t w = words[in >> 6] >> (in & 63);
        bits |= static_cast<uint32_t>(w & ((uint64_t{1} << take) - 1)) << got;
      }
    }
    got += take;
  }
  return bits;
}

}  // namespace

CellRows cell_rows(PrinterFamily f) { return f == PrinterFamily::kLq24 ? CellRows{0, 8} : CellRows{12, 10}; }

uint32_t GlyphTable::hash(const CellDots& d) {
  uint32_t h = 2166136261u;
  for (uint16_t v : d) h = (h ^ v) * 16777619u;
  return h;
}

GlyphTable::GlyphTable(PrinterFamily f) {
  for (int code = 0; code < GLYPH_COUNT; ++code) {
    CellDots& g = glyphs_[static_cast<size_t>(code)];
    for (int c = 0; c < CELL_DOT_COLUMNS; ++c) {
      uint16_t bits = 0;
      if (f == PrinterFamily::kLq24) {
        const unsigned byte = kin::lq24::glyph_set().entry[code][c] & 0xFF;
        for (int r = 0; r < 8; ++r) bits |= static_cast<uint16_t>(((byte >> (7 - r)) & 1) << r);
      } else {
        // Dot row r is printed in pass r mod 3 by the bit 2^(3 - r div 3).
        for (int r = 0; r < 10; ++r) {
          const unsigned byte = kin::ibm8::glyph_set().entry[code][r % 3][c] & 0xFF;
          bits |= static_cast<uint16_t>(((byte >> (3 - r / 3)) & 1) << r);
        }
      }
      g[static_cast<size_t>(c)] = bits;
    }
  }
  for (int pass = 0; pass < 3; ++pass) {
    for (int code = 0; code < GLYPH_COUNT; ++code) {
      if (preference(code) != pass) continue;
      const CellDots& g = glyphs_[static_cast<size_t>(code)];
      uint32_t s = hash(g) % SLOTS;
      for (;;) {
        const int16_t held = slots_[s];
        if (held == 0) {
          slots_[s] = static_cast<int16_t>(code + 1);
          break;
        }
        if (glyphs_[static_cast<size_t>(held - 1)] == g) break;  // an earlier code has these dots
        s = (s + 1) % SLOTS;
      }
    }
  }
}

int GlyphTable::match(const CellDots& dots) const {
  uint32_t s = hash(dots) % SLOTS;
  for (;;) {
    const int16_t held = slots_[s];
    if (held == 0) return -1;
    if (glyphs_[static_cast<size_t>(held - 1)] == dots) return held - 1;
    s = (s + 1) % SLOTS;
  }
}

int GlyphTable::match_masked(const CellDots& dots, const CellDots& care) const {
  int best = -1;
  for (int code = 0; code < GLYPH_COUNT; ++code) {
    const CellDots& g = glyphs_[static_cast<size_t>(code)];
    bool same = true;
    for (int c = 0; c < CELL_DOT_COLUMNS && same; ++c) {
      same = ((g[static_cast<size_t>(c)] ^ dots[static_cast<size_t>(c)]) & care[static_cast<size_t>(c)]) == 0;
    }
    if (same && (best < 0 || preference(code) < preference(best))) best = code;
  }
  return best;
}

CellDots read_cell(const Paper& paper, PrinterFamily f, int64_t unit_top, int column, int row) {
  const CellRows cr = cell_rows(f);
  const int n = f == PrinterFamily::kLq24 ? 8 : 10;
  const int64_t top = unit_top + cr.first + int64_t{cr.pitch} * row;
  CellDots d{};
  const int32_t first = paper.margin() + column * CELL_DOT_COLUMNS;
  for (int c = 0; c < CELL_DOT_COLUMNS; ++c) {
    if (first + c >= paper.columns()) break;
    d[static_cast<size_t>(c)] = static_cast<uint16_t>(column_bits(paper, first + c, top, n));
  }
  return d;
}

}  // namespace kin::preview

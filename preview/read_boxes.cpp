#include "preview/cells.h"

#include <cstdio>
#include <cstring>

#include "compose/tiles.h"
#include "preview/image_log.h"
#include "preview/paper.h"
#include "preview/printout.h"

namespace kin::preview {

namespace {

// Appends the text of a cell: a character or a letter as itself (UTF-8),
// the house as "?"; the space and the blank glyphs are blanks, and a line
// tile in a text cell has no letter.
void append_text_of(int code, char* to, int* n) {
  if (code >= 33 && code < 127) {
    to[(*n)++] = static_cast<char>(code);
  } else if (is_letter(code)) {
    const unsigned cp = letter(code).code_point;  // U+00C4..U+00FF: two bytes
    to[(*n)++] = static_cast<char>(0xC0 | (cp >> 6));
    to[(*n)++] = static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    const bool blank = code == 0 || (code >= 17 && code <= 32) || (code >= 128 && code < GLYPH_COUNT);
    to[(*n)++] = blank ? ' ' : '?';
  }
}

}  // namespace

bool read_unit(const Printout& printout, const GlyphTable& table, int64_t u, UnitCodes* codes, OutputError* error) {
  const StreamStats& stats = printout.stats();
  const PrinterFamily f = stats.family;
  const PrinterGeometry& g = geometry(f);
  const CellRows cr = cell_rows(f);
  const int dot_rows = f == PrinterFamily::kLq24 ? 8 : 10;
  // Dot rows 0 to 2 of a unit's first cell row may hold the last dots of
  // the gap row above it (8-pin): there only the rest must match.
  CellDots overlapped{};
  for (uint16_t& c : overlapped) c = static_cast<uint16_t>(0xFFFF);
  overlapped[0] = static_cast<uint16_t>(0xFFFF & ~0x7u);
  const int64_t top = u * g.unit_rows;
  for (int col = 0; col < GRID_CELL_COLUMNS; ++col) {
    for (int row = 0; row < GRID_CELL_ROWS; ++row) {
      const CellDots dots = read_cell(printout.paper(), f, top, col, row);
      bool white = true;
      for (uint16_t v : dots) white = white && v == 0;
      int code = white ? 32 : table.match(dots);
      if (code < 0 && f == PrinterFamily::kIbm8 && row == 0 && u > 0) code = table.match_masked(dots, overlapped);
      if (code < 0) {
        const int64_t cell_top = top + cr.first + int64_t{cr.pitch} * row;
        error->kind = OutputError::kStream;
        // The band (8-pin) or line (24-pin) that prints the cell's first dot row.
        const int byte = f == PrinterFamily::kLq24 ? row % 3 : 0;
        const int64_t start = f == PrinterFamily::kLq24 ? cell_top - 8 * byte : cell_top - cr.first;
        error->offset =
            printout.log().offset_of(start, byte, cell_top, dot_rows, col * CELL_DOT_COLUMNS, printout.offset());
        std::snprintf(error->message, sizeof error->message,
                      "unit %lld, cell column %d, cell row %d: its dots are no glyph of the %s glyph set",
                      static_cast<long long>(u + 1), col, row, f == PrinterFamily::kLq24 ? "24-pin" : "8-pin");
        return false;
      }
      codes->code[col][row] = static_cast<int16_t>(code);
    }
  }
  return true;
}

int64_t unit_count(const StreamStats& stats) {
  const PrinterGeometry& g = geometry(stats.family);
  return (stats.paper_rows() + g.unit_rows - 1) / g.unit_rows;
}

bool read_boxes(const Printout& printout, std::vector<ChartBox>* boxes, OutputError* error) {
  const GlyphTable table(printout.stats().family);
  const int64_t units = unit_count(printout.stats());
  UnitCodes unit;
  auto& codes = unit.code;
  boxes->clear();
  for (int64_t u = 0; u < units; ++u) {
    if (!read_unit(printout, table, u, &unit, error)) return false;
    for (int gen = 0; gen < 7; ++gen) {
      const int b = 60 - 10 * gen;
      if (codes[b][0] != 5 || codes[b + 6][0] != 3 || codes[b][32] != 6 || codes[b + 6][32] != 4) continue;
      ChartBox box{};
      box.unit = u + 1;
      box.generation = gen;
      for (int k = 0; k < 5; ++k) {
        // The line's 27 cells, each with the offset of its text.
        char line[sizeof box.lines[k]];
        int at[28];
        int n = 0;
        for (int r = 0; r < 27; ++r) {
          at[r] = n;
          append_text_of(codes[b + 5 - k][3 + r], line, &n);
        }
        at[27] = n;
        int a = 0;
        int z = 27;
        while (a < z && line[at[a]] == ' ') ++a;
        while (z > a && line[at[z - 1]] == ' ') --z;
        const int bytes = at[z] - at[a];
        std::memcpy(box.lines[k], line + at[a], static_cast<size_t>(bytes));
        box.first[k] = static_cast<int8_t>(3 + a);
        box.count[k] = static_cast<int8_t>(z - a);
        box.lines[k][bytes] = '\0';
      }
      boxes->push_back(box);
    }
  }
  return true;
}

}  // namespace kin::preview

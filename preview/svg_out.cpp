#include "preview/svg_out.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>

#include "preview/cells.h"
#include "preview/render.h"

namespace kin::preview {

namespace {

// User units of the picture: 1/2160 inch, so that the dots' centres of
// both families (rows 1/216 or 1/180 inch apart, columns 1/120) fall on
// whole units.
constexpr int UNITS = 2160;
constexpr int COLUMN_UNITS = UNITS / COLUMNS_PER_INCH;  // 18

// A picture of dots on a grid of `columns` across by `rows` along: runs of
// touching dots become strokes. Coordinates are the upright view's.
class Strokes {
 public:
  Strokes(int columns, int rows) : columns_(columns), rows_(rows), dots_(static_cast<size_t>(columns) * rows, 0) {}
  void set(int i, int j) { dots_[index(i, j)] = 1; }

  // Appends the path data, the grid's dot (i, j) at (x(j), y(i)).
  template <typename X, typename Y>
  void path(std::string* d, X x, Y y) {
    // Runs along the paper first (lines across the upright page), then
    // across it; dots left over are dots.
    strokes(columns_, rows_, [&](int i, int j) { return index(i, j); }, [&](int i, int j, int e) {
      add(d, 'M', x(j), y(i));
      add(d, 'H', x(e), 0, false);
    });
    strokes(rows_, columns_, [&](int j, int i) { return index(i, j); }, [&](int j, int i, int e) {
      add(d, 'M', x(j), y(i));
      add(d, 'V', y(e), 0, false);
    });
    for (int i = 0; i < columns_; ++i) {
      for (int j = 0; j < rows_; ++j) {
        if (dots_[index(i, j)] == 1) {
          add(d, 'M', x(j), y(i));
          *d += "h0";
        }
      }
    }
  }

 private:
  size_t index(int i, int j) const { return static_cast<size_t>(i) * rows_ + j; }

  // Every run of three or more touching dots on each of `lines` lines of
  // `length` dots (dot k of line l at dots_[at(l, k)]) that holds a dot no
  // stroke covers yet: draw(l, first, last) draws it, and it is covered.
  template <typename At, typename Draw>
  void strokes(int lines, int length, At at, Draw draw) {
    for (int l = 0; l < lines; ++l) {
      for (int k = 0; k < length;) {
        if (!dots_[at(l, k)]) {
          ++k;
          continue;
        }
        int e = k;
        bool fresh = dots_[at(l, k)] == 1;
        while (e + 1 < length && dots_[at(l, e + 1)]) {
          ++e;
          fresh = fresh || dots_[at(l, e)] == 1;
        }
        if (e - k >= 2 && fresh) {
          draw(l, k, e);
          for (int m = k; m <= e; ++m) dots_[at(l, m)] = 2;
        }
        k = e + 1;
      }
    }
  }
  static void add(std::string* d, char op, long long a, long long b, bool two = true) {
    char buf[48];
    if (two) {
      std::snprintf(buf, sizeof buf, "%c%lld %lld", op, a, b);
    } else {
      std::snprintf(buf, sizeof buf, "%c%lld", op, a);
    }
    *d += buf;
  }

  int columns_;
  int rows_;
  std::vector<uint8_t> dots_;  // 0 white, 1 a dot, 2 a dot a stroke covers
};

void escaped(std::string* to, const char* text) {
  for (const char* p = text; *p != '\0'; ++p) {
    switch (*p) {
      case '&': *to += "&amp;"; break;
      case '<': *to += "&lt;"; break;
      case '>': *to += "&gt;"; break;
      case '"': *to += "&quot;"; break;
      default: *to += *p;
    }
  }
}

bool is_font(int code) { return (code >= 33 && code <= 127) || is_letter(code); }

}  // namespace

bool write_svg(const Printout& printout, const std::vector<ChartBox>& boxes, std::FILE* out, OutputError* error) {
  const Paper& paper = printout.paper();
  const StreamStats& stats = printout.stats();
  const PrinterFamily f = stats.family;
  const PrinterGeometry& g = geometry(f);
  const CellRows cells = cell_rows(f);
  const int row_units = UNITS / g.rows_per_inch;  // 10 or 12
  const int dot_rows = f == PrinterFamily::kLq24 ? 8 : 10;
  const int64_t rows = stats.paper_rows();
  const int64_t width = rows * row_units;                    // along the paper
  const int64_t height = int64_t{paper.columns()} * COLUMN_UNITS;  // across it
  const double diameter = (f == PrinterFamily::kLq24 ? DOT_DIAMETER_LQ24 : DOT_DIAMETER_IBM8) * UNITS;
  // The upright view: along the paper to the right, the paper's right edge on top.
  auto x_of = [&](int64_t row) { return row * row_units + row_units / 2; };
  auto y_of = [&](int64_t column) { return height - column * COLUMN_UNITS - COLUMN_UNITS / 2; };

  std::string s;
  char buf[256];
  std::snprintf(buf, sizeof buf,
                "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                "<svg xmlns=\"http://www.w3.org/2000/svg\" xmlns:xlink=\"http://www.w3.org/1999/xlink\" "
                "width=\"%.4fin\" height=\"%.4fin\" viewBox=\"0 0 %lld %lld\">\n",
                static_cast<double>(width) / UNITS, static_cast<double>(height) / UNITS,
                static_cast<long long>(width), static_cast<long long>(height));
  s += buf;
  s += "<title>Descendant chart</title>\n";
  s += "<rect width=\"100%\" height=\"100%\" fill=\"#fff\"/>\n";
  std::snprintf(buf, sizeof buf,
                "<g fill=\"none\" stroke=\"#000\" stroke-width=\"%.1f\" stroke-linecap=\"round\" "
                "stroke-linejoin=\"round\">\n",
                diameter);
  s += buf;

  const GlyphTable table(f);
  const int64_t units = unit_count(stats);
  UnitCodes codes;
  // The font's glyphs used, each once as a symbol: its dots about the
  // cell's top left corner.
  bool used[GLYPH_COUNT] = {};
  for (int64_t u = 0; u < units; ++u) {
    if (!read_unit(printout, table, u, &codes, error)) return false;
    const int64_t top = u * g.unit_rows;
    const int64_t end = std::min(rows, top + g.unit_rows);
    if (end <= top) continue;
    // The unit's dots outside the font's cells: the lines.
    Strokes lines(paper.columns(), static_cast<int>(end - top));
    bool any = false;
    for (int32_t i = 0; i < paper.columns(); ++i) {
      const int cell_column = i >= paper.margin() ? (i - paper.margin()) / CELL_DOT_COLUMNS : -1;
      for (int64_t block = top / Paper::BLOCK_ROWS; block * Paper::BLOCK_ROWS < end && block < paper.block_count();
           ++block) {
        const uint64_t* words = paper.column_words(block, i);
        if (words == nullptr) continue;
        for (int w = 0; w < Paper::WORDS_PER_COLUMN; ++w) {
          uint64_t bits = words[w];
          while (bits != 0) {
            const int k = __builtin_ctzll(bits);
            bits &= bits - 1;
            const int64_t j = block * Paper::BLOCK_ROWS + 64 * w + k;
            if (j < top || j >= end) continue;
            const int64_t in = j - top - cells.first;
            const int cell_row = in >= 0 ? static_cast<int>(in / cells.pitch) : -1;
            if (cell_column >= 0 && cell_column < GRID_CELL_COLUMNS && cell_row >= 0 && cell_row < GRID_CELL_ROWS &&
                is_font(codes.code[cell_column][cell_row])) {
              continue;
            }
            lines.set(i, static_cast<int>(j - top));
            any = true;
          }
        }
      }
    }
    if (any) {
      s += "<path d=\"";
      lines.path(&s, [&](int j) { return x_of(top + j); }, [&](int i) { return y_of(i); });
      s += "\"/>\n";
    }
    for (int col = 0; col < GRID_CELL_COLUMNS; ++col) {
      for (int row = 0; row < GRID_CELL_ROWS; ++row) {
        const int code = codes.code[col][row];
        if (!is_font(code)) continue;
        used[code] = true;
        const long long x = (top + cells.first + int64_t{cells.pitch} * row) * row_units;
        const long long y = height - int64_t{paper.margin() + CELL_DOT_COLUMNS * (col + 1)} * COLUMN_UNITS;
        std::snprintf(buf, sizeof buf, "<use xlink:href=\"#c%d\" x=\"%lld\" y=\"%lld\"/>\n", code, x, y);
        s += buf;
      }
    }
    if (s.size() > (size_t{1} << 20)) {
      std::fwrite(s.data(), 1, s.size(), out);  // a failed write shows at the caller's flush
      s.clear();
    }
  }
  s += "</g>\n<defs>\n";
  for (int code = 33; code < GLYPH_COUNT; ++code) {
    if (!used[code]) continue;
    Strokes dots(CELL_DOT_COLUMNS, dot_rows);
    const CellDots& d = table.dots(code);
    for (int c = 0; c < CELL_DOT_COLUMNS; ++c) {
      for (int r = 0; r < dot_rows; ++r) {
        if ((d[static_cast<size_t>(c)] >> r) & 1) dots.set(c, r);
      }
    }
    std::snprintf(buf, sizeof buf, "<symbol id=\"c%d\" overflow=\"visible\"><path d=\"", code);
    s += buf;
    dots.path(&s, [&](int r) { return r * row_units + row_units / 2; },
              [&](int c) { return (CELL_DOT_COLUMNS - 1 - c) * COLUMN_UNITS + COLUMN_UNITS / 2; });
    s += "\"/></symbol>\n";
  }
  s += "</defs>\n";
  // The text, where each box's lines stand, with no fill.
  if (!boxes.empty()) {
    const double pitch = cells.pitch * row_units;
    std::snprintf(buf, sizeof buf, "<g font-family=\"monospace\" font-size=\"%.1f\" fill=\"none\">\n", pitch / 0.6);
    s += buf;
    for (const ChartBox& b : boxes) {
      const int64_t top = (b.unit - 1) * g.unit_rows;
      const int base = 60 - 10 * b.generation;
      for (int k = 0; k < 5; ++k) {
        const int n = b.count[k];
        if (n == 0) continue;
        const int column = base + 5 - k;
        const long long x = (top + cells.first + int64_t{cells.pitch} * b.first[k]) * row_units;
        const long long y = height - int64_t{paper.margin() + CELL_DOT_COLUMNS * column + 2} * COLUMN_UNITS;
        std::snprintf(buf, sizeof buf, "<text x=\"%lld\" y=\"%lld\" textLength=\"%.0f\" lengthAdjust=\"spacing\">", x,
                      y, pitch * static_cast<double>(n));
        s += buf;
        escaped(&s, b.lines[k]);
        s += "</text>\n";
      }
    }
    s += "</g>\n";
  }
  s += "</svg>\n";
  std::fwrite(s.data(), 1, s.size(), out);
  return true;
}

}  // namespace kin::preview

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

  // Appends the path data, the grid's dot (i, j) at (x(j), y(i)). Kept out
  // of line: inlined into the unit's loop (g++ 12 -O3) it ran a tenth slower.
  template <typename X, typename Y>
  [[gnu::noinline]] void path(std::string* d, X x, Y y) {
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

// The picture being written: the paper's measures in user units, and the
// text of the file so far, handed to `out` a megabyte at a time.
class SvgWriter {
 public:
  SvgWriter(const Printout& printout, std::FILE* out)
      : paper_(printout.paper()),
        stats_(printout.stats()),
        g_(geometry(stats_.family)),
        cells_(cell_rows(stats_.family)),
        row_units_(UNITS / g_.rows_per_inch),  // 10 or 12
        rows_(stats_.picture_rows()),
        height_(int64_t{paper_.columns()} * COLUMN_UNITS),  // across the paper
        out_(out) {}

  void begin(const std::vector<ChartBox>& boxes);
  void unit(int64_t u, const UnitCodes& codes, bool* used);
  void symbols(const GlyphTable& table, const bool* used);
  void text(const std::vector<ChartBox>& boxes);
  void end() {
    s_ += "</svg>\n";
    flush();
  }
  void flush() {
    std::fwrite(s_.data(), 1, s_.size(), out_);  // a failed write shows at the caller's flush
    s_.clear();
  }
  size_t held() const { return s_.size(); }

 private:
  // The upright view: along the paper to the right, the paper's right edge on top.
  int64_t x_of(int64_t row) const { return row * row_units_ + row_units_ / 2; }
  int64_t y_of(int64_t column) const { return height_ - column * COLUMN_UNITS - COLUMN_UNITS / 2; }
  void lines(int64_t top, int64_t end, const UnitCodes& codes);

  const Paper& paper_;
  const StreamStats& stats_;
  const PrinterGeometry& g_;
  const CellRows cells_;
  const int row_units_;
  const int64_t rows_;
  const int64_t height_;
  std::FILE* out_;
  std::string s_;
  char buf_[256];
};

void SvgWriter::begin(const std::vector<ChartBox>& boxes) {
  const int64_t width = rows_ * row_units_;  // along the paper
  const double diameter =
      (stats_.family == PrinterFamily::kLq24 ? DOT_DIAMETER_LQ24 : DOT_DIAMETER_IBM8) * UNITS;
  std::snprintf(buf_, sizeof buf_,
                "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                "<svg xmlns=\"http://www.w3.org/2000/svg\" xmlns:xlink=\"http://www.w3.org/1999/xlink\" "
                "width=\"%.4fin\" height=\"%.4fin\" viewBox=\"0 0 %lld %lld\">\n",
                static_cast<double>(width) / UNITS, static_cast<double>(height_) / UNITS,
                static_cast<long long>(width), static_cast<long long>(height_));
  s_ += buf_;
  // The chart's root: the first box of generation 0.
  const auto root = std::find_if(boxes.begin(), boxes.end(), [](const ChartBox& b) { return b.generation == 0; });
  s_ += "<title>";
  if (root != boxes.end() && root->lines[0][0] != '\0') {
    s_ += "Descendants of ";
    escaped(&s_, root->lines[0]);
  } else {
    s_ += "Descendant chart";
  }
  s_ += "</title>\n";
  s_ += "<rect width=\"100%\" height=\"100%\" fill=\"#fff\"/>\n";
  std::snprintf(buf_, sizeof buf_,
                "<g fill=\"none\" stroke=\"#000\" stroke-width=\"%.1f\" stroke-linecap=\"round\" "
                "stroke-linejoin=\"round\">\n",
                diameter);
  s_ += buf_;
}

// The unit's dots outside the font's cells, rows [top, end): the lines.
void SvgWriter::lines(int64_t top, int64_t end, const UnitCodes& codes) {
  // Copies in locals: the dots' stores may alias anything the writer holds.
  const CellRows cells = cells_;
  const int32_t margin = paper_.margin();
  Strokes lines(paper_.columns(), static_cast<int>(end - top));
  bool any = false;
  for (int32_t i = 0; i < paper_.columns(); ++i) {
    const int cell_column = i >= margin ? (i - margin) / CELL_DOT_COLUMNS : -1;
    for (int64_t block = top / Paper::BLOCK_ROWS; block * Paper::BLOCK_ROWS < end && block < paper_.block_count();
         ++block) {
      const uint64_t* words = paper_.column_words(block, i);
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
  if (!any) return;
  s_ += "<path d=\"";
  lines.path(&s_, [&](int j) { return x_of(top + j); }, [&](int i) { return y_of(i); });
  s_ += "\"/>\n";
}

// Unit u: its lines as strokes, each cell of the font as a use of its glyph.
void SvgWriter::unit(int64_t u, const UnitCodes& codes, bool* used) {
  const int64_t top = u * g_.unit_rows;
  const int64_t end = std::min(rows_, top + g_.unit_rows);
  if (end <= top) return;
  lines(top, end, codes);
  for (int col = 0; col < GRID_CELL_COLUMNS; ++col) {
    for (int row = 0; row < GRID_CELL_ROWS; ++row) {
      const int code = codes.code[col][row];
      if (!is_font(code)) continue;
      used[code] = true;
      const long long x = (top + cells_.first + int64_t{cells_.pitch} * row) * row_units_;
      const long long y = height_ - int64_t{paper_.margin() + CELL_DOT_COLUMNS * (col + 1)} * COLUMN_UNITS;
      std::snprintf(buf_, sizeof buf_, "<use xlink:href=\"#c%d\" x=\"%lld\" y=\"%lld\"/>\n", code, x, y);
      s_ += buf_;
    }
  }
}

// The font's glyphs used, each once as a symbol: its dots about the cell's
// top left corner.
void SvgWriter::symbols(const GlyphTable& table, const bool* used) {
  const int dot_rows = stats_.family == PrinterFamily::kLq24 ? 8 : 10;
  s_ += "</g>\n<defs>\n";
  for (int code = 33; code < GLYPH_COUNT; ++code) {
    if (!used[code]) continue;
    Strokes dots(CELL_DOT_COLUMNS, dot_rows);
    const CellDots& d = table.dots(code);
    for (int c = 0; c < CELL_DOT_COLUMNS; ++c) {
      for (int r = 0; r < dot_rows; ++r) {
        if ((d[static_cast<size_t>(c)] >> r) & 1) dots.set(c, r);
      }
    }
    std::snprintf(buf_, sizeof buf_, "<symbol id=\"c%d\" overflow=\"visible\"><path d=\"", code);
    s_ += buf_;
    dots.path(&s_, [&](int r) { return r * row_units_ + row_units_ / 2; },
              [&](int c) { return (CELL_DOT_COLUMNS - 1 - c) * COLUMN_UNITS + COLUMN_UNITS / 2; });
    s_ += "\"/></symbol>\n";
  }
  s_ += "</defs>\n";
}

// The text, where each box's lines stand, with no fill.
void SvgWriter::text(const std::vector<ChartBox>& boxes) {
  if (boxes.empty()) return;
  const double pitch = cells_.pitch * row_units_;
  std::snprintf(buf_, sizeof buf_, "<g font-family=\"monospace\" font-size=\"%.1f\" fill=\"none\">\n", pitch / 0.6);
  s_ += buf_;
  for (const ChartBox& b : boxes) {
    const int64_t top = (b.unit - 1) * g_.unit_rows;
    const int base = 60 - 10 * b.generation;
    for (int k = 0; k < 5; ++k) {
      const int n = b.count[k];
      if (n == 0) continue;
      const int column = base + 5 - k;
      const long long x = (top + cells_.first + int64_t{cells_.pitch} * b.first[k]) * row_units_;
      const long long y = height_ - int64_t{paper_.margin() + CELL_DOT_COLUMNS * column + 2} * COLUMN_UNITS;
      std::snprintf(buf_, sizeof buf_, "<text x=\"%lld\" y=\"%lld\" textLength=\"%.0f\" lengthAdjust=\"spacing\">",
                    x, y, pitch * static_cast<double>(n));
      s_ += buf_;
      escaped(&s_, b.lines[k]);
      s_ += "</text>\n";
    }
  }
  s_ += "</g>\n";
}

}  // namespace

bool write_svg(const Printout& printout, const std::vector<ChartBox>& boxes, std::FILE* out, OutputError* error) {
  SvgWriter w(printout, out);
  w.begin(boxes);
  const GlyphTable table(printout.stats().family);
  const int64_t units = unit_count(printout.stats());
  UnitCodes codes;
  bool used[GLYPH_COUNT] = {};
  for (int64_t u = 0; u < units; ++u) {
    if (!read_unit(printout, table, u, &codes, error)) return false;
    w.unit(u, codes, &used[0]);
    if (w.held() > (size_t{1} << 20)) w.flush();
  }
  w.symbols(table, used);
  w.text(boxes);
  w.end();
  return true;
}

}  // namespace kin::preview

#include "preview/chart.h"

#include <langinfo.h>
#include <locale.h>
#include <paper.h>
#include <strings.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <new>

#include "preview/cells.h"
#include "preview/pdf_out.h"
#include "preview/png_out.h"
#include "preview/render.h"
#include "preview/svg_out.h"

namespace kin::preview {

// Every bit image of the stream, in stream order (so by row, as the paper
// only moves down): its row, its columns and the offset of its first data
// byte. It passes the dots on to the paper.
class ImageLog : public DotSink {
 public:
  struct Image {
    int64_t row;
    int32_t first_column;
    int32_t end_column;
    uint64_t offset;
  };

  ImageLog(DotSink* next) : next_(next) {}
  void attach(const StreamReader* reader) { reader_ = reader; }

  void image(PrinterFamily f, int64_t row, int32_t column, const uint8_t* data, int32_t count) override {
    family_ = f;
    const uint64_t at = reader_->image_offset();
    if (!images_.empty() && images_.back().offset == at) {
      images_.back().end_column = column + count;
    } else {
      // The programs send one bit image a row. Of more, the first
      // IMAGES_PER_ROW are kept, so that no stream makes the log larger
      // than a few entries for each row of the longest paper.
      same_row_ = !images_.empty() && images_.back().row == row ? same_row_ + 1 : 0;
      if (same_row_ < IMAGES_PER_ROW) images_.push_back({row, reader_->image_column(), column + count, at});
    }
    next_->image(f, row, column, data, count);
  }

  // The offset of the cell's first byte: in the bit image at `row` (the
  // band or line that prints the cell's first dot row), byte `byte` of its
  // column `first`; else in the earliest image whose pins reach dot rows
  // top .. top + rows - 1 there; else `otherwise`.
  uint64_t offset_of(int64_t row, int byte, int64_t top, int rows, int32_t first, uint64_t otherwise) const {
    const PrinterGeometry& g = geometry(family_);
    const int64_t span = int64_t{g.pins - 1} * g.pin_pitch + 1;
    auto covers = [&](const Image& i) { return i.first_column <= first && i.end_column > first; };
    auto at = [&](const Image& i, int b) {
      return i.offset + static_cast<uint64_t>(first - i.first_column) * static_cast<uint64_t>(g.bytes_per_column) +
             static_cast<uint64_t>(b);
    };
    auto by_row = [](const Image& i, int64_t r) { return i.row < r; };
    for (auto it = std::lower_bound(images_.begin(), images_.end(), row, by_row);
         it != images_.end() && it->row == row; ++it) {
      if (covers(*it)) return at(*it, byte);
    }
    for (auto it = std::lower_bound(images_.begin(), images_.end(), top - span + 1, by_row);
         it != images_.end() && it->row < top + rows; ++it) {
      if (covers(*it)) return at(*it, 0);
    }
    return otherwise;
  }

 private:
  static constexpr int IMAGES_PER_ROW = 2;
  DotSink* next_;
  const StreamReader* reader_ = nullptr;
  int same_row_ = 0;
  PrinterFamily family_ = PrinterFamily::kIbm8;
  std::vector<Image> images_;
};

Printout::Printout(PrinterFamily forced, double paper_inches, bool draw) {
  const int32_t columns = static_cast<int32_t>(std::lround(paper_inches * COLUMNS_PER_INCH));
  paper_ = std::make_unique<Paper>(columns);
  log_ = std::make_unique<ImageLog>(paper_.get());
  reader_ = std::make_unique<StreamReader>(forced, paper_->line_columns(), draw ? log_.get() : nullptr);
  log_->attach(reader_.get());
}

Printout::~Printout() = default;

bool Printout::feed(const uint8_t* data, size_t n) { return reader_->feed(data, n); }
bool Printout::finish() { return reader_->finish(); }
const StreamStats& Printout::stats() const { return reader_->stats(); }
const StreamError& Printout::error() const { return reader_->error(); }
uint64_t Printout::offset() const { return reader_->offset(); }

// ---------------------------------------------------------------------------
// Paper sizes

namespace {

constexpr double MM = 1 / 25.4;

struct NamedPage {
  const char* name;
  PageSize size;
};
constexpr NamedPage PAGES[] = {
    {"letter", {8.5, 11}},
    {"a4", {210 * MM, 297 * MM}},
    {"legal", {8.5, 14}},
    {"a3", {297 * MM, 420 * MM}},
    {"tabloid", {11, 17}},
};

bool sane(double v) { return std::isfinite(v) && v >= 1 && v <= 200; }

}  // namespace

bool parse_page_size(const char* text, PageSize* out) {
  for (const NamedPage& p : PAGES) {
    if (strcasecmp(text, p.name) == 0) {
      *out = p.size;
      return true;
    }
  }
  char* end = nullptr;
  errno = 0;
  const double w = std::strtod(text, &end);
  if (end == text || errno != 0 || (*end != 'x' && *end != 'X')) return false;
  const char* second = end + 1;
  const double h = std::strtod(second, &end);
  if (end == second || errno != 0) return false;
  double unit = 1;
  if (*end == '\0' || strcasecmp(end, "in") == 0) {
    unit = 1;
  } else if (strcasecmp(end, "mm") == 0) {
    unit = MM;
  } else if (strcasecmp(end, "cm") == 0) {
    unit = 10 * MM;
  } else {
    return false;
  }
  if (!sane(w * unit) || !sane(h * unit)) return false;
  *out = {w * unit, h * unit};
  return true;
}

PageSize system_page_size() {
  PageSize size;  // Letter
  bool found = false;
  paperinit();
  // PAPERSIZE, then PAPERCONF or the system's papersize file.
  if (char* name = systempapername()) {
    if (const struct paper* p = paperinfo(name)) {
      size = {paperpswidth(p) / 72, paperpsheight(p) / 72};
      found = sane(size.width) && sane(size.height);
    } else {
      found = parse_page_size(name, &size);
    }
    std::free(name);
  }
  paperdone();
  // The locale's paper, in millimetres; the C locale names none.
  const char* locale = nullptr;
  for (const char* var : {"LC_ALL", "LC_PAPER", "LANG"}) {
    const char* v = std::getenv(var);
    if (v != nullptr && *v != '\0') {
      locale = v;
      break;
    }
  }
  const bool plain = locale == nullptr || std::strcmp(locale, "C") == 0 || std::strcmp(locale, "POSIX") == 0 ||
                     std::strncmp(locale, "C.", 2) == 0;
  if (!found && !plain) {
    if (locale_t l = newlocale(LC_PAPER_MASK, "", static_cast<locale_t>(0))) {
      const auto w = reinterpret_cast<intptr_t>(nl_langinfo_l(_NL_PAPER_WIDTH, l));
      const auto h = reinterpret_cast<intptr_t>(nl_langinfo_l(_NL_PAPER_HEIGHT, l));
      freelocale(l);
      if (w > 0 && h > 0 && sane(static_cast<double>(w) * MM) && sane(static_cast<double>(h) * MM)) {
        size = {static_cast<double>(w) * MM, static_cast<double>(h) * MM};
        // The locales give whole millimetres: Letter is 216 x 279.
        if (w == 216 && h == 279) size = {8.5, 11};
        found = true;
      }
    }
  }
  if (!found) size = {8.5, 11};
  return size;
}

// ---------------------------------------------------------------------------
// Boxes read back from the cells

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

// ---------------------------------------------------------------------------
// The writers

namespace {

constexpr double PNG_DPI = 150;
constexpr double TRIM_MARGIN = 0.1;  // inches of paper kept around the ink
constexpr double PDF_DPI = 300;

bool write_text(const Printout& printout, std::FILE* out, OutputError* error) {
  std::vector<ChartBox> boxes;
  if (!read_boxes(printout, &boxes, error)) return false;
  for (const ChartBox& b : boxes) {
    std::fprintf(out, "%lld\t%d\t%s\t%s\t%s\t%s\t%s\n", static_cast<long long>(b.unit), b.generation,
                 b.lines[0], b.lines[1], b.lines[2], b.lines[3], b.lines[4]);
  }
  return true;
}

}  // namespace

bool write_chart(const Printout& printout, const OutputOptions& opts, std::FILE* out, OutputError* error) {
  *error = OutputError{};
  const StreamStats& stats = printout.stats();
  try {
    switch (opts.format) {
      case OutputFormat::kText:
        return write_text(printout, out, error);
      case OutputFormat::kPng: {
        RenderOptions rs;
        rs.family = stats.family;
        rs.dpi = opts.dpi > 0 ? opts.dpi : PNG_DPI;
        rs.crisp = opts.crisp;
        rs.upright = opts.upright;
        rs.first_row = 0;
        rs.end_row = stats.paper_rows();
        // Round dots as grey levels: each pixel the share of its samples
        // that hold ink. --crisp keeps one square a dot.
        const bool grey = !opts.crisp;
        if (grey) rs.dpi *= GreyRows::SAMPLES;
        const Renderer r(printout.paper(), rs);
        const GreyRows greys(r);
        const ImageRows& whole = grey ? static_cast<const ImageRows&>(greys) : r;
        int64_t x = 0;
        int64_t y = 0;
        int64_t w = whole.width();
        int64_t h = whole.height();
        if (opts.trim && ink_box(printout.paper(), r, TRIM_MARGIN, &x, &y, &w, &h) && grey) {
          // The box in the fine image's pixels, widened to whole grey pixels.
          const int64_t s = GreyRows::SAMPLES;
          const int64_t x1 = (x + w + s - 1) / s;
          const int64_t y1 = (y + h + s - 1) / s;
          x /= s;
          y /= s;
          w = std::min(x1, whole.width()) - x;
          h = std::min(y1, whole.height()) - y;
        }
        const CroppedRows cropped(whole, x, y, w, h);
        return write_png(opts.trim ? static_cast<const ImageRows&>(cropped) : whole, out, error->message,
                         sizeof error->message);
      }
      case OutputFormat::kPdf: {
        std::vector<ChartBox> boxes;
        if (opts.text_layer && !read_boxes(printout, &boxes, error)) return false;
        OutputOptions o = opts;
        if (o.dpi <= 0) o.dpi = PDF_DPI;
        return write_pdf(printout.paper(), stats, boxes, o, out, error->message, sizeof error->message);
      }
      case OutputFormat::kSvg: {
        std::vector<ChartBox> boxes;
        if (opts.text_layer && !read_boxes(printout, &boxes, error)) return false;
        return write_svg(printout, boxes, out, error);
      }
    }
  } catch (const std::bad_alloc&) {
    error->kind = OutputError::kRender;
    std::snprintf(error->message, sizeof error->message, "out of memory");
    return false;
  }
  return false;
}

}  // namespace kin::preview

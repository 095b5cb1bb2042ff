#include "preview/pdf_out.h"

#include <cairo-pdf.h>
#include <cairo.h>
#include <fontconfig/fontconfig.h>

#include <algorithm>
#include <bit>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <memory>
#include <string>

#include "preview/book_pages.h"
#include "preview/cells.h"
#include "preview/render.h"

namespace kin::preview {

namespace {

constexpr double LABEL = 0.25;        // inches at the top of a page's printable area for its label
constexpr double LABEL_SIZE = 0.12;   // the label's font size, inches
constexpr double TEXT_SIZE = 0.14;    // the hidden text's font size: capitals about a cell high
constexpr double MAX_PAGE = 200;      // inches: longer pages need a PDF UserUnit
constexpr int MAX_TILES = 10000;      // pages of --tiles: more is no wall chart, and costs minutes
constexpr double MIN_DPI = 10;
// Pixels an inch of the chart at most: its dots are 0.27 or 0.4 mm, so a
// poster blown up many times gains nothing from more, only size.
constexpr double MAX_DPI = 1200;
// A page's images at most this many pixels: cairo holds them all until the
// page is done, so a long poster gets a lower resolution rather than more
// memory (the widest chart at 300 dpi would take 52 MiB).
constexpr double PAGE_PIXELS = 200.0 * 1024 * 1024;
// Each image at most this many pixels (cairo takes at most 32767 a side).
constexpr double IMAGE_PIXELS = 64.0 * 1024 * 1024;

// Cairo's 1-bit images keep the first pixel in the lowest bit of a 32-bit
// word; the renderer's rows keep it in the highest bit of the first byte.
uint8_t reversed(uint8_t b) {
  b = static_cast<uint8_t>((b & 0xF0) >> 4 | (b & 0x0F) << 4);
  b = static_cast<uint8_t>((b & 0xCC) >> 2 | (b & 0x33) << 2);
  return static_cast<uint8_t>((b & 0xAA) >> 1 | (b & 0x55) << 1);
}

void copy_row(const uint8_t* from, size_t n, uint8_t* to) {
  if constexpr (std::endian::native == std::endian::little) {
    for (size_t k = 0; k < n; ++k) to[k] = reversed(from[k]);
  } else {
    std::memcpy(to, from, n);
  }
}

// What failed, in words: cairo's status texts tell memory running out as
// "out of memory" too, but under cairo's name.
void describe(cairo_status_t status, char* error, size_t error_size) {
  if (status == CAIRO_STATUS_NO_MEMORY) {
    std::snprintf(error, error_size, "out of memory");
  } else {
    std::snprintf(error, error_size, "cairo: %s", cairo_status_to_string(status));
  }
}

struct SurfaceDeleter {
  void operator()(cairo_surface_t* s) const { cairo_surface_destroy(s); }
};
struct ContextDeleter {
  void operator()(cairo_t* c) const { cairo_destroy(c); }
};

long long ll(int64_t v) { return static_cast<long long>(v); }

// A tile's name: its row a letter (A, B, ... past Z the row's number and a
// dot), its column a number from 1.
std::string tile_name(int64_t row, int64_t column) {
  const std::string r = row < 26 ? std::string(1, static_cast<char>('A' + row)) : std::to_string(row + 1) + ".";
  return r + std::to_string(column + 1);
}

class Writer {
 public:
  Writer(const Paper& paper, const StreamStats& stats, const std::vector<ChartBox>& boxes,
         const OutputOptions& o, char* error, size_t error_size, const std::vector<PageNote>* notes = nullptr)
      : notes_(notes == nullptr ? NO_NOTES : *notes),
        paper_(paper),
        stats_(stats),
        boxes_(boxes),
        o_(o),
        g_(geometry(stats.family)),
        across_(static_cast<double>(paper.columns()) / COLUMNS_PER_INCH),
        sheet_rows_(int64_t{SHEET_INCHES} * g_.rows_per_inch),
        sheets_(std::max<int64_t>(1, (stats.paper_rows() + sheet_rows_ - 1) / sheet_rows_)),
        error_(error),
        error_size_(error_size) {}

  bool write(std::FILE* out) {
    double unit = 1;
    if (o_.layout == PdfLayout::kPoster) {
      poster_size(&page_w_, &page_h_);
      const double longest = std::max(page_w_, page_h_);
      if (longest > MAX_PAGE) unit = std::ceil(longest / MAX_PAGE * 100) / 100;
    }
    std::string held;  // a poster with a UserUnit is mended before it is written
    PdfSink sink{out};
    std::unique_ptr<cairo_surface_t, SurfaceDeleter> pdf(
        unit > 1 ? cairo_pdf_surface_create_for_stream(pdf_write_to_string, &held, 72, 72)
                 : cairo_pdf_surface_create_for_stream(pdf_write_to, &sink, 72, 72));
    pdf_ = pdf.get();
    // A fixed creation date keeps the same stream giving the same file.
    cairo_pdf_surface_set_metadata(pdf_, CAIRO_PDF_METADATA_CREATE_DATE, "");
    cairo_pdf_surface_set_metadata(pdf_, CAIRO_PDF_METADATA_TITLE, "Descendant chart");
    std::unique_ptr<cairo_t, ContextDeleter> cr(cairo_create(pdf_));
    cr_ = cr.get();
    const bool ok = pages(unit);
    if (!ok && cairo_failed_) {
      // After a failure of cairo the document is left as it is, not finished or
      // freed: finishing it writes the rest of the file, which is removed
      // anyway, and cairo can crash freeing a document whose pages it ran
      // out of memory for. The program ends right after.
      (void)cr.release();
      (void)pdf.release();
      return false;
    }
    cr.reset();
    cairo_surface_finish(pdf_);
    const cairo_status_t status = cairo_surface_status(pdf_);
    pdf.reset();
    // Cairo and fontconfig keep their caches until told to let go.
    cairo_debug_reset_static_data();
    FcFini();
    if (sink.error != 0) {
      std::snprintf(error_, error_size_, "cannot write the PDF: %s", std::strerror(sink.error));
      errno = sink.error;  // for the caller's message about its stream
      return false;
    }
    if (!ok) return false;  // the pages asked for cannot be laid out
    if (status != CAIRO_STATUS_SUCCESS) return fail(status);
    if (unit > 1) {
      if (!set_user_unit(&held, unit)) return fail("the poster's page could not be given its UserUnit");
      if (std::fwrite(held.data(), 1, held.size(), out) != held.size()) return fail("cannot write the PDF");
    }
    return true;
  }

  // The name of the tile that holds the middle of the box of generation g
  // in unit u (from 1): its row as a letter, its column as a number, "B4";
  // empty when the tiles cannot be laid out.
  std::string tile_of_box(int64_t u, int g) {
    TileGrid t;
    if (!tile_grid(&t)) return "";
    const double x = (static_cast<double>(u) - 0.5) * g_.unit_rows / g_.rows_per_inch * o_.scale;
    const int column = 60 - 10 * g + 3;  // the box's middle cell column
    const double y = (across_ - static_cast<double>(paper_.margin() + CELL_DOT_COLUMNS * column) / COLUMNS_PER_INCH) *
                     o_.scale;
    // Of two tiles that share the middle in their overlap, the one whose
    // own middle is nearer, so the most of the box: the later one showed
    // a box whose middle lay just inside its edge cut, its name off the page.
    const double half = o_.overlap / 2;
    const int64_t c = std::clamp<int64_t>(static_cast<int64_t>(std::floor((x - half) / t.step_w)), 0, t.cols - 1);
    const int64_t r = std::clamp<int64_t>(static_cast<int64_t>(std::floor((y - half) / t.step_h)), 0, t.rows - 1);
    return tile_name(r, c);
  }

  // The pages write() makes: a sheet's, a tile's with ink and the tiles'
  // overview, or the poster's one; -1 when they cannot be laid out.
  int64_t page_count() {
    if (o_.layout == PdfLayout::kPoster) return 1;
    if (o_.layout != PdfLayout::kTiles) return sheets_;
    TileGrid t;
    if (!tile_grid(&t)) return -1;
    int64_t n = 1;
    for (int64_t r = 0; r < t.rows; ++r) {
      for (int64_t c = 0; c < t.cols; ++c) n += inked(t, r, c) ? 1 : 0;
    }
    return n;
  }

  // The chart's pages after those a document already has (a book's).
  // A poster longer than a PDF page may be is drawn for a UserUnit of
  // *user_unit, which the caller gives its page.
  bool add_to(cairo_surface_t* pdf, cairo_t* cr, bool* cairo_failed, int* pages_written, double* user_unit) {
    pdf_ = pdf;
    cr_ = cr;
    double unit = 1;
    if (o_.layout == PdfLayout::kPoster) {
      poster_size(&page_w_, &page_h_);
      const double longest = std::max(page_w_, page_h_);
      if (longest > MAX_PAGE) unit = std::ceil(longest / MAX_PAGE * 100) / 100;
    }
    *user_unit = unit;
    const bool ok = pages(unit);
    *cairo_failed = cairo_failed_;
    *pages_written += pages_;
    return ok;
  }

 private:
  inline static const std::vector<PageNote> NO_NOTES;

  bool pages(double unit) {
    switch (o_.layout) {
      case PdfLayout::kFit: return fit();
      case PdfLayout::kActualSize: return actual_size();
      case PdfLayout::kTiles: return tiles();
      case PdfLayout::kPoster: return poster(unit);
    }
    return false;
  }

  // The notes of the units a page shows, in the band at its foot, outside
  // the picture: one line each, in as many columns as they need.
  void foot_notes(int64_t first_row, int64_t end_row, double pw, double ph, double unit = 1) {
    int64_t a = 0;
    int64_t b = 0;
    if (notes_.empty() || !units_in_rows(stats_, first_row, end_row, &a, &b)) return;
    std::vector<const char*> lines;
    for (const PageNote& n : notes_) {
      if (n.unit >= a && n.unit <= b) lines.push_back(n.text.c_str());
    }
    draw_notes(cr_, lines, o_.margin / unit, (ph - o_.margin - NOTES_BAND) / unit, (pw - 2 * o_.margin) / unit,
               NOTES_BAND / unit);
  }

  bool fail(const char* what) {
    std::snprintf(error_, error_size_, "cairo: %s", what);
    return false;
  }
  bool fail(cairo_status_t status) {
    cairo_failed_ = true;
    describe(status, error_, error_size_);
    return false;
  }
  bool check() {
    const cairo_status_t s = cairo_status(cr_);
    return s == CAIRO_STATUS_SUCCESS || fail(s);
  }

  // The chart's own length: its units (and any ink past them), not the
  // rest of the sheet that the final form feed moves on.
  int64_t chart_rows() const { return std::max(stats_.chart_rows, stats_.ink_end); }
  double chart_inches() const { return static_cast<double>(chart_rows()) / g_.rows_per_inch; }

  void new_page(double w, double h) {
    cairo_pdf_surface_set_size(pdf_, w * 72, h * 72);
  }
  bool end_page() {
    ++pages_;
    cairo_show_page(cr_);
    return check();
  }

  // Paints paper rows [first, end) in the user space set up by the caller
  // (an inch a unit, the stretch's top left corner at the origin), upright
  // or as printed, in images of at most a sheet at `dpi` pixels an inch.
  bool paint(int64_t first, int64_t end, double dpi, bool upright = true) {
    dpi = std::clamp(dpi, MIN_DPI, MAX_DPI);
    const double across_pixels = across_ * dpi;
    const int64_t piece = std::clamp<int64_t>(
        static_cast<int64_t>(std::min(IMAGE_PIXELS / across_pixels, 32000.0) / dpi * g_.rows_per_inch), 1,
        sheet_rows_);
    for (int64_t a = first; a < end; a += piece) {
      RenderOptions rs;
      rs.family = stats_.family;
      rs.dpi = dpi;
      rs.crisp = o_.crisp;
      rs.upright = upright;
      rs.first_row = a;
      rs.end_row = std::min(end, a + piece);
      const Renderer r(paper_, rs);
      std::unique_ptr<cairo_surface_t, SurfaceDeleter> image(cairo_image_surface_create(
          CAIRO_FORMAT_A1, static_cast<int>(r.width()), static_cast<int>(r.height())));
      if (cairo_surface_status(image.get()) != CAIRO_STATUS_SUCCESS) return fail(cairo_surface_status(image.get()));
      cairo_surface_flush(image.get());
      uint8_t* data = cairo_image_surface_get_data(image.get());
      const size_t stride = static_cast<size_t>(cairo_image_surface_get_stride(image.get()));
      const size_t rb = r.row_bytes();
      constexpr int STRIP = 256;
      auto strip = std::make_unique<uint8_t[]>(rb * STRIP);
      for (int64_t row = 0; row < r.height(); row += STRIP) {
        const int rows = static_cast<int>(std::min<int64_t>(STRIP, r.height() - row));
        r.render(row, rows, strip.get());
        for (int k = 0; k < rows; ++k) {
          copy_row(strip.get() + static_cast<size_t>(k) * rb, rb, data + static_cast<size_t>(row + k) * stride);
        }
      }
      cairo_surface_mark_dirty(image.get());
      const double along = static_cast<double>(a - first) / g_.rows_per_inch;
      cairo_save(cr_);
      if (upright) {
        cairo_translate(cr_, along, 0);
      } else {
        cairo_translate(cr_, 0, along);
      }
      cairo_scale(cr_, 1 / dpi, 1 / dpi);
      cairo_set_source_rgb(cr_, 0, 0, 0);
      cairo_mask_surface(cr_, image.get(), 0, 0);
      cairo_restore(cr_);
      if (!check()) {
        (void)image.release();  // still a source of the page the document holds
        return false;
      }
    }
    return true;
  }

  // The boxes' lines over paper rows [first, end), in the user space of
  // paint() upright, as white text that the ink painted after it covers.
  void text(int64_t first, int64_t end) {
    if (boxes_.empty()) return;
    const CellRows cells = cell_rows(stats_.family);
    const double rpi = g_.rows_per_inch;
    cairo_save(cr_);
    // A fixed-pitch face, sized so that its characters step as the
    // printed ones do: a viewer then finds the words and their spaces.
    cairo_select_font_face(cr_, "monospace", CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_NORMAL);
    cairo_set_font_size(cr_, 1);
    cairo_text_extents_t m;
    cairo_text_extents(cr_, "M", &m);
    const double pitch = cells.pitch / rpi;
    cairo_set_font_size(cr_, m.x_advance > 0 ? pitch / m.x_advance : TEXT_SIZE);
    cairo_set_source_rgb(cr_, 1, 1, 1);
    cairo_scaled_font_t* font = cairo_get_scaled_font(cr_);
    for (const ChartBox& b : boxes_) {
      const int64_t top = (b.unit - 1) * g_.unit_rows;
      if (top + g_.unit_rows <= first || top >= end) continue;
      const int base = 60 - 10 * b.generation;
      for (int k = 0; k < 5; ++k) {
        const char* line = b.lines[k];
        const int bytes = static_cast<int>(std::strlen(line));
        const int n = b.count[k];  // characters, one a cell
        if (n == 0) continue;
        const int column = base + 5 - k;
        // On the baseline (the cell's dot column c2), a character a cell.
        const double y = across_ - static_cast<double>(paper_.margin() + CELL_DOT_COLUMNS * column + 2) / COLUMNS_PER_INCH;
        const double x = static_cast<double>(top + cells.first + cells.pitch * b.first[k] - first) / rpi;
        const double advance = pitch;
        cairo_glyph_t* glyphs = nullptr;
        int glyph_count = 0;
        cairo_text_cluster_t* clusters = nullptr;
        int cluster_count = 0;
        cairo_text_cluster_flags_t flags{};
        if (cairo_scaled_font_text_to_glyphs(font, x, y, line, bytes, &glyphs, &glyph_count, &clusters, &cluster_count,
                                             &flags) != CAIRO_STATUS_SUCCESS) {
          continue;
        }
        if (glyph_count == n) {
          for (int i = 0; i < n; ++i) {
            glyphs[i].x = x + i * advance;
            glyphs[i].y = y;
          }
        }
        cairo_show_text_glyphs(cr_, line, bytes, glyphs, glyph_count, clusters, cluster_count, flags);
        cairo_glyph_free(glyphs);
        cairo_text_cluster_free(clusters);
      }
    }
    cairo_restore(cr_);
  }

  // A label at (x, y) inches on the page.
  void label(double x, double y, const char* words, double turn = 0) {
    cairo_save(cr_);
    cairo_scale(cr_, 72, 72);
    cairo_select_font_face(cr_, "sans-serif", CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_NORMAL);
    cairo_set_font_size(cr_, LABEL_SIZE);
    cairo_set_source_rgb(cr_, 0.3, 0.3, 0.3);
    cairo_move_to(cr_, x, y);
    if (turn != 0) cairo_rotate(cr_, turn);
    cairo_show_text(cr_, words);
    cairo_restore(cr_);
  }

  void sheet_label(int64_t s, char* to, size_t size) const {
    int64_t a = 0;
    int64_t b = 0;
    if (!units_on_sheet(stats_, s, &a, &b)) {
      std::snprintf(to, size, "Sheet %lld of %lld", ll(s + 1), ll(sheets_));
    } else if (a == b) {
      std::snprintf(to, size, "Sheet %lld of %lld: unit %lld", ll(s + 1), ll(sheets_), ll(a));
    } else {
      std::snprintf(to, size, "Sheet %lld of %lld: units %lld to %lld", ll(s + 1), ll(sheets_), ll(a), ll(b));
    }
  }

  // The printable area of a page: false when the margins leave no room.
  bool area(double pw, double ph, double* aw, double* ah) {
    *aw = pw - 2 * o_.margin;
    *ah = ph - 2 * o_.margin - LABEL - (notes_.empty() ? 0 : NOTES_BAND);
    if (*aw >= 1 && *ah >= 1) return true;
    // The label's strip (and a book's notes) count too: a page 2 inches
    // square with margins of 0.4 inch has 1.2 x 1.2 inches inside them.
    std::snprintf(error_, error_size_,
                  "a page of %.2f x %.2f inches leaves the chart less than an inch each way inside margins of "
                  "%.2f inches and the %s",
                  pw, ph, o_.margin, notes_.empty() ? "page's label" : "page's label and notes");
    return false;
  }

  bool fit() {
    // The sheet upright is 11 inches wide and the paper's width high: the
    // page turned whichever way gives the larger scale.
    const double a = std::max(o_.page.width, o_.page.height);
    const double b = std::min(o_.page.width, o_.page.height);
    double best = -1;
    double pw = a;
    double ph = b;
    for (int turn = 0; turn < 2; ++turn) {
      const double w = turn == 0 ? a : b;
      const double h = turn == 0 ? b : a;
      const double k = std::min((w - 2 * o_.margin) / SHEET_INCHES, (h - 2 * o_.margin - LABEL) / across_);
      if (k > best) {
        best = k;
        pw = w;
        ph = h;
      }
    }
    double aw = 0;
    double ah = 0;
    if (!area(pw, ph, &aw, &ah)) return false;
    const double k = std::min(aw / SHEET_INCHES, ah / across_);
    const double x0 = o_.margin + (aw - SHEET_INCHES * k) / 2;
    const double y0 = o_.margin + LABEL + (ah - across_ * k) / 2;
    for (int64_t s = 0; s < sheets_; ++s) {
      new_page(pw, ph);
      cairo_save(cr_);
      cairo_scale(cr_, 72, 72);
      cairo_translate(cr_, x0, y0);
      cairo_scale(cr_, k, k);
      text(s * sheet_rows_, (s + 1) * sheet_rows_);
      const bool painted = paint(s * sheet_rows_, (s + 1) * sheet_rows_, o_.dpi * k);
      cairo_restore(cr_);
      if (!painted) return false;
      char words[160];
      sheet_label(s, words, sizeof words);
      const size_t n = std::strlen(words);
      std::snprintf(words + n, sizeof words - n, " (scale %.0f%%)", k * 100);
      label(o_.margin, o_.margin + LABEL_SIZE, words);
      foot_notes(s * sheet_rows_, (s + 1) * sheet_rows_, pw, ph);
      if (!end_page()) return false;
    }
    return true;
  }

  bool actual_size() {
    const double pw = o_.upright ? SHEET_INCHES : across_;
    const double ph = o_.upright ? across_ : SHEET_INCHES;
    for (int64_t s = 0; s < sheets_; ++s) {
      new_page(pw, ph);
      cairo_save(cr_);
      cairo_scale(cr_, 72, 72);
      if (!o_.upright) {
        // The upright view turned back a quarter turn clockwise.
        cairo_matrix_t m;
        cairo_matrix_init(&m, 0, 1, -1, 0, across_, 0);
        cairo_save(cr_);
        cairo_transform(cr_, &m);
        text(s * sheet_rows_, (s + 1) * sheet_rows_);
        cairo_restore(cr_);
      } else {
        text(s * sheet_rows_, (s + 1) * sheet_rows_);
      }
      const bool painted = paint(s * sheet_rows_, (s + 1) * sheet_rows_, o_.dpi, o_.upright);
      cairo_restore(cr_);
      if (!painted) return false;
      // The label sits in the margin beyond the print line: the top of an
      // upright page, the right-hand strip of a page as printed.
      char words[160];
      sheet_label(s, words, sizeof words);
      if (o_.upright) {
        label(0.25, 0.2, words);
      } else {
        label(pw - 0.22, 0.25, words, 1.5707963267948966);
      }
      if (!end_page()) return false;
    }
    return true;
  }

  // Crop marks at the corners of the printable area, and ticks in the
  // margins where the neighbouring pages' areas begin and end.
  void marks(double x, double y, double w, double h, double overlap, bool left, bool right, bool up, bool down) {
    cairo_save(cr_);
    cairo_scale(cr_, 72, 72);
    cairo_set_source_rgb(cr_, 0, 0, 0);
    cairo_set_line_width(cr_, 0.005);
    const double gap = 0.04;
    const double len = std::min(0.2, o_.margin - gap);
    if (len > 0.02) {
      for (const double cx : {x, x + w}) {
        for (const double cy : {y, y + h}) {
          const double sx = cx == x ? -1 : 1;
          const double sy = cy == y ? -1 : 1;
          cairo_move_to(cr_, cx + sx * gap, cy);
          cairo_line_to(cr_, cx + sx * (gap + len), cy);
          cairo_move_to(cr_, cx, cy + sy * gap);
          cairo_line_to(cr_, cx, cy + sy * (gap + len));
        }
      }
      // Alignment: where this page's overlap with each neighbour ends.
      auto tick_x = [&](double at) {
        cairo_move_to(cr_, at, y - gap);
        cairo_line_to(cr_, at, y - gap - len);
        cairo_move_to(cr_, at, y + h + gap);
        cairo_line_to(cr_, at, y + h + gap + len);
      };
      auto tick_y = [&](double at) {
        cairo_move_to(cr_, x - gap, at);
        cairo_line_to(cr_, x - gap - len, at);
        cairo_move_to(cr_, x + w + gap, at);
        cairo_line_to(cr_, x + w + gap + len, at);
      };
      if (left) tick_x(x + overlap);
      if (right) tick_x(x + w - overlap);
      if (up) tick_y(y + overlap);
      if (down) tick_y(y + h - overlap);
      cairo_stroke(cr_);
    }
    cairo_restore(cr_);
  }

  // The tiles' pages: their size (turned whichever way needs fewer), the
  // area inside their margins, and how far each is on from its neighbour.
  struct TileGrid {
    double pw = 0;
    double ph = 0;
    double aw = 0;
    double ah = 0;
    double step_w = 0;
    double step_h = 0;
    int64_t cols = 0;
    int64_t rows = 0;
  };

  bool tile_grid(TileGrid* t) {
    const double ov = o_.overlap;
    const double cw = chart_inches() * o_.scale;
    const double ch = across_ * o_.scale;
    int64_t best = -1;
    for (int turn = 0; turn < 2; ++turn) {
      const double w = turn == 0 ? std::max(o_.page.width, o_.page.height) : std::min(o_.page.width, o_.page.height);
      const double h = turn == 0 ? std::min(o_.page.width, o_.page.height) : std::max(o_.page.width, o_.page.height);
      double aw = 0;
      double ah = 0;
      if (!area(w, h, &aw, &ah)) return false;
      if (aw <= ov || ah <= ov) {
        std::snprintf(error_, error_size_, "an overlap of %.2f inches leaves the pages no room of their own", ov);
        return false;
      }
      const int64_t c = std::max<int64_t>(1, static_cast<int64_t>(std::ceil((cw - ov) / (aw - ov) - 1e-9)));
      const int64_t r = std::max<int64_t>(1, static_cast<int64_t>(std::ceil((ch - ov) / (ah - ov) - 1e-9)));
      if (best < 0 || c * r < best) {
        best = c * r;
        t->pw = w;
        t->ph = h;
        t->cols = c;
        t->rows = r;
      }
    }
    if (best > MAX_TILES) {
      std::snprintf(error_, error_size_,
                    "the tiles would take %lld pages, more than %d: give a smaller --scale, a smaller --overlap "
                    "or a larger --paper",
                    ll(best), MAX_TILES);
      return false;
    }
    area(t->pw, t->ph, &t->aw, &t->ah);
    t->step_w = t->aw - ov;
    t->step_h = t->ah - ov;
    return true;
  }

  // The overview: the whole chart small, the tiles' grid over it (the grid
  // reaches past the chart: it is what must fit), on the page turned
  // whichever way shows it larger.
  bool overview(const TileGrid& t) {
    const double k = o_.scale;
    const double ov = o_.overlap;
    const double grid_w = t.cols * t.step_w + ov;
    const double grid_h = t.rows * t.step_h + ov;
    const double q_same = std::min(t.aw / grid_w, t.ah / grid_h);
    const double turned_aw = t.ph - 2 * o_.margin;
    const double turned_ah = t.pw - 2 * o_.margin - LABEL;
    const double q_turned = std::min(turned_aw / grid_w, turned_ah / grid_h);
    const bool turn = q_turned > q_same && turned_aw >= 1 && turned_ah >= 1;
    const double q = turn ? q_turned : q_same;
    new_page(turn ? t.ph : t.pw, turn ? t.pw : t.ph);
    cairo_save(cr_);
    cairo_scale(cr_, 72, 72);
    cairo_translate(cr_, o_.margin, o_.margin + LABEL);
    cairo_save(cr_);
    cairo_scale(cr_, q * k, q * k);
    const bool painted = paint(0, chart_rows(), o_.dpi * q * k);
    cairo_restore(cr_);
    if (!painted) return false;
    cairo_set_line_width(cr_, 0.01);
    cairo_set_font_size(cr_, std::clamp(std::min(t.step_w, t.step_h) * q / 4, 0.04, 0.3));
    cairo_select_font_face(cr_, "sans-serif", CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_BOLD);
    for (int64_t r = 0; r < t.rows; ++r) {
      for (int64_t c = 0; c < t.cols; ++c) {
        const double x = c * t.step_w * q;
        const double y = r * t.step_h * q;
        const bool blank = !inked(t, r, c);
        cairo_set_source_rgb(cr_, 0.85, 0.1, 0.1);
        cairo_rectangle(cr_, x, y, t.aw * q, t.ah * q);
        cairo_stroke(cr_);
        char n[48];
        // A tile of white paper is no page: it is marked empty here.
        std::snprintf(n, sizeof n, blank ? "%s empty, no page" : "%s", tile_name(r, c).c_str());
        // Past the band the tile before repeats, whose edge would cross it.
        const double lx = x + (c > 0 ? ov * q : 0) + 0.02;
        const double ly = y + (r > 0 ? ov * q : 0) + cairo_get_font_matrix_size();
        cairo_move_to(cr_, lx, ly);
        cairo_show_text(cr_, n);
      }
    }
    cairo_restore(cr_);
    char words[200];
    std::snprintf(words, sizeof words,
                  "The whole chart: %lld row%s by %lld column%s of pages at %.0f%% of full size, %.2f inches of overlap",
                  ll(t.rows), t.rows == 1 ? "" : "s", ll(t.cols), t.cols == 1 ? "" : "s", k * 100, ov);
    label(o_.margin, o_.margin + LABEL_SIZE, words);
    return end_page();
  }

  // The paper rows tile column c shows.
  void tile_rows(const TileGrid& t, int64_t c, int64_t* first, int64_t* last) const {
    const double k = o_.scale;
    const int64_t end_row = chart_rows();
    const double x0 = c * t.step_w / k;
    const double x1 = (c * t.step_w + t.aw) / k;
    *first = std::clamp<int64_t>(static_cast<int64_t>(std::floor(x0 * g_.rows_per_inch)), 0, end_row);
    *last = std::clamp<int64_t>(static_cast<int64_t>(std::ceil(x1 * g_.rows_per_inch)), 0, end_row);
  }

  // True when the tile of row r, column c holds a dot of the paper: a
  // page of white paper is left out.
  bool inked(const TileGrid& t, int64_t r, int64_t c) const {
    int64_t first = 0;
    int64_t last = 0;
    tile_rows(t, c, &first, &last);
    // Upright, the paper's right edge is on top: the tile's band across
    // is a range of paper columns.
    const double y0 = r * t.step_h / o_.scale;
    const double y1 = (r * t.step_h + t.ah) / o_.scale;
    const int32_t lo = std::clamp<int32_t>(static_cast<int32_t>(std::floor((across_ - y1) * COLUMNS_PER_INCH)), 0,
                                           paper_.columns());
    const int32_t hi = std::clamp<int32_t>(static_cast<int32_t>(std::ceil((across_ - y0) * COLUMNS_PER_INCH)), 0,
                                           paper_.columns());
    for (int64_t row = first; row < last;) {
      const int64_t block = row / Paper::BLOCK_ROWS;
      const int64_t end = std::min(last, (block + 1) * Paper::BLOCK_ROWS);
      if (block < paper_.block_count()) {
        for (int32_t col = lo; col < hi; ++col) {
          const uint64_t* w = paper_.column_words(block, col);
          if (w == nullptr) continue;
          for (int64_t k = row; k < end; ++k) {
            const int64_t bit = k - block * Paper::BLOCK_ROWS;
            if ((w[bit / 64] >> (bit % 64)) & 1) return true;
          }
        }
      }
      row = end;
    }
    return false;
  }

  // The tile of row r, column c (from 0).
  bool tile(const TileGrid& t, int64_t r, int64_t c) {
    const double k = o_.scale;
    const double ox = o_.margin;
    const double oy = o_.margin + LABEL;
    const int64_t end_row = chart_rows();
    new_page(t.pw, t.ph);
    // The chart's inches this page shows, along and across.
    const double x0 = c * t.step_w / k;
    const double x1 = (c * t.step_w + t.aw) / k;
    const int64_t first = std::clamp<int64_t>(static_cast<int64_t>(std::floor(x0 * g_.rows_per_inch)), 0, end_row);
    const int64_t last = std::clamp<int64_t>(static_cast<int64_t>(std::ceil(x1 * g_.rows_per_inch)), 0, end_row);
    cairo_save(cr_);
    cairo_scale(cr_, 72, 72);
    cairo_rectangle(cr_, ox, oy, t.aw, t.ah);
    cairo_clip(cr_);
    cairo_translate(cr_, ox - c * t.step_w, oy - r * t.step_h);
    cairo_scale(cr_, k, k);
    cairo_translate(cr_, static_cast<double>(first) / g_.rows_per_inch, 0);
    text(first, last);
    const bool ok = first >= last || paint(first, last, o_.dpi * k);
    cairo_restore(cr_);
    if (!ok) return false;
    marks(ox, oy, t.aw, t.ah, o_.overlap, c > 0, c + 1 < t.cols, r > 0, r + 1 < t.rows);
    char words[200];
    int64_t a = 0;
    int64_t b = 0;
    if (units_in_rows(stats_, first, last, &a, &b)) {
      std::snprintf(words, sizeof words, "Row %lld of %lld, column %lld of %lld: units %lld to %lld (tile %s)",
                    ll(r + 1), ll(t.rows), ll(c + 1), ll(t.cols), ll(a), ll(b), tile_name(r, c).c_str());
    } else {
      std::snprintf(words, sizeof words, "Row %lld of %lld, column %lld of %lld (tile %s)", ll(r + 1), ll(t.rows),
                    ll(c + 1), ll(t.cols), tile_name(r, c).c_str());
    }
    // Past the tick that marks the overlap with the page on the left.
    label(o_.margin + o_.overlap + 0.1, o_.margin + LABEL_SIZE, words);
    foot_notes(first, last, t.pw, t.ph);
    return end_page();
  }

  bool tiles() {
    TileGrid t;
    if (!tile_grid(&t) || !overview(t)) return false;
    for (int64_t r = 0; r < t.rows; ++r) {
      for (int64_t c = 0; c < t.cols; ++c) {
        if (inked(t, r, c) && !tile(t, r, c)) return false;
      }
    }
    return true;
  }

  void poster_size(double* w, double* h) const {
    const double height = o_.poster_height > 0 ? o_.poster_height : across_;
    const double k = height / across_;
    *w = chart_inches() * k + 2 * o_.margin;
    *h = height + 2 * o_.margin + LABEL + (notes_.empty() ? 0 : NOTES_BAND);
  }

  bool poster(double unit) {
    const double height = o_.poster_height > 0 ? o_.poster_height : across_;
    const double k = height / across_;
    new_page(page_w_ / unit, page_h_ / unit);
    cairo_save(cr_);
    cairo_scale(cr_, 72 / unit, 72 / unit);
    cairo_translate(cr_, o_.margin, o_.margin + LABEL);
    cairo_scale(cr_, k, k);
    text(0, chart_rows());
    const double dpi = std::min(o_.dpi * k, std::sqrt(PAGE_PIXELS / std::max(1.0, chart_inches() * across_)));
    const bool painted = paint(0, chart_rows(), dpi);
    cairo_restore(cr_);
    if (!painted) return false;
    int64_t a = 0;
    int64_t b = 0;
    char words[160];
    if (units_in_rows(stats_, 0, chart_rows(), &a, &b)) {
      std::snprintf(words, sizeof words, "The whole chart: units %lld to %lld at %.0f%% of full size", ll(a), ll(b),
                    k * 100);
    } else {
      std::snprintf(words, sizeof words, "The whole chart at %.0f%% of full size", k * 100);
    }
    cairo_save(cr_);
    cairo_scale(cr_, 1 / unit, 1 / unit);
    label(o_.margin, o_.margin + LABEL_SIZE, words);
    cairo_restore(cr_);
    foot_notes(0, chart_rows(), page_w_, page_h_, unit);
    return end_page();
  }

  double cairo_get_font_matrix_size() {
    cairo_matrix_t m;
    cairo_get_font_matrix(cr_, &m);
    return m.yy;
  }

  const std::vector<PageNote>& notes_;
  const Paper& paper_;
  const StreamStats& stats_;
  const std::vector<ChartBox>& boxes_;
  const OutputOptions& o_;
  const PrinterGeometry& g_;
  double across_;  // the paper's width, inches
  int64_t sheet_rows_;
  int64_t sheets_;
  double page_w_ = 0;
  double page_h_ = 0;
  char* error_;
  size_t error_size_;
  cairo_surface_t* pdf_ = nullptr;
  cairo_t* cr_ = nullptr;
  bool cairo_failed_ = false;
  int pages_ = 0;
};

}  // namespace

bool units_on_sheet(const StreamStats& stats, int64_t sheet, int64_t* first, int64_t* last) {
  const PrinterGeometry& g = geometry(stats.family);
  const int64_t sheet_rows = int64_t{SHEET_INCHES} * g.rows_per_inch;
  const int64_t units = (stats.chart_rows + g.unit_rows - 1) / g.unit_rows;
  const int64_t a = (sheet * sheet_rows + g.unit_rows - 1) / g.unit_rows;
  const int64_t b = std::min(units, ((sheet + 1) * sheet_rows + g.unit_rows - 1) / g.unit_rows) - 1;
  *first = a + 1;
  *last = b + 1;
  return a <= b;
}

bool units_in_rows(const StreamStats& stats, int64_t first_row, int64_t end_row, int64_t* first, int64_t* last) {
  const PrinterGeometry& g = geometry(stats.family);
  const int64_t units = (stats.chart_rows + g.unit_rows - 1) / g.unit_rows;
  const int64_t a = first_row / g.unit_rows;
  const int64_t b = std::min(units, (end_row + g.unit_rows - 1) / g.unit_rows) - 1;
  *first = a + 1;
  *last = b + 1;
  return a <= b;
}

namespace {

// Inserts text[k] at at[k] (offsets into the file as it stands, in
// ascending order) and moves every offset the cross-reference table and
// startxref give to match; false when the file has no such table.
bool insert_keeping_xref(std::string& s, const std::vector<size_t>& at, const std::vector<std::string>& text) {
  const size_t xref = s.rfind("\nxref\n");
  const size_t startxref = s.rfind("startxref\n");
  if (xref == std::string::npos || startxref == std::string::npos || startxref < xref) return false;
  if (at.empty()) return true;
  auto moved = [&](size_t offset) {
    size_t d = 0;
    for (size_t k = 0; k < at.size(); ++k) d += at[k] <= offset ? text[k].size() : 0;
    return offset + d;
  };
  // The table: "xref", then sections "first count" and 20-byte entries.
  size_t p = xref + 6;
  while (p < startxref && s.compare(p, 7, "trailer") != 0) {
    const size_t eol = s.find('\n', p);
    if (eol == std::string::npos) return false;
    long long first = 0;
    long long count = 0;
    if (std::sscanf(s.c_str() + p, "%lld %lld", &first, &count) != 2 || count < 0) return false;
    p = eol + 1;
    for (long long e = 0; e < count; ++e, p += 20) {
      if (p + 20 > s.size()) return false;
      if (s[p + 17] == 'n') {
        const size_t offset = std::strtoull(s.c_str() + p, nullptr, 10);
        char entry[11];
        std::snprintf(entry, sizeof entry, "%010llu", static_cast<unsigned long long>(moved(offset)));
        s.replace(p, 10, entry);
      }
    }
  }
  const size_t number = startxref + 10;
  const size_t old_xref = std::strtoull(s.c_str() + number, nullptr, 10);
  const size_t end = s.find_first_not_of("0123456789", number);
  s.replace(number, end - number, std::to_string(moved(old_xref)));
  for (size_t k = at.size(); k-- > 0;) s.insert(at[k], text[k]);
  return true;
}

}  // namespace

bool set_user_units(std::string* pdf, const std::vector<double>& units) {
  std::string& s = *pdf;
  std::vector<size_t> at;  // where each insertion goes, in the original file
  std::vector<std::string> text;
  size_t page = 0;
  for (size_t p = s.find("/Type /Page"); p != std::string::npos; p = s.find("/Type /Page", p + 1)) {
    if (s.compare(p, 12, "/Type /Pages") == 0) continue;
    if (page >= units.size()) return false;
    const double u = units[page++];
    if (u <= 1) continue;
    char insert[48];
    std::snprintf(insert, sizeof insert, " /UserUnit %.2f", u);
    at.push_back(p + 11);
    text.emplace_back(insert);
  }
  return page == units.size() && insert_keeping_xref(s, at, text);
}

bool set_user_unit(std::string* pdf, double unit) {
  std::string& s = *pdf;
  char insert[48];
  std::snprintf(insert, sizeof insert, " /UserUnit %.2f", unit);
  std::vector<size_t> at;  // where each insertion goes, in the original file
  for (size_t p = s.find("/Type /Page"); p != std::string::npos; p = s.find("/Type /Page", p + 1)) {
    if (s.compare(p, 12, "/Type /Pages") != 0) at.push_back(p + 11);
  }
  return !at.empty() && insert_keeping_xref(s, at, std::vector<std::string>(at.size(), insert));
}

bool write_pdf(const Paper& paper, const StreamStats& stats, const std::vector<ChartBox>& boxes,
               const OutputOptions& opts, std::FILE* out, char* error, size_t error_size) {
  OutputOptions o = opts;
  if (o.dpi <= 0) o.dpi = 300;
  Writer w(paper, stats, boxes, o, error, error_size);
  return w.write(out);
}

bool add_pdf_pages(const PdfDocument& doc, const Paper& paper, const StreamStats& stats,
                   const std::vector<ChartBox>& boxes, const std::vector<PageNote>& notes, const OutputOptions& opts,
                   char* error, size_t error_size, bool* cairo_failed, int* pages, double* user_unit) {
  OutputOptions o = opts;
  if (o.dpi <= 0) o.dpi = 300;
  Writer w(paper, stats, boxes, o, error, error_size, &notes);
  return w.add_to(doc.surface, doc.cr, cairo_failed, pages, user_unit);
}

int64_t pdf_page_count(const Paper& paper, const StreamStats& stats, const OutputOptions& opts) {
  char error[256];
  const std::vector<ChartBox> none;
  Writer w(paper, stats, none, opts, error, sizeof error);
  return w.page_count();
}

std::string pdf_tile_of_box(PrinterFamily family, double paper_inches, int64_t units, const OutputOptions& opts,
                            int64_t unit, int generation) {
  const Paper paper(static_cast<int32_t>(std::lround(paper_inches * COLUMNS_PER_INCH)));
  StreamStats stats;
  stats.family = family;
  stats.chart_rows = units * geometry(family).unit_rows;
  char error[256];
  const std::vector<ChartBox> none;
  Writer w(paper, stats, none, opts, error, sizeof error);
  return w.tile_of_box(unit, generation);
}

cairo_status_t pdf_write_to(void* closure, const unsigned char* data, unsigned int length) {
  auto* sink = static_cast<PdfSink*>(closure);
  if (sink->error == 0 && std::fwrite(data, 1, length, sink->out) != length) sink->error = errno != 0 ? errno : EIO;
  return CAIRO_STATUS_SUCCESS;
}

cairo_status_t pdf_write_to_string(void* closure, const unsigned char* data, unsigned int length) {
  try {
    static_cast<std::string*>(closure)->append(reinterpret_cast<const char*>(data), length);
  } catch (const std::bad_alloc&) {
    return CAIRO_STATUS_NO_MEMORY;
  }
  return CAIRO_STATUS_SUCCESS;
}

}  // namespace kin::preview

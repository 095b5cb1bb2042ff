/*
 * Samples the dots stored in Paper into packed image rows, one strip per call. The Renderer
 * constructor fixes scale, dot radius and image size; render() clears the strip and hands it to
 * the upright or the printed drawing, and both collect runs of dots through for_each_run and ink
 * them with set_span. A strip depends on the paper, the options and its row numbers alone, so
 * strips may be asked for in any order. GreyRows and CroppedRows draw from another image, which
 * they hold by reference and which must outlive them, as the paper must outlive its Renderer.
 * ink_box yields a rectangle in the Renderer's own pixels.
 */
#include "preview/render.h"

#include <algorithm>
#include <array>
#include <climits>
#include <cmath>
#include <cstring>
#include <vector>

namespace kin::preview {

namespace {

// Image sizes are whole pixels; a length that is a whole number of pixels
// must not gain one from the rounding of its product.
int64_t pixels(double inches, double dpi) {
  // A product of 850.0000000001 gives 850 pixels, while 850.3 still gives 851.
  return static_cast<int64_t>(std::ceil(inches * dpi - 1e-6));
}

// Sets pixels a..b (inclusive) of one image row.
inline void set_span(uint8_t* row, int64_t width, int64_t a, int64_t b) {
  // Callers pass spans that stick out of the image or hold no pixel at all (a > b), and rely on
  // the clipping here.
  if (a < 0) a = 0;
  if (b >= width) b = width - 1;
  if (a > b) return;
  const int64_t first = a >> 3;
  const int64_t last = b >> 3;
  // The leftmost pixel is the high bit: for a = 3 and b = 5 head is 0x1F and tail 0xFC, and their
  // overlap 0x1C is pixels 3 to 5.
  const uint8_t head = static_cast<uint8_t>(0xFF >> (a & 7));
  const uint8_t tail = static_cast<uint8_t>(0xFF << (7 - (b & 7)));
  if (first == last) {
    row[first] |= head & tail;
    return;
  }
  row[first] |= head;
  if (last > first + 1) std::memset(row + first + 1, 0xFF, static_cast<size_t>(last - first - 1));
  row[last] |= tail;
}

// The image rows that one column of dots touches, with the half-length of
// the dots' chord on each.
struct Chord {
  // Counted from the top of the whole image; the strip's first row is subtracted where the buffer
  // is addressed.
  int64_t row;
  // Stays 0 in the crisp look, which takes its spans from the dot positions instead.
  double half;  // inches
};
constexpr int MAX_CHORDS = 64;  // enough for the highest resolution offered

}  // namespace

Renderer::Renderer(const Paper& paper, const RenderOptions& opts)
    : paper_(paper), opts_(opts) {
  const PrinterGeometry& g = geometry(opts.family);
  rows_per_inch_ = g.rows_per_inch;
  paper_inches_ = static_cast<double>(paper.columns()) / COLUMNS_PER_INCH;
  // The floor on the radius is half a pixel's diagonal, the farthest a point can be from the
  // nearest pixel centre. At 100 dpi that is 0.0071 inches, which leaves the 0.0079 of an 8-pin
  // dot alone but raises the 0.0053 of a 24-pin dot.
  const double diameter = opts.family == PrinterFamily::kLq24 ? DOT_DIAMETER_LQ24 : DOT_DIAMETER_IBM8;
  // A dot is never smaller than a pixel's reach, so that at a low resolution
  // no dot (and no thin line) falls between the pixel centres.
  radius_ = std::max(diameter / 2, std::sqrt(0.5) / opts.dpi);
  // end_row is exclusive, so the default options show a stretch of length zero.
  const double length = static_cast<double>(opts.end_row - opts.first_row) / rows_per_inch_;
  if (opts.upright) {
    width_ = pixels(length, opts.dpi);
    height_ = pixels(paper_inches_, opts.dpi);
  } else {
    width_ = pixels(paper_inches_, opts.dpi);
    height_ = pixels(length, opts.dpi);
  }
}

// Positions are fractional and neither rounded nor clamped: pixel k covers k to k + 1 and has its
// centre at k + 0.5.
double Renderer::pixel_x(double x_in, double y_in) const {
  return opts_.dpi * (opts_.upright ? y_in : x_in);
}

double Renderer::pixel_y(double x_in, double y_in) const {
  // Measured up from the rounded height, as in render_upright. Using the exact paper width instead
  // would shift labels against the dots whenever the height was rounded up.
  return opts_.upright ? static_cast<double>(height_) - opts_.dpi * x_in : opts_.dpi * y_in;
}

// Calls fn(j0, j1) for every run of dots j0..j1 of one column within rows lo..hi-1.
template <typename Fn>
void Renderer::for_each_run(int32_t column, int64_t lo, int64_t hi, Fn&& fn) const {
  // Callers widen their range by the reach of a dot, so lo may be negative and hi may lie past the
  // last block.
  lo = std::max<int64_t>(lo, 0);
  hi = std::min<int64_t>(hi, paper_.block_count() * Paper::BLOCK_ROWS);
  int64_t open = -1;  // start of a run that goes on past the word read last
  for (int64_t b = lo / Paper::BLOCK_ROWS; b * Paper::BLOCK_ROWS < hi; ++b) {
    const int64_t block_start = b * Paper::BLOCK_ROWS;
    const uint64_t* words = paper_.column_words(b, column);
    if (words == nullptr) {
      // A block without words is white, so a run still open ends on the row just before it.
      if (open >= 0) fn(open, block_start - 1);
      open = -1;
      continue;
    }
    for (int w = 0; w < Paper::WORDS_PER_COLUMN; ++w) {
      const int64_t base = block_start + 64 * w;
      if (base + 64 <= lo) continue;
      if (base >= hi) break;
      uint64_t x = words[w];
      // Bit 0 is the word's first row. With base 64 and lo 70 the shift of 6 clears rows 64 to 69.
      // The two tests above keep both shift counts between 1 and 63; a shift by 64 would be
      // undefined.
      if (base < lo) x &= ~uint64_t{0} << (lo - base);
      if (base + 64 > hi) x &= ~(~uint64_t{0} << (hi - base));
      // An empty word may be skipped only while no run is open; otherwise the loop below has to
      // close the run at base - 1.
      if (x == 0 && open < 0) continue;
      int pos = 0;
      while (pos < 64) {
        if (open >= 0) {
          // The loop looks in turn for the next set bit and the next clear bit. For x = 0x70 it
          // opens at bit 4, finds the first zero at bit 7 and reports base + 4 to base + 6.
          // Leaving when the mask is zero keeps __builtin_ctzll off a zero argument, and leaves a
          // run that reaches bit 63 open for the next word.
          const uint64_t zeros = ~x & (~uint64_t{0} << pos);
          if (zeros == 0) break;
          const int z = __builtin_ctzll(zeros);
          fn(open, base + z - 1);
          open = -1;
          pos = z;
        } else {
          const uint64_t ones = x & (~uint64_t{0} << pos);
          if (ones == 0) break;
          const int o = __builtin_ctzll(ones);
          open = base + o;
          pos = o;
        }
      }
    }
  }
  // Reached when hi falls on a word boundary. A hi inside a word has its upper bits masked to
  // zero, which closes the run in the loop.
  if (open >= 0) fn(open, hi - 1);
}

void Renderer::render(int64_t first, int count, uint8_t* buf) const {
  // Drawing only ever sets bits, so old contents of buf would show through without this.
  std::memset(buf, 0, static_cast<size_t>(count) * row_bytes());
  if (opts_.upright) {
    render_upright(first, count, buf);
  } else {
    render_printed(first, count, buf);
  }
}

// Image rows run along the paper: row V shows one line across the carriage,
// the paper's right edge at the top.
void Renderer::render_upright(int64_t first, int count, uint8_t* buf) const {
  const double d = opts_.dpi;
  const double rpi = rows_per_inch_;
  // The image is the printer's view turned: its last row holds the paper's
  // left edge, whole pixels from there up.
  const double w = static_cast<double>(height_) / d;
  const double r = radius_;
  const double y0 = static_cast<double>(opts_.first_row) / rpi;
  const size_t rb = row_bytes();
  const int64_t last = first + count - 1;
  // Dots centred just outside the stretch still reach into it with their rims, so the rows on
  // either side are read too; set_span cuts off what falls outside the image.
  const int64_t reach = static_cast<int64_t>(std::ceil(r * rpi)) + 1;
  const int64_t lo = opts_.first_row - reach;
  const int64_t hi = opts_.end_row + reach;

  // All dots of a column share the same chords, so these are worked out once a column and reused
  // for each run.
  Chord chords[MAX_CHORDS];
  for (int32_t i = 0; i < paper_.columns(); ++i) {
    const double x = (i + 0.5) / COLUMNS_PER_INCH;
    // At 100 dpi the image is 850 rows high and column 0 gets u = 849.58, which puts it on the
    // last row.
    const double u = d * (w - x);  // the column's place on the image, in pixels
    int64_t v_lo;
    int64_t v_hi;
    if (opts_.crisp) {
      const double half = d * 0.5 / COLUMNS_PER_INCH;
      // The crisp look inks each pixel that the column's cell touches, even in part.
      v_lo = static_cast<int64_t>(std::floor(u - half));
      v_hi = static_cast<int64_t>(std::ceil(u + half)) - 1;
    } else {
      // A round dot inks the pixels whose centres it covers: v + 0.5 must lie between u - d * r
      // and u + d * r.
      v_lo = static_cast<int64_t>(std::ceil(u - d * r - 0.5));
      v_hi = static_cast<int64_t>(std::floor(u + d * r - 0.5));
    }
    // Cutting to the strip keeps the row addresses below inside buf, and lets columns that miss
    // the strip go before their words are read.
    v_lo = std::max(v_lo, first);
    v_hi = std::min(v_hi, last);
    if (v_lo > v_hi) continue;
    int n = 0;
    // The bound on n keeps the loop inside the array. An 8-pin dot at 600 dpi covers about 9.4
    // rows, far below it.
    for (int64_t v = v_lo; v <= v_hi && n < MAX_CHORDS; ++v) {
      double half = 0;
      if (!opts_.crisp) {
        // The pixel's centre is taken back to inches to get its distance from the column; the
        // max() keeps a rounding error at the rim from reaching sqrt as a negative number.
        const double dx = (w - (static_cast<double>(v) + 0.5) / d) - x;
        half = std::sqrt(std::max(0.0, r * r - dx * dx));
      }
      chords[n++] = {v, half};
    }
    for_each_run(i, lo, hi, [&](int64_t j0, int64_t j1) {
      for (int k = 0; k < n; ++k) {
        uint8_t* row = buf + static_cast<size_t>(chords[k].row - first) * rb;
        if (opts_.crisp) {
          const double a = static_cast<double>(j0) / rpi - y0;
          const double b = static_cast<double>(j1 + 1) / rpi - y0;
          set_span(row, width_, static_cast<int64_t>(std::floor(d * a)),
                   static_cast<int64_t>(std::ceil(d * b)) - 1);
          continue;
        }
        const double h = chords[k].half;
        // Dot centres stand 1 / rpi apart and each covers 2 * h. At 216 rows to the inch h = 0.003
        // gives 1.3, one span from first dot to last; h = 0.002 gives 0.86, and white may remain
        // between the dots, so they are drawn singly.
        if (2 * h * rpi >= 1) {  // the dots of the run overlap: one span
          const double a = (static_cast<double>(j0) + 0.5) / rpi - h - y0;
          const double b = (static_cast<double>(j1) + 0.5) / rpi + h - y0;
          set_span(row, width_, static_cast<int64_t>(std::ceil(d * a - 0.5)),
                   static_cast<int64_t>(std::floor(d * b - 0.5)));
          continue;
        }
        for (int64_t j = j0; j <= j1; ++j) {
          const double c = (static_cast<double>(j) + 0.5) / rpi - y0;
          // A short chord may cover no pixel centre; its start then lies past its end and set_span
          // draws nothing.
          set_span(row, width_, static_cast<int64_t>(std::ceil(d * (c - h) - 0.5)),
                   static_cast<int64_t>(std::floor(d * (c + h) - 0.5)));
        }
      }
    });
  }
}

// Image rows run across the carriage, as the paper leaves the printer.
void Renderer::render_printed(int64_t first, int count, uint8_t* buf) const {
  const double d = opts_.dpi;
  const double rpi = rows_per_inch_;
  const double r = radius_;
  const double y0 = static_cast<double>(opts_.first_row) / rpi;
  const size_t rb = row_bytes();
  const int64_t last = first + count - 1;
  // Paper rows whose dots can reach the strip.
  const double top = y0 + static_cast<double>(first) / d;
  const double bottom = y0 + static_cast<double>(last + 1) / d;
  const double reach = opts_.crisp ? 0.0 : r;
  // The extra row on each side takes up rounding. Rows read in excess do no harm, as each dot is
  // cut to the strip below.
  const int64_t lo = static_cast<int64_t>(std::floor((top - reach) * rpi)) - 1;
  const int64_t hi = static_cast<int64_t>(std::ceil((bottom + reach) * rpi)) + 1;

  for (int32_t i = 0; i < paper_.columns(); ++i) {
    const double x = (i + 0.5) / COLUMNS_PER_INCH;
    for_each_run(i, lo, hi, [&](int64_t j0, int64_t j1) {
      // Here the dots of a run lie below one another on the image, so they cannot be merged into a
      // span along a row.
      for (int64_t j = j0; j <= j1; ++j) {
        if (opts_.crisp) {
          // The row limits are cut to the strip because set_span checks columns but not rows.
          const int64_t ra = std::max<int64_t>(
              first, static_cast<int64_t>(std::floor(d * (static_cast<double>(j) / rpi - y0))));
          const int64_t rz = std::min<int64_t>(
              last, static_cast<int64_t>(std::ceil(d * (static_cast<double>(j + 1) / rpi - y0))) - 1);
          // At 150 dpi column 0 covers pixels 0 to 1 and column 1 pixels 1 to 2: neighbours share
          // the pixel they both touch, so no white seam shows between them.
          const int64_t ca = static_cast<int64_t>(std::floor(d * i / COLUMNS_PER_INCH));
          const int64_t cz = static_cast<int64_t>(std::ceil(d * (i + 1) / COLUMNS_PER_INCH)) - 1;
          for (int64_t v = ra; v <= rz; ++v) {
            set_span(buf + static_cast<size_t>(v - first) * rb, width_, ca, cz);
          }
          continue;
        }
        const double c = (static_cast<double>(j) + 0.5) / rpi - y0;
        const int64_t ra = std::max<int64_t>(first, static_cast<int64_t>(std::ceil(d * (c - r) - 0.5)));
        const int64_t rz = std::min<int64_t>(last, static_cast<int64_t>(std::floor(d * (c + r) - 0.5)));
        for (int64_t v = ra; v <= rz; ++v) {
          // From here on a dot follows the centre rule of the upright view with the axes
          // exchanged, so both views ink the same pixels.
          const double dy = (static_cast<double>(v) + 0.5) / d - c;
          const double h = std::sqrt(std::max(0.0, r * r - dy * dy));
          set_span(buf + static_cast<size_t>(v - first) * rb, width_,
                   static_cast<int64_t>(std::ceil(d * (x - h) - 0.5)),
                   static_cast<int64_t>(std::floor(d * (x + h) - 0.5)));
        }
      }
    });
  }
}

// Sizes round up: 850 fine pixels give 213 grey ones, the last of which has two real sample
// columns and counts the others as white.
GreyRows::GreyRows(const Renderer& fine)
    : fine_(fine),
      width_((fine.width() + SAMPLES - 1) / SAMPLES),
      height_((fine.height() + SAMPLES - 1) / SAMPLES) {}

void GreyRows::render(int64_t first, int count, uint8_t* buf) const {
  const size_t fine_bytes = fine_.row_bytes();
  const size_t out_bytes = row_bytes();
  std::vector<uint8_t> fine(fine_bytes * SAMPLES);
  // The level of k inked samples of 16, rounded.
  static constexpr auto LEVEL = [] {
    std::array<uint8_t, 17> l{};
    // One sample of 16 gives level 1, eight give 8 and all sixteen give 15, so even a single
    // sample leaves a trace.
    for (int k = 0; k <= 16; ++k) l[static_cast<size_t>(k)] = static_cast<uint8_t>((k * (GREY_LEVELS - 1) + 8) / 16);
    return l;
  }();
  for (int y = 0; y < count; ++y) {
    const int64_t top = (first + y) * SAMPLES;
    // The last grey row may have fewer than four fine rows under it; the rest of the buffer stays
    // zero and counts as white.
    const int rows = static_cast<int>(std::min<int64_t>(SAMPLES, fine_.height() - top));
    std::memset(fine.data(), 0, fine.size());
    if (rows > 0) fine_.render(top, rows, fine.data());
    uint8_t* out = buf + static_cast<size_t>(y) * out_bytes;
    std::memset(out, 0, out_bytes);
    // A fine byte holds the samples of two pixels, a nibble each, as an
    // output byte holds their two levels.
    for (size_t k = 0; k < fine_bytes && k < out_bytes; ++k) {
      const uint8_t b0 = fine[k];
      const uint8_t b1 = fine[fine_bytes + k];
      const uint8_t b2 = fine[2 * fine_bytes + k];
      const uint8_t b3 = fine[3 * fine_bytes + k];
      // The output row is already cleared, so white needs no work.
      if ((b0 | b1 | b2 | b3) == 0) continue;
      // The high nibble is the left pixel. Rows 0xF0, 0xF0, 0 and 0 give it 8 samples, hence level
      // 8, and the output byte is 0x80.
      const int hi = __builtin_popcount(b0 >> 4) + __builtin_popcount(b1 >> 4) + __builtin_popcount(b2 >> 4) +
                     __builtin_popcount(b3 >> 4);
      const int lo = __builtin_popcount(b0 & 15u) + __builtin_popcount(b1 & 15u) + __builtin_popcount(b2 & 15u) +
                     __builtin_popcount(b3 & 15u);
      out[k] = static_cast<uint8_t>(LEVEL[static_cast<size_t>(hi)] << 4 | LEVEL[static_cast<size_t>(lo)]);
    }
  }
}

// The rectangle is in pixels of the whole image and must lie within it: render() passes its rows
// on unchecked.
CroppedRows::CroppedRows(const ImageRows& whole, int64_t x, int64_t y, int64_t width, int64_t height)
    : whole_(whole), x_(x), y_(y), width_(width), height_(height) {}

void CroppedRows::render(int64_t first, int count, uint8_t* buf) const {
  const size_t whole_bytes = whole_.row_bytes();
  const size_t out_bytes = row_bytes();
  // The whole image can only be drawn at full width, so the strip goes into a buffer of its own
  // before the columns are cut out.
  std::vector<uint8_t> rows(whole_bytes * static_cast<size_t>(count));
  whole_.render(y_ + first, count, rows.data());
  // With 4 bits a pixel, x = 5 starts at bit 20: byte 2 with a shift of 4.
  const int64_t from = x_ * whole_.bit_depth();  // bits
  const int shift = static_cast<int>(from % 8);
  const int64_t tail = (width_ * whole_.bit_depth()) % 8;
  for (int r = 0; r < count; ++r) {
    const uint8_t* src = rows.data() + static_cast<size_t>(r) * whole_bytes + from / 8;
    const size_t left = whole_bytes - static_cast<size_t>(from / 8);
    uint8_t* out = buf + static_cast<size_t>(r) * out_bytes;
    for (size_t k = 0; k < out_bytes; ++k) {
      // The last output byte may need bits past the end of the source row; they read as zero.
      const unsigned a = k < left ? src[k] : 0;
      const unsigned b = k + 1 < left ? src[k + 1] : 0;
      out[k] = static_cast<uint8_t>(shift == 0 ? a : (a << shift | b >> (8 - shift)));
    }
    // Clears pixels that belong to the image right of the rectangle. A width of 13 one-bit pixels
    // leaves a tail of 5 and the mask 0xF8.
    if (tail != 0) out[out_bytes - 1] &= static_cast<uint8_t>(0xFF << (8 - tail));
  }
}

// Scans the whole paper, not just the stretch shown, and lets the clamping cut the result to the
// image. The image must be at least one pixel each way, or the clamp bounds would cross. The
// outputs are left untouched when it returns false.
bool ink_box(const Paper& paper, const Renderer& r, double margin, int64_t* x, int64_t* y, int64_t* width,
             int64_t* height) {
  int32_t c0 = paper.columns();
  int32_t c1 = -1;
  int64_t j0 = INT64_MAX;
  int64_t j1 = -1;
  for (int64_t b = 0; b < paper.block_count(); ++b) {
    for (int32_t c = 0; c < paper.columns(); ++c) {
      const uint64_t* words = paper.column_words(b, c);
      if (words == nullptr) continue;
      for (int w = 0; w < Paper::WORDS_PER_COLUMN; ++w) {
        if (words[w] == 0) continue;
        c0 = std::min(c0, c);
        c1 = std::max(c1, c);
        const int64_t base = b * Paper::BLOCK_ROWS + 64 * w;
        // The lowest set bit is the first inked row and the highest the last: 0x70 gives 4 and 6.
        // Both builtins need a word that is not zero, hence the test above.
        j0 = std::min(j0, base + __builtin_ctzll(words[w]));
        j1 = std::max(j1, base + 63 - __builtin_clzll(words[w]));
      }
    }
  }
  if (c1 < 0) return false;
  // The box's corners in inches (across from the left edge, along from the
  // top of the stretch shown), and the image's pixels they fall in.
  const double rpi = r.rows_per_inch();
  const double xs[2] = {static_cast<double>(c0) / COLUMNS_PER_INCH - margin,
                        static_cast<double>(c1 + 1) / COLUMNS_PER_INCH + margin};
  const double ys[2] = {static_cast<double>(j0 - r.first_row()) / rpi - margin,
                        static_cast<double>(j1 + 1 - r.first_row()) / rpi + margin};
  // The upright view turns the paper, so its left edge has the largest pixel_y; taking the
  // extremes over all four corners works for either view.
  double px0 = 1e300, px1 = -1e300, py0 = 1e300, py1 = -1e300;
  for (double a : xs) {
    for (double b : ys) {
      px0 = std::min(px0, r.pixel_x(a, b));
      px1 = std::max(px1, r.pixel_x(a, b));
      py0 = std::min(py0, r.pixel_y(a, b));
      py1 = std::max(py1, r.pixel_y(a, b));
    }
  }
  // Rounds outwards and keeps the far side at least one pixel beyond the near one, so the
  // rectangle is never empty.
  const int64_t x0 = std::clamp<int64_t>(static_cast<int64_t>(std::floor(px0)), 0, r.width() - 1);
  const int64_t x1 = std::clamp<int64_t>(static_cast<int64_t>(std::ceil(px1)), x0 + 1, r.width());
  const int64_t y0 = std::clamp<int64_t>(static_cast<int64_t>(std::floor(py0)), 0, r.height() - 1);
  const int64_t y1 = std::clamp<int64_t>(static_cast<int64_t>(std::ceil(py1)), y0 + 1, r.height());
  *x = x0;
  *y = y0;
  *width = x1 - x0;
  *height = y1 - y0;
  return true;
}

}  // namespace kin::preview

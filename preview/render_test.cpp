/*
 * Checks rendered pixels against positions worked out from the printers' geometry. Synthetic
 * printer streams are played through StreamReader onto a Paper, rendered in strips and gathered in
 * a Bitmap, which the tests then scan for ink along single rows or columns. Most checks are
 * repeated for both printer families and for a list of resolutions and dot shapes. One test also
 * listens to the stream directly, to count strikes that the raster cannot tell apart. The last one
 * compares the synthetic streams and their line tiles with the output of the real band printers,
 * so that the other tests rest on true input.
 */
#include "preview/render.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "compose/unit_grid.h"
#include "preview/paper.h"
#include "preview/stream.h"
#include "testing/printer_streams.h"
#include "print/ibm8/band_printer.h"
#include "print/ibm8/glyph_set.h"
#include "print/lq24/band_printer.h"
#include "print/lq24/glyph_set.h"
#include "print/printer_stream.h"
#include "testing/fake_platform.h"

namespace kin::preview {
namespace {

using fakes::Unit;

constexpr int32_t PAPER_COLUMNS = 1020;  // 8.5 inches

struct Bitmap {
  int64_t width = 0;
  int64_t height = 0;
  size_t row_bytes = 0;
  std::vector<uint8_t> bits;
  bool ink(int64_t x, int64_t y) const {
    // Outside the image counts as white, so scans may look at x - 1 from column 0 and search
    // windows may pass the edges.
    if (x < 0 || y < 0 || x >= width || y >= height) return false;
    return (bits[static_cast<size_t>(y) * row_bytes + static_cast<size_t>(x >> 3)] >> (7 - (x & 7))) & 1;
  }
};

struct Rendered {
  Bitmap image;
  StreamStats stats;
  double dpi;
};

// Plays the stream onto paper and renders it whole, in strips of 7 rows so
// that the seams between strips are crossed too.
Rendered render(const std::string& bytes, double dpi, bool crisp = false, bool upright = true) {
  Paper paper(PAPER_COLUMNS);
  // The family is left for the reader to find in the stream; the options take it from the stats
  // once finish() has run.
  StreamReader reader(PrinterFamily::kUnknown, paper.line_columns(), &paper);
  // EXPECT rather than ASSERT, because a fatal assertion cannot be used in a function that returns
  // a value.
  EXPECT_TRUE(reader.feed(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()));
  EXPECT_TRUE(reader.finish()) << reader.error().message;
  RenderOptions opts;
  opts.family = reader.stats().family;
  opts.dpi = dpi;
  opts.crisp = crisp;
  opts.upright = upright;
  opts.end_row = reader.stats().paper_rows();
  const Renderer r(paper, opts);
  Rendered out{{r.width(), r.height(), r.row_bytes(), {}}, reader.stats(), dpi};
  out.image.bits.resize(r.row_bytes() * static_cast<size_t>(r.height()));
  for (int64_t first = 0; first < r.height(); first += 7) {
    // The last strip is cut to what is left: 850 rows make 121 strips of 7 and one of 3.
    const int rows = static_cast<int>(std::min<int64_t>(7, r.height() - first));
    r.render(first, rows, out.image.bits.data() + static_cast<size_t>(first) * r.row_bytes());
  }
  return out;
}

std::string chart(bool ibm8, const std::vector<Unit>& units) {
  return ibm8 ? fakes::ibm8_chart(units) : fakes::lq24_chart(units);
}

// Upright view: image row of a dot column across the carriage, image column
// of a distance down the paper.
double upright_row(double dpi, int cell_column, double dot_column) {
  // A cell is 14 dot columns wide, and the 0.5 moves to the centre of the dot.
  const double x = (LEFT_MARGIN_COLUMNS + 14 * cell_column + dot_column + 0.5) / COLUMNS_PER_INCH;
  // Repeats the renderer's rounded height, from which upright rows are measured. At 217 dpi the
  // paper is 1844.5 pixels wide and the image 1845 rows high; leaving out the rounding would put
  // each expected row half a pixel off.
  return std::ceil(dpi * PAPER_COLUMNS / 120.0 - 1e-6) - dpi * x;
}

struct Look {
  double dpi;
  bool crisp;
};
// A dot column is 0.83 of a pixel wide at 100 dpi and 5 pixels at 600, so columns both narrower
// and wider than a pixel are covered; 217 dpi makes the paper's width a fraction of a pixel.
const Look LOOKS[] = {{100, false}, {150, false}, {217, false}, {600, false}, {150, true}, {600, true}};

TEST(Render, PaperAdvancesElevenSixthsInchPerUnitWithoutDrift) {
  for (bool ibm8 : {true, false}) {
    // Twenty-four units are long enough for a small error in each to add up: at 600 dpi the last
    // box starts 23 * 1100 = 25300 pixels after the first, and may be off by one.
    std::vector<Unit> units(24);
    for (Unit& u : units) fakes::draw_box(u, 0);
    const std::string bytes = chart(ibm8, units);
    for (const Look& look : LOOKS) {
      const Rendered r = render(bytes, look.dpi, look.crisp);
      // Along an image row through the middle of the box: the first ink of
      // each unit is its box's left side.
      const int64_t v = static_cast<int64_t>(upright_row(look.dpi, 63, 7));
      std::vector<int64_t> starts;
      for (int64_t x = 0; x < r.image.width; ++x) {
        // A start is an inked pixel with white on its left, so a side several pixels thick counts
        // once.
        if (r.image.ink(x, v) && !r.image.ink(x - 1, v)) starts.push_back(x);
      }
      // Fatal, since the loop below indexes starts by 2 * k, the left side of box k.
      ASSERT_EQ(starts.size(), 2 * units.size()) << "both sides of every box, dpi " << look.dpi;
      for (size_t k = 0; k < units.size(); ++k) {
        // Each start is measured from the first one, not from its neighbour, so that rounding
        // cannot build up unseen. At 100 dpi a unit is 183.33 pixels and box 3 is due 550 pixels
        // along.
        const double want = static_cast<double>(starts[0]) + look.dpi * 11.0 / 6.0 * static_cast<double>(k);
        EXPECT_LE(std::abs(static_cast<double>(starts[2 * k]) - want), 1.0)
            << (ibm8 ? "8-pin" : "24-pin") << " unit " << k << " at " << look.dpi << " dpi"
            << (look.crisp ? " crisp" : "");
      }
    }
  }
}

// A sibling line runs through three units and their gap rows: on paper its
// dots follow each other with no gap, and on the 24-pin family no row is
// struck twice.
TEST(Render, SiblingLineThroughUnitsAndGapRowsIsUnbroken) {
  for (bool ibm8 : {true, false}) {
    // The first and last units stay without the line, so both its ends lie inside the paper and
    // can be measured.
    std::vector<Unit> units(5);
    for (int k = 1; k <= 3; ++k) fakes::draw_sibling_line(units[static_cast<size_t>(k)], 38, ibm8);
    const std::string bytes = chart(ibm8, units);

    // Counts how often each paper row is struck at one dot column. The paper holds one bit a dot
    // and could not show a second strike.
    class Strikes : public DotSink {
     public:
      // Five units of 396 rows, the longer of the two families, make 1980.
      std::vector<int> count = std::vector<int>(5 * 400, 0);
      void image(PrinterFamily f, int64_t row, int32_t column, const uint8_t* data, int32_t n) override {
        const PrinterGeometry& g = geometry(f);
        // The first dot column of cell 38, counted from the start of the print line; upright_row
        // works on the paper and adds the left margin itself.
        const int32_t c0 = 14 * 38;
        // Data that does not cover this column is passed over, which also keeps the index below
        // within data.
        if (column > c0 || column + n <= c0) return;
        // The high bit of the first byte is the top pin. Bit 2 of byte 1 is pin 10, which strikes
        // 10 * pin_pitch rows below the top one.
        for (int b = 0; b < g.bytes_per_column; ++b)
          for (int bit = 0; bit < 8; ++bit)
            if (data[(c0 - column) * g.bytes_per_column + b] & (0x80 >> bit))
              ++count[static_cast<size_t>(row + (8 * b + bit) * g.pin_pitch)];
      }
    } strikes;
    StreamReader reader(PrinterFamily::kUnknown, 990, &strikes);
    ASSERT_TRUE(reader.feed(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()));
    int64_t first = -1;
    int64_t last = -1;
    for (int64_t row = 0; row < static_cast<int64_t>(strikes.count.size()); ++row) {
      if (strikes.count[static_cast<size_t>(row)] == 0) continue;
      if (first < 0) first = row;
      last = row;
    }
    // Rows to a unit, gap included. Both come to 11/6 inch: 396 at 216 rows to the inch and 330 at
    // 180.
    const int unit = ibm8 ? 396 : 330;
    // Three units are 1188 rows on 8 pins and 990 on 24; the line may run over by at most 21 or 24
    // rows but may not fall short.
    EXPECT_LE(last - first + 1, 3 * unit + (ibm8 ? 21 : 24));
    EXPECT_GE(last - first + 1, 3 * unit);
    for (int64_t row = first; row <= last; ++row) {
      EXPECT_GE(strikes.count[static_cast<size_t>(row)], 1) << "gap at row " << row;
      if (!ibm8) {
        EXPECT_EQ(strikes.count[static_cast<size_t>(row)], 1) << "overlap at row " << row;
      }
    }

    for (const Look& look : LOOKS) {
      const Rendered r = render(bytes, look.dpi, look.crisp);
      // With 0.5 the scan runs along the border between dot columns 0 and 1, with 0 through the
      // centre of column 0.
      const int64_t v = static_cast<int64_t>(upright_row(look.dpi, 38, ibm8 ? 0 : 0.5));
      int64_t a = -1;
      int64_t z = -1;
      for (int64_t x = 0; x < r.image.width; ++x) {
        if (!r.image.ink(x, v)) continue;
        if (a < 0) a = x;
        z = x;
      }
      // Fatal, as without any ink the scan for white below would have no start.
      ASSERT_GE(a, 0);
      // Three units are 5.5 inches: 550 pixels at 100 dpi, give or take 3, and 3300 at 600 dpi,
      // give or take 18.
      EXPECT_NEAR(static_cast<double>(z - a), look.dpi * 3 * 11.0 / 6.0, look.dpi * 0.03);
      int white = 0;
      for (int64_t x = a; x <= z; ++x) white += !r.image.ink(x, v);
      EXPECT_EQ(white, 0) << (ibm8 ? "8-pin" : "24-pin") << " at " << look.dpi << " dpi"
                          << (look.crisp ? " crisp" : "");
    }
  }
}

// The image row of a box edge: the middle of its ink across the carriage.
double edge_row(const Rendered& r, int64_t x, double from, double to) {
  double sum = 0;
  int n = 0;
  for (int64_t v = static_cast<int64_t>(from); v <= static_cast<int64_t>(to); ++v) {
    if (r.image.ink(x, v)) {
      sum += static_cast<double>(v);
      ++n;
    }
  }
  // Ink on rows 10 to 12 gives 11.5, the middle of row 11 on the scale that upright_row uses. No
  // ink gives -1, a row outside the image.
  return n == 0 ? -1 : sum / n + 0.5;
}

// Every generation's box: its top and bottom side stand where the grid's
// cell columns put them, in both families alike.
TEST(Render, BoxOutlinesStandAtTheColumnsOfTheGrid) {
  std::vector<Unit> units(1);
  // Seven boxes share the unit without overlapping: generation g starts at cell column 60 - 10 *
  // g, from 60 down to 0.
  for (int g = 0; g <= 6; ++g) fakes::draw_box(units[0], g);
  for (const Look& look : LOOKS) {
    const Rendered a = render(chart(true, units), look.dpi, look.crisp);
    const Rendered b = render(chart(false, units), look.dpi, look.crisp);
    for (int g = 0; g <= 6; ++g) {
      const int base = 60 - 10 * g;
      // Top side: the right line of column base + 6; bottom side: the left
      // line of column base; looked at in the middle of the box's length.
      const double top = upright_row(look.dpi, base + 6, 13);
      const double bottom = upright_row(look.dpi, base, 0);
      // Two dot columns, which is 2.5 pixels at 150 dpi. It serves both as the search window
      // around an edge and as the tolerance.
      const double slack = look.dpi / 60;
      for (const Rendered* r : {&a, &b}) {
        // Each family has its own row grid, so the place to look is given as a row over rows per
        // inch: 177 of 216 and 131 of 180.
        const int64_t x = static_cast<int64_t>(look.dpi * (r == &a ? 177.0 / 216 : 131.0 / 180));
        const double t = edge_row(*r, x, top - slack, top + slack);
        const double m = edge_row(*r, x, bottom - slack, bottom + slack);
        EXPECT_NEAR(t, top, slack) << "generation " << g << (r == &a ? " 8-pin" : " 24-pin") << " top";
        EXPECT_NEAR(m, bottom, slack) << "generation " << g << (r == &a ? " 8-pin" : " 24-pin") << " bottom";
        // Inside the box the paper is white.
        EXPECT_FALSE(r->image.ink(x, static_cast<int64_t>((top + bottom) / 2)));
      }
      // Compares the families with each other, since two edges could each be within the slack of
      // the grid and still lie up to twice that apart.
      EXPECT_NEAR(edge_row(a, static_cast<int64_t>(look.dpi * 177.0 / 216), top - slack, top + slack),
                  edge_row(b, static_cast<int64_t>(look.dpi * 131.0 / 180), top - slack, top + slack),
                  slack);
    }
  }
}

// The two views are drawn by separate code, one merging runs into spans and the other going dot by
// dot, yet must agree in each pixel.
TEST(Render, AsPrintedViewIsTheUprightViewTurnedBack) {
  std::vector<Unit> units(2);
  fakes::draw_box(units[0], 1);
  fakes::draw_sibling_line(units[0], 48, false);
  fakes::draw_sibling_line(units[1], 48, false);
  for (bool crisp : {false, true}) {
    const std::string bytes = chart(false, units);
    // At 97 dpi the paper is 824.5 pixels wide, so this also checks that both views place the
    // rounded-up half pixel at the paper's right edge.
    const Rendered up = render(bytes, 97, crisp, true);
    const Rendered printed = render(bytes, 97, crisp, false);
    // Fatal, because images of different sizes could not be compared pixel by pixel.
    ASSERT_EQ(up.image.width, printed.image.height);
    ASSERT_EQ(up.image.height, printed.image.width);
    int differ = 0;
    for (int64_t y = 0; y < up.image.height; ++y)
      for (int64_t x = 0; x < up.image.width; ++x)
        differ += up.image.ink(x, y) != printed.image.ink(printed.image.width - 1 - y, x);
    EXPECT_EQ(differ, 0);
  }
}

// The test streams frame a unit exactly as the band printers do.
TEST(Render, TestStreamsMatchTheBandPrinters) {
  std::vector<Unit> units(1);
  fakes::draw_box(units[0], 2);
  fakes::draw_box(units[0], 3);
  // Adds letters to the line tiles of the boxes: row 3 holds D, row 25 Z, and row 26 starts again
  // at A.
  for (int r = 3; r < 30; ++r) units[0].cell[45][r] = 'A' + r % 26;
  for (bool ibm8 : {true, false}) {
    // Each family works on its own copy, as the sibling line is drawn differently for the two and
    // must not pile up in the shared unit.
    Unit u = units[0];
    fakes::draw_sibling_line(u, 48, ibm8);
    kin::UnitGrid grid;
    kin::GapRow gap;
    kin::clear_unit_grid(grid, gap);
    for (int c = 0; c < fakes::COLS; ++c) {
      // The real grid receives the same cells and gap cells as the synthetic unit, so both sides
      // print the same content.
      for (int r = 0; r < fakes::ROWS; ++r) grid.at(c, r) = static_cast<TileCode>(u.cell[c][r]);
      for (int s = 0; s < 3; ++s) gap.cell[c][s] = static_cast<TileCode>(u.gap[c][s]);
    }
    kin::fakes::FakePlatform platform;
    auto out = std::make_unique<PrinterStream>();
    out->open(platform.platform());
    if (ibm8) {
      ibm8::print_unit(grid, gap, *out, platform.console);
    } else {
      lq24::print_unit(grid, gap, *out, platform.console);
    }
    out->flush();
    // The glyph columns are looked up in the printers' own glyph sets, which leaves the framing
    // around them as the thing compared. On 24 pins the pass plays no part in the lookup.
    const std::string built =
        ibm8 ? fakes::ibm8_unit(u, [](int code, int pass, int c) {
                 return static_cast<uint8_t>(ibm8::glyph_set().entry[code][pass][c]);
               })
             : fakes::lq24_unit(u, [](int code, int, int c) {
                 return static_cast<uint8_t>(lq24::glyph_set().entry[code][c]);
               });
    // Compared as a plain truth value, so a failure names the family instead of printing the raw
    // printer bytes.
    EXPECT_TRUE(platform.printer.bytes == built) << (ibm8 ? "8-pin" : "24-pin");
    // And the line tiles of the test streams are the glyph sets' own.
    for (int code = 0; code <= 12; ++code)
      for (int p = 0; p < 3; ++p)
        for (int c = 0; c < 14; ++c) {
          // The 24-pin glyph set has no passes, so its test tile has to give the same column for
          // each p.
          const int want = ibm8 ? ibm8::glyph_set().entry[code][p][c] : lq24::glyph_set().entry[code][c];
          EXPECT_EQ(ibm8 ? fakes::ibm8_line_tile(code, p, c) : fakes::lq24_line_tile(code, p, c), want)
              << "tile " << code << " pass " << p << " column " << c;
        }
  }
}

}  // namespace
}  // namespace kin::preview

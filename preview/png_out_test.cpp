#include "preview/png_out.h"

#include <gtest/gtest.h>
#include <png.h>
#include <zlib.h>

#include <cstdio>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "preview/paper.h"
#include "preview/render.h"
#include "preview/stream.h"
#include "testing/printer_streams.h"
#include "testing/png_decode.h"

namespace kin::preview {
namespace {

using Picture = kin::fakes::DecodedPng;

Picture decode(const std::string& file) {
  Picture p;
  std::string error;
  EXPECT_TRUE(kin::fakes::decode_png(reinterpret_cast<const uint8_t*>(file.data()), file.size(), &p, &error))
      << "libpng: " << error;
  EXPECT_EQ(p.used, file.size()) << "bytes after the image";
  return p;
}

// The PNG file write_png makes on `workers` threads.
std::string png_file(const Renderer& r, unsigned workers) {
  std::FILE* f = std::tmpfile();
  char error[256] = {};
  EXPECT_TRUE(write_png(r, f, workers, error, sizeof error)) << error;
  std::string bytes(static_cast<size_t>(std::ftell(f)), '\0');
  std::rewind(f);
  EXPECT_EQ(std::fread(bytes.data(), 1, bytes.size(), f), bytes.size());
  std::fclose(f);
  return bytes;
}

struct Played {
  Paper paper{1020};
  StreamStats stats;
};

void play(const std::string& bytes, Played* chart) {
  StreamReader reader(PrinterFamily::kUnknown, chart->paper.line_columns(), &chart->paper);
  ASSERT_TRUE(reader.feed(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()));
  ASSERT_TRUE(reader.finish());
  chart->stats = reader.stats();
}

// The file holds the very pixels the renderer draws, in either view, and
// its bytes are the same whatever the number of threads. The images are
// large enough to be cut into several bands.
TEST(PngOut, WritesTheRenderedPixelsTheSameOnAnyNumberOfThreads) {
  std::vector<fakes::Unit> units(7);
  for (size_t k = 0; k < units.size(); ++k) {
    fakes::draw_box(units[k], static_cast<int>(k % 7));
    fakes::draw_sibling_line(units[k], 40, false);
  }
  Played chart;
  play(fakes::lq24_chart(units), &chart);

  struct Look {
    bool upright;
    bool crisp;
    double dpi;
  };
  for (const Look look : {Look{true, false, 150}, Look{false, false, 150}, Look{true, true, 300}}) {
    RenderOptions opts;
    opts.family = chart.stats.family;
    opts.dpi = look.dpi;
    opts.crisp = look.crisp;
    opts.upright = look.upright;
    opts.end_row = chart.stats.paper_rows();
    const Renderer r(chart.paper, opts);
    ASSERT_GT(r.row_bytes() * static_cast<size_t>(r.height()), size_t{4} << 16);
    std::vector<uint8_t> want(r.row_bytes() * static_cast<size_t>(r.height()));
    r.render(0, static_cast<int>(r.height()), want.data());

    const std::string one = png_file(r, 1);
    const Picture p = decode(one);
    EXPECT_EQ(p.width, r.width());
    EXPECT_EQ(p.height, r.height());
    EXPECT_EQ(p.bit_depth, 1);
    EXPECT_EQ(p.color_type, PNG_COLOR_TYPE_PALETTE);
    EXPECT_TRUE(p.rows == want) << (look.upright ? "upright" : "as printed") << (look.crisp ? ", crisp" : "");
    for (unsigned workers : {2u, 3u, 8u}) {
      EXPECT_TRUE(png_file(r, workers) == one) << workers << " threads";
    }
  }
}

// An image of a single band, and one of a single row.
TEST(PngOut, WritesTheSmallestImages) {
  std::vector<fakes::Unit> units(1);
  fakes::draw_box(units[0], 2);
  Played chart;
  play(fakes::ibm8_chart(units), &chart);
  for (int64_t end_row : {chart.stats.paper_rows(), int64_t{1}}) {
    RenderOptions opts;
    opts.family = chart.stats.family;
    opts.dpi = 10;
    opts.upright = false;
    opts.end_row = end_row;
    const Renderer r(chart.paper, opts);
    std::vector<uint8_t> want(r.row_bytes() * static_cast<size_t>(r.height()));
    r.render(0, static_cast<int>(r.height()), want.data());
    const Picture p = decode(png_file(r, 8));
    EXPECT_EQ(p.height, r.height());
    EXPECT_TRUE(p.rows == want) << r.height() << " rows";
  }
}

// A file that cannot be written fails the run with libpng's message, and
// the threads still at work are stopped.
TEST(PngOut, ReportsAWriteError) {
  std::vector<fakes::Unit> units(12);
  for (fakes::Unit& u : units) fakes::draw_box(u, 1);
  Played chart;
  play(fakes::ibm8_chart(units), &chart);
  RenderOptions opts;
  opts.family = chart.stats.family;
  opts.end_row = chart.stats.paper_rows();
  const Renderer r(chart.paper, opts);
  std::FILE* full = std::fopen("/dev/full", "wb");
  ASSERT_NE(full, nullptr);
  std::setvbuf(full, nullptr, _IONBF, 0);
  for (unsigned workers : {1u, 8u}) {
    char error[256] = {};
    EXPECT_FALSE(write_png(r, full, workers, error, sizeof error));
    EXPECT_STREQ(error, "libpng: Write Error");
  }
  std::fclose(full);
}

// The quick sum agrees with zlib's on white rows, on ink at every offset of
// an eight-byte word, on pieces that do not end on a word, and on dense
// stretches of several megabytes (reduced along the way).
TEST(PngOut, SumsRowsAsZlibDoes) {
  std::mt19937 random(7);
  struct Case {
    size_t size;
    int ink_per_mille;  // bytes not zero
    uint8_t ink;        // 0: random bytes
  };
  for (const Case c : {Case{0, 0, 0}, Case{1, 1000, 0}, Case{7, 1000, 0}, Case{13, 500, 0},
                       Case{4096, 0, 0}, Case{4099, 20, 0}, Case{65543, 50, 0}, Case{65536, 1000, 0},
                       Case{(size_t{5} << 20) + 3, 1000, 0xFF}, Case{(size_t{3} << 20) + 1, 10, 0xFF}}) {
    std::vector<uint8_t> bytes(c.size + 1);  // never empty: zlib reads no bytes at nullptr as a fresh start
    bytes.pop_back();
    for (uint8_t& b : bytes) {
      if (static_cast<int>(random() % 1000) < c.ink_per_mille) b = c.ink != 0 ? c.ink : static_cast<uint8_t>(random());
    }
    for (const uint32_t start : {uint32_t{1}, uint32_t{0xFFF0FFF0}}) {
      const uLong want = adler32(start, bytes.data(), static_cast<uInt>(bytes.size()));
      EXPECT_EQ(adler32_mostly_zero(start, bytes.data(), bytes.size()), want)
          << c.size << " bytes, " << c.ink_per_mille << " per mille ink, from " << start;
    }
  }
}

}  // namespace
}  // namespace kin::preview

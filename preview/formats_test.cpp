// The chart's PDF pages on real paper, its SVG in a real browser, and its
// searchable text: kinprint-preview run on the streams the programs write.
#include <gtest/gtest.h>
#include <png.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "preview/chart.h"
#include "testing/child_process.h"
#include "testing/grey_png.h"
#include "testing/preview_runs.h"
#include "testing/printer_streams.h"

namespace kin::preview {
namespace {


struct Box {
  double w;
  double h;
};

// Every page's MediaBox, in points.
std::vector<Box> pages(const std::string& pdf) {
  std::vector<Box> boxes;
  for (size_t at = pdf.find("/MediaBox ["); at != std::string::npos; at = pdf.find("/MediaBox [", at + 1)) {
    double x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    if (std::sscanf(pdf.c_str() + at, "/MediaBox [ %lf %lf %lf %lf", &x0, &y0, &x1, &y1) == 4) {
      boxes.push_back({x1 - x0, y1 - y0});
    }
  }
  return boxes;
}

TEST(PdfPages, PaperLayoutAndOrientation) {
  TempDir dir;
  const std::string prn = small_chart(dir);
  struct Case {
    std::vector<std::string> args;
    size_t pages;
    Box last;  // points
  };
  const Case cases[] = {
      // Each 11-inch sheet fitted on the page, turned to landscape.
      {{"--paper", "letter"}, 2, {792, 612}},
      {{"--paper", "A4"}, 2, {841.89, 595.28}},
      {{"--paper", "210x297mm"}, 2, {841.89, 595.28}},
      {{"--paper", "legal"}, 2, {1008, 612}},
      {{"--paper", "a3"}, 2, {1190.55, 841.89}},
      {{"--paper", "tabloid"}, 2, {1224, 792}},
      {{"--paper", "5x30"}, 2, {2160, 360}},
      // Full size, a page the sheet's own size.
      {{"--actual-size"}, 2, {792, 612}},
      {{"--actual-size", "--as-printed"}, 2, {612, 792}},
      // The chart's 7 units, 12.83 by 8.5 inches, at full size on Letter:
      // two portrait pages and the overview; at half size one.
      {{"--tiles", "--paper", "letter"}, 3, {612, 792}},
      {{"--tiles", "--scale", "0.5", "--paper", "letter"}, 2, {792, 612}},
      // One page: the chart, the margins and the label's strip.
      {{"--poster"}, 1, {(7 * 11.0 / 6 + 0.5) * 72, (8.5 + 0.5 + 0.25) * 72}},
      {{"--poster", "--poster-height", "17", "--margin", "0"}, 1, {7 * 11.0 / 3 * 72, 17.25 * 72}},
  };
  for (const Case& c : cases) {
    std::vector<std::string> args = c.args;
    args.push_back(prn);
    args.push_back(dir.file("out.pdf"));
    const RunResult r = preview(args);
    ASSERT_EQ(r.exit_code, 0) << c.args[0] << ": " << r.err;
    const std::vector<Box> p = pages(dir.read("out.pdf"));
    ASSERT_EQ(p.size(), c.pages) << c.args[0];
    EXPECT_NEAR(p.back().w, c.last.w, 0.01) << c.args[0];
    EXPECT_NEAR(p.back().h, c.last.h, 0.01) << c.args[0];
  }
}

TEST(PdfPages, TheOverviewPageTurnsToShowTheGridLarger) {
  TempDir dir;
  const std::string prn = small_chart(dir);
  // Two portrait tiles side by side: a grid wider than high, on a
  // landscape page.
  ASSERT_EQ(preview({"--tiles", "--paper", "letter", prn, dir.file("out.pdf")}).exit_code, 0);
  const std::vector<Box> p = pages(dir.read("out.pdf"));
  ASSERT_EQ(p.size(), 3u);
  EXPECT_NEAR(p[0].w, 792, 0.01);
  EXPECT_NEAR(p[1].w, 612, 0.01);
}

// The overview's tile labels stood at each tile's edge, inside the band the
// tile before repeats, so that tile's edge ran through every label after
// the first column ("A|2"). Each now stands past the band: the step from the
// first label to the second is one overlap longer than the steps after it.
TEST(PdfPages, TheOverviewsTileLabelsStandPastTheOverlap) {
  TempDir dir;
  const std::string prn = small_chart(dir);
  ASSERT_EQ(preview({"--tiles", "--scale", "2", "--paper", "letter", prn, dir.file("out.pdf")}).exit_code, 0);
  const std::string words = dir.file("words.html");
  if (std::system(("pdftotext -bbox -f 1 -l 1 '" + dir.file("out.pdf") + "' '" + words + "' 2>/dev/null").c_str()) != 0)
    GTEST_SKIP() << "pdftotext (poppler-utils) is not installed";
  const std::string html = dir.read("words.html");
  std::vector<double> x;  // the labels A1, A2, ... from the left
  for (int c = 1; c <= 4; ++c) {
    const std::string word = ">A" + std::to_string(c) + "</word>";
    const size_t end = html.find(word);
    ASSERT_NE(end, std::string::npos) << word << " in " << html;
    const size_t at = html.rfind("xMin=\"", end);
    x.push_back(std::atof(html.c_str() + at + 6));
  }
  const double step = x[2] - x[1];
  EXPECT_NEAR(x[3] - x[2], step, 0.01);
  EXPECT_GT(x[1] - x[0], step + 5) << "a label crossed by the tile before it";
}

// A cell printed with dots of no glyph: the formats that read the text
// back refuse the stream at the cell's first byte and write nothing; the
// PNG shows the dots as they are.
TEST(CellFault, RefusesTheTextFormatsAtTheCellsFirstByte) {
  TempDir dir;
  std::vector<fakes::Unit> units(1);
  fakes::draw_box(units[0], 2);
  units[0].cell[45][3] = 'A';
  // Every column of the 'A' fully inked: a black cell.
  dir.write("bad.prn", fakes::lq24_chart(units, false, [](int code, int pass, int c) -> uint8_t {
              return code == 'A' ? 0xFF : fakes::lq24_line_tile(code, pass, c);
            }));
  const std::string says =
      "bad.prn: offset 4763: unit 1, cell column 45, cell row 3: its dots are no glyph of the 24-pin glyph set\n";
  for (const char* out : {"out.pdf", "out.svg", ""}) {
    std::vector<std::string> args = {dir.file("bad.prn")};
    if (*out != '\0') {
      args.push_back(dir.file(out));
    } else {
      args.insert(args.begin(), "--text");
    }
    const RunResult r = preview(args);
    EXPECT_EQ(r.exit_code, 3) << out;
    EXPECT_TRUE(has(r.err, says)) << r.err;
    EXPECT_TRUE(r.out.empty());
    if (*out != '\0') {
      EXPECT_FALSE(dir.exists(out));
    }
  }
  EXPECT_EQ(preview({dir.file("bad.prn"), dir.file("out.png")}).exit_code, 0);
}

TEST(PdfPages, DefaultPaperIsTheSystemsAsDebianFindsIt) {
  TempDir dir;
  dir.write("papersize", "legal\n");
  struct Case {
    std::vector<std::pair<std::string, std::string>> env;
    Box page;
  };
  const Case cases[] = {
      {{{"PAPERSIZE", "a4"}}, {841.89, 595.28}},
      {{{"PAPERSIZE", "letter"}, {"PAPERCONF", dir.file("papersize")}}, {792, 612}},
      {{{"PAPERSIZE", ""}, {"PAPERCONF", dir.file("papersize")}}, {1008, 612}},
      // No paper named anywhere: the locale's (the C locale's is Letter).
      {{{"PAPERSIZE", ""}, {"PAPERCONF", dir.file("none")}, {"LC_ALL", "C"}}, {792, 612}},
  };
  const std::string prn = small_chart(dir);
  for (const Case& c : cases) {
    const RunResult r = preview({prn, dir.file("out.pdf")}, "", c.env);
    ASSERT_EQ(r.exit_code, 0) << r.err;
    const std::vector<Box> p = pages(dir.read("out.pdf"));
    ASSERT_FALSE(p.empty());
    EXPECT_NEAR(p[0].w, c.page.w, 0.01) << c.env[0].second;
    EXPECT_NEAR(p[0].h, c.page.h, 0.01) << c.env[0].second;
  }
}

// PAPERCONF=/dev/zero once made the paper library's memory grow without
// end, and a FIFO there blocked the run for ever: neither is read now, the
// run says so and goes on with the locale's paper (the C locale: Letter).
TEST(PdfPages, APaperConfigurationThatIsNoSmallRegularFileIsNotRead) {
  TempDir dir;
  ASSERT_EQ(mkfifo(dir.file("fifo").c_str(), 0600), 0);
  const std::string prn = small_chart(dir);
  for (const std::string& conf : {std::string("/dev/zero"), dir.file("fifo")}) {
    SCOPED_TRACE(conf);
    RunOptions o;
    o.args = {prn, dir.file("out.pdf")};
    o.env = {{"PAPERSIZE", ""}, {"PAPERCONF", conf}, {"LC_ALL", "C"}};
    o.timeout_seconds = 20;
    const RunResult r = run_built_program(KINPRINT_PREVIEW, o);
    ASSERT_FALSE(r.timed_out);
    ASSERT_EQ(r.exit_code, 0) << r.err;
    EXPECT_EQ(r.err.rfind("kinprint-preview: the paper configuration " + conf +
                              " is not a small regular file; it is not read\n",
                          0),
              0u)
        << r.err;
    const std::vector<Box> p = pages(dir.read("out.pdf"));
    ASSERT_FALSE(p.empty());
    EXPECT_NEAR(p[0].w, 792, 0.01);
    EXPECT_NEAR(p[0].h, 612, 0.01);
  }
}

// PAPERSIZE that names no paper (mistyped, or with a blank after it) gave
// Letter without a word: it is told, and the locale's paper used.
TEST(PdfPages, AnUnknownPaperSizeIsToldAndNotUsed) {
  TempDir dir;
  const std::string prn = small_chart(dir);
  for (const char* name : {"a4 ", "foolscap"}) {
    const RunResult r = preview({prn, dir.file("out.pdf")}, "", {{"PAPERSIZE", name}, {"LC_ALL", "C"}});
    ASSERT_EQ(r.exit_code, 0) << r.err;
    EXPECT_EQ(r.err.rfind(std::string("kinprint-preview: the paper '") + name +
                              "' of PAPERSIZE is unknown; it is not used\n",
                          0),
              0u)
        << r.err;
    const std::vector<Box> p = pages(dir.read("out.pdf"));
    ASSERT_FALSE(p.empty());
    EXPECT_NEAR(p[0].w, 792, 0.01);
  }
}

TEST(PdfPages, WrongPageOptionsAreRefused) {
  TempDir dir;
  const std::string prn = small_chart(dir);
  const std::string out = dir.file("out.pdf");
  struct Case {
    std::vector<std::string> args;
    int exit_code;
    std::string says;
  };
  const Case cases[] = {
      {{"--paper", "b5", prn, out}, 1, "--paper is letter, a4, legal, a3, tabloid or WxH"},
      {{"--paper", "8.5x11ft", prn, out}, 1, "not '8.5x11ft'"},
      {{"--margin", "3", prn, out}, 1, "--margin is a number of inches from 0 to 2"},
      {{"--scale", "0", prn, out}, 1, "--scale is a number from 0.05 to 20"},
      {{"--tiles", "--poster", prn, out}, 1, "--tiles and --poster exclude each other"},
      {{"--paper", "2x2", "--margin", "1", prn, out},
       4,
       "leaves the chart less than an inch each way inside margins of 1.00 inches"},
      // Room inside the margins, but not an inch once the label's strip is taken.
      {{"--paper", "2x2", "--margin", "0.4", prn, out},
       4,
       "a page of 2.00 x 2.00 inches leaves the chart less than an inch each way inside margins of 0.40 inches and "
       "the page's label"},
      {{"--tiles", "--overlap", "3", "--paper", "3x3", prn, out}, 4, "an overlap of 3.00 inches"},
      {{"--tiles", "--scale", "20", "--paper", "1.5x1.5", "--margin", "0", prn, out}, 4, "the tiles would take 58082 pages, more than 10000: give a smaller --scale"},
  };
  for (const Case& c : cases) {
    const RunResult r = preview(c.args);
    EXPECT_EQ(r.exit_code, c.exit_code) << r.err;
    EXPECT_TRUE(has(r.err, c.says)) << r.err;
    EXPECT_FALSE(dir.exists("out.pdf"));
  }
}

// Every in-use entry of the cross-reference table points at its object.
void expect_sound_xref(const std::string& pdf) {
  const size_t xref = pdf.rfind("\nxref\n");
  ASSERT_NE(xref, std::string::npos);
  long long first = 0, count = 0;
  ASSERT_EQ(std::sscanf(pdf.c_str() + xref + 6, "%lld %lld", &first, &count), 2);
  size_t p = pdf.find('\n', xref + 6) + 1;
  for (long long e = 0; e < count; ++e, p += 20) {
    if (pdf[p + 17] != 'n') continue;
    const size_t offset = std::strtoull(pdf.c_str() + p, nullptr, 10);
    const std::string object = std::to_string(first + e) + " 0 obj";
    EXPECT_EQ(pdf.compare(offset, object.size(), object), 0) << object;
  }
  const size_t start = pdf.rfind("startxref\n");
  EXPECT_EQ(std::strtoull(pdf.c_str() + start + 10, nullptr, 10), xref + 1);
}

TEST(PdfPages, APosterPastTwoHundredInchesUsesAUserUnit) {
  TempDir dir;
  const std::string prn = small_chart(dir);
  // 12.83 inches by 8.5 at 20 times: 257 inches long.
  ASSERT_EQ(preview({"--poster", "--poster-height", "170", prn, dir.file("p.pdf")}).exit_code, 0);
  const std::string pdf = dir.read("p.pdf");
  const size_t at = pdf.find("/UserUnit ");
  ASSERT_NE(at, std::string::npos);
  const double unit = std::strtod(pdf.c_str() + at + 10, nullptr);
  const std::vector<Box> p = pages(pdf);
  ASSERT_EQ(p.size(), 1u);
  EXPECT_LE(p[0].w, 14400);
  EXPECT_NEAR(p[0].w * unit / 72, 7 * 11.0 / 6 * 20 + 0.5, 0.1);
  expect_sound_xref(pdf);
}

// Text as a PDF viewer extracts it.
std::string pdf_text(const std::string& pdf) {
  RunOptions o;
  o.args = {"-layout", pdf, "-"};
  return run_built_program("/usr/bin/pdftotext", o).out;
}

TEST(PdfText, EachPageSaysWhereItGoes) {
  if (access("/usr/bin/pdftotext", X_OK) != 0) GTEST_SKIP() << "no pdftotext (poppler-utils)";
  TempDir dir;
  const std::string prn = small_chart(dir);
  struct Case {
    std::vector<std::string> args;
    std::vector<std::string> labels;
  };
  const Case cases[] = {
      {{"--paper", "letter"}, {"Sheet 1 of 2: units 1 to 6 (scale 91%)", "Sheet 2 of 2: unit 7 (scale 91%)"}},
      {{"--paper", "a4"}, {"Sheet 1 of 2: units 1 to 6 (scale 88%)"}},
      {{"--actual-size"}, {"Sheet 1 of 2: units 1 to 6", "Sheet 2 of 2: unit 7"}},
      {{"--tiles", "--paper", "letter"},
       {"The whole chart: 1 row by 2 columns of pages at 100% of full size, 0.50 inches of overlap",
        "Row 1 of 1, column 1 of 2: units 1 to 5", "Row 1 of 1, column 2 of 2: units 5 to 7"}},
      {{"--poster"}, {"The whole chart: units 1 to 7 at 100% of full size"}},
  };
  for (const Case& c : cases) {
    std::vector<std::string> args = c.args;
    args.push_back(prn);
    args.push_back(dir.file("out.pdf"));
    ASSERT_EQ(preview(args).exit_code, 0);
    const std::string found = pdf_text(dir.file("out.pdf"));
    for (const std::string& l : c.labels) EXPECT_TRUE(has(found, l)) << c.args[0] << ": " << l << "\n" << found;
  }
}

TEST(PdfText, EveryBoxLineCanBeFoundAndCopied) {
  if (access("/usr/bin/pdftotext", X_OK) != 0) GTEST_SKIP() << "no pdftotext (poppler-utils)";
  TempDir dir;
  for (const char* program : {KINPRINT_IBM, KINPRINT_LQ}) {
    const std::string prn = small_chart(dir, program);
    const RunResult text = preview({"--text", prn});
    ASSERT_EQ(text.exit_code, 0);
    for (const std::vector<std::string>& layout : std::vector<std::vector<std::string>>{
             {}, {"--actual-size"}, {"--actual-size", "--as-printed"}, {"--poster"}, {"--tiles", "--scale", "3"}}) {
      std::vector<std::string> args = layout;
      args.push_back(prn);
      args.push_back(dir.file("out.pdf"));
      ASSERT_EQ(preview(args).exit_code, 0);
      const std::string found = pdf_text(dir.file("out.pdf"));
      // Each line of each box, as --text gives it.
      size_t start = 0;
      while (start < text.out.size()) {
        const size_t end = text.out.find('\n', start);
        std::string line = text.out.substr(start, end - start);
        start = end + 1;
        size_t field = line.find('\t', line.find('\t') + 1) + 1;
        while (field != 0 && field < line.size()) {
          const size_t tab = line.find('\t', field);
          const std::string words = line.substr(field, tab == std::string::npos ? std::string::npos : tab - field);
          // Tiles cut some lines between pages; the others hold them whole.
          if (!words.empty() && layout.size() < 3) {
            EXPECT_TRUE(has(found, words)) << program << " " << (layout.empty() ? "fit" : layout[0]) << ": " << words;
          }
          field = tab == std::string::npos ? 0 : tab + 1;
        }
      }
    }
  }
}

// The ink's extent: first and one past the last column and row with ink.
struct Extent {
  png_uint_32 x0 = UINT32_MAX, x1 = 0, y0 = UINT32_MAX, y1 = 0;
};
Extent extent(const kin::fakes::Grey& g) {
  Extent e;
  for (png_uint_32 y = 0; y < g.height; ++y) {
    for (png_uint_32 x = 0; x < g.width; ++x) {
      if (g.pixels[static_cast<size_t>(y) * g.width + x] == 255) continue;
      e.x0 = std::min(e.x0, x);
      e.x1 = std::max(e.x1, x + 1);
      e.y0 = std::min(e.y0, y);
      e.y1 = std::max(e.y1, y + 1);
    }
  }
  return e;
}

TEST(Png, DotsAsGreyLevelsOrCrispAndTrimmedToTheInk) {
  TempDir dir;
  for (const char* program : {KINPRINT_IBM, KINPRINT_LQ}) {
    SCOPED_TRACE(program);
    const std::string prn = small_chart(dir, program);
    for (const bool crisp : {false, true}) {
      std::vector<std::string> args = {prn, dir.file("whole.png")};
      if (crisp) args.insert(args.begin(), "--crisp");
      ASSERT_EQ(preview(args).exit_code, 0);
      args[args.size() - 1] = dir.file("trim.png");
      args.insert(args.begin(), "--trim");
      ASSERT_EQ(preview(args).exit_code, 0);
      kin::fakes::Grey whole;
      kin::fakes::Grey trim;
      ASSERT_TRUE(whole.read(dir.file("whole.png")));
      ASSERT_TRUE(trim.read(dir.file("trim.png")));
      // Round dots of 0.27 or 0.4 mm at 150 dpi cover parts of pixels:
      // greys between paper and ink; crisp dots are squares of ink.
      int levels[256] = {};
      for (uint8_t v : whole.pixels) ++levels[v];
      int greys = 0;
      for (int v = 1; v < 255; ++v) greys += levels[v] > 0;
      if (crisp) {
        EXPECT_EQ(greys, 0);
      } else {
        EXPECT_GE(greys, 8);
        EXPECT_GT(levels[0], 0);  // where dots overlap, full ink
      }
      // The trimmed picture is the whole one's window around its ink,
      // 0.1 inch (15 pixels) on each side where the picture has as much,
      // give or take the dots' reach.
      const Extent w = extent(whole);
      const Extent t = extent(trim);
      ASSERT_LT(w.x0, w.x1);
      EXPECT_LT(trim.width, whole.width * 2 / 3);
      const png_uint_32 margins[4][2] = {{t.x0, w.x0},
                                         {trim.width - t.x1, whole.width - w.x1},
                                         {t.y0, w.y0},
                                         {trim.height - t.y1, whole.height - w.y1}};
      for (const auto& m : margins) {
        const png_uint_32 room = std::min<png_uint_32>(15, m[1]);
        EXPECT_GE(m[0] + 3, room);
        EXPECT_LE(m[0], room + 1);
      }
      EXPECT_EQ(t.x1 - t.x0, w.x1 - w.x0);
      EXPECT_EQ(t.y1 - t.y0, w.y1 - w.y0);
      const png_uint_32 dx = w.x0 - t.x0;
      const png_uint_32 dy = w.y0 - t.y0;
      size_t differ = 0;
      for (png_uint_32 y = 0; y < trim.height; ++y) {
        for (png_uint_32 x = 0; x < trim.width; ++x) {
          differ += trim.pixels[static_cast<size_t>(y) * trim.width + x] !=
                    whole.pixels[static_cast<size_t>(y + dy) * whole.width + x + dx];
        }
      }
      EXPECT_EQ(differ, 0u);
    }
  }
}

TEST(Svg, TextLayerAndSymbols) {
  TempDir dir;
  const std::string prn = small_chart(dir);
  ASSERT_EQ(preview({prn, dir.file("chart.svg")}).exit_code, 0);
  const std::string svg = dir.read("chart.svg");
  EXPECT_TRUE(has(svg, "lengthAdjust=\"spacing\">Anna MILLER</text>"));
  EXPECT_TRUE(has(svg, "fill=\"none\">"));
  // Each glyph used is one symbol, referred to from every cell printing it.
  size_t uses = 0;
  for (size_t at = svg.find("<use xlink:href=\"#c"); at != std::string::npos; at = svg.find("<use xlink:href=\"#c", at + 1)) {
    const int code = std::atoi(svg.c_str() + at + 19);
    EXPECT_TRUE(has(svg, "<symbol id=\"c" + std::to_string(code) + "\"")) << code;
    ++uses;
  }
  EXPECT_GT(uses, 250u);
  EXPECT_LT(svg.size(), 60000u);
}

// A valid stream whose bit images fire no pin and that feeds no paper
// before its form feed is pictured as paper of a row: every format is
// written, with a size (a PNG zero pixels wide cannot be written, an SVG
// zero wide is invalid).
TEST(Formats, AStreamThatFeedsNoPaperIsPaperOfARow) {
  TempDir dir;
  dir.write("blank.prn", std::string("\x1B*\x21\x05\x00", 5) + std::string(15, '\0') + "\x1B" "2\f");
  const std::string prn = dir.file("blank.prn");
  struct Case {
    const char* name;
    std::vector<std::string> args;
  };
  const Case cases[] = {
      {"png", {prn, dir.file("o.png")}},
      {"trimmed png", {"--trim", prn, dir.file("o.png")}},
      {"crisp png as printed", {"--crisp", "--as-printed", prn, dir.file("o.png")}},
      {"svg", {prn, dir.file("o.svg")}},
      {"pdf", {prn, dir.file("o.pdf")}},
      {"poster", {"--poster", prn, dir.file("o.pdf")}},
      {"text", {"--text", prn}},
  };
  for (const Case& c : cases) {
    const RunResult r = preview(c.args);
    EXPECT_EQ(r.exit_code, 0) << c.name << ": " << r.err;
    EXPECT_TRUE(has(r.err, "a 24-pin stream, 0 units, 0.00 inches of paper, finished, wrote ")) << c.name << ": " << r.err;
  }
  kin::fakes::Grey png;
  ASSERT_TRUE(png.read(dir.file("o.png")));
  EXPECT_GE(png.width, 1u);
  EXPECT_FALSE(has(dir.read("o.svg"), "width=\"0.0000in\""));
}

// A name with letters of code page 437 and a hyphen byte lies in the PDF's
// and the SVG's text as the family writes it, one character a cell: the SVG
// spreads it over as many cells as its plain twin.
TEST(TextLayer, ANameWithLettersIsFoundAsWritten) {
  if (access("/usr/bin/pdftotext", X_OK) != 0) GTEST_SKIP() << "no pdftotext (poppler-utils)";
  TempDir dir;
  const std::string head = "        HEARTH LINE  Descendants of somebody\n\n";
  dir.write("letters.txt", head + " M\x9aLLER, Marie\xc4Th\x82r\x8a" "se (#1) b. 1801.\n");
  dir.write("plain.txt", head + " MULLER, Marie=Therese (#1) b. 1801.\n");
  std::string svg[2];
  const char* reports[] = {"letters.txt", "plain.txt"};
  for (int i = 0; i < 2; ++i) {
    RunOptions o;
    o.input = dir.file(reports[i]) + "\n";
    o.env = {{"KINPRINT_PRINTER", dir.file("chart.prn")}};
    ASSERT_EQ(run_built_program(KINPRINT_IBM, o).exit_code, 0);
    ASSERT_EQ(preview({dir.file("chart.prn"), dir.file("chart.svg")}).exit_code, 0);
    svg[i] = dir.read("chart.svg");
    if (i == 0) {
      ASSERT_EQ(preview({dir.file("chart.prn"), dir.file("chart.pdf")}).exit_code, 0);
      EXPECT_TRUE(has(pdf_text(dir.file("chart.pdf")), "Marie-Th\u00e9r\u00e8se M\u00dcLLER"));
    }
  }
  const std::string name[] = {"Marie-Th\u00e9r\u00e8se M\u00dcLLER</text>", "Marie=Therese MULLER</text>"};
  std::string length[2];
  for (int i = 0; i < 2; ++i) {
    const size_t at = svg[i].find(name[i]);
    ASSERT_NE(at, std::string::npos) << name[i];
    const size_t from = svg[i].rfind("textLength=\"", at);
    length[i] = svg[i].substr(from, svg[i].find('"', from + 12) - from);
  }
  EXPECT_EQ(length[0], length[1]);
}

}  // namespace
}  // namespace kin::preview

// kinprint-chart's command line, and telling a GEDCOM file from a report.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "chart/chart.h"
#include "chart/options.h"

namespace kin::chart {
namespace {

// Parses the words (after the program's name); the exit code or -1.
int parse(std::vector<std::string> words, Options* o) {
  std::vector<char*> argv = {const_cast<char*>("kinprint-chart")};
  for (std::string& w : words) argv.push_back(w.data());
  testing::internal::CaptureStderr();
  const int code = parse_options(static_cast<int>(argv.size()), argv.data(), o);
  testing::internal::GetCapturedStderr();
  return code;
}

TEST(ChartOptions, TakeTheirValuesInBothSpellings) {
  Options o;
  ASSERT_EQ(parse({"--ibm", "--format=pdf", "--generations", "3", "--living=private", "--paper", "a4",
                   "--margin", "0.5", "--tiles", "--scale=0.8", "--overlap", "1", "--dpi", "96",
                   "--crisp", "--as-printed", "--paper-width=10", "in.ged", "I1", "out"},
                  &o),
            -1);
  EXPECT_TRUE(o.ibm);
  EXPECT_EQ(o.format, Format::kPdf);
  EXPECT_EQ(o.generations, 3);
  EXPECT_EQ(o.living, "private");
  EXPECT_NEAR(o.picture.page.width, 210 / 25.4, 1e-9);
  EXPECT_EQ(o.picture.margin, 0.5);
  EXPECT_EQ(o.picture.layout, preview::PdfLayout::kTiles);
  EXPECT_EQ(o.picture.scale, 0.8);
  EXPECT_EQ(o.picture.overlap, 1);
  EXPECT_EQ(o.picture.dpi, 96);
  EXPECT_TRUE(o.picture.crisp);
  EXPECT_FALSE(o.picture.upright);
  EXPECT_EQ(o.paper_width, 10);
  EXPECT_EQ(o.files, (std::vector<std::string>{"in.ged", "I1", "out"}));
}

TEST(ChartOptions, TheLastPrinterNamedCountsAndDashIsAFile) {
  Options o;
  ASSERT_EQ(parse({"--ibm", "--lq", "-", "--", "--odd-name.prn"}, &o), -1);
  EXPECT_FALSE(o.ibm);
  EXPECT_EQ(o.files, (std::vector<std::string>{"-", "--odd-name.prn"}));
  Options t;
  ASSERT_EQ(parse({"--text", "in.txt"}, &t), -1);
  EXPECT_EQ(t.format, Format::kText);
}

TEST(ChartOptions, WrongUsageIsExitCodeOne) {
  const std::vector<std::vector<std::string>> wrong = {
      {},
      {"a", "b", "c", "d"},
      {"--format", "jpg", "a", "b"},
      {"--format", "PNG2", "a", "b"},
      {"--format"},
      {"--generations", "0", "a", "b"},
      {"--generations", "2.5", "a", "b"},
      {"--living", "all", "a", "b"},
      {"--dpi", "1201", "a", "b"},
      {"--margin", "-1", "a", "b"},
      {"--paper", "", "a", "b"},
      {"--paper", "b5", "a", "b"},
      {"--crisp=yes", "a", "b"},
      {"--tiles", "--poster", "a", "b"},
      {"-x", "a", "b"},
      {"--text", "--format", "pdf", "a"},
  };
  for (const auto& words : wrong) {
    Options o;
    std::string line;
    for (const std::string& w : words) line += w + " ";
    EXPECT_EQ(parse(words, &o), EXIT_USAGE) << line;
  }
}

TEST(ChartOptions, FormatOfAnOutputName) {
  EXPECT_EQ(format_of_name("a/chart.PRN"), Format::kPrn);
  EXPECT_EQ(format_of_name("chart.pdf"), Format::kPdf);
  EXPECT_EQ(format_of_name("chart.Svg"), Format::kSvg);
  EXPECT_EQ(format_of_name("chart.png"), Format::kPng);
  EXPECT_EQ(format_of_name("png"), Format::kNone);
  EXPECT_EQ(format_of_name("chart.png.txt"), Format::kNone);
}

TEST(ChartInput, AGedcomFileIsToldByItsHeader) {
  struct Case {
    std::string bytes;
    bool gedcom;
  };
  const std::string le = std::string("0\0 \0H\0E\0A\0D\0\r\0\n\0", 16);
  const std::string be = std::string("\0" "0\0 \0H\0E\0A\0D\0\n", 14);
  const Case cases[] = {
      {"0 HEAD\n1 CHAR UTF-8\n", true},
      {"0 HEAD\r\n", true},
      {"0 HEAD", true},
      {"\xEF\xBB\xBF" "0 HEAD\n", true},
      {"\n  0  HEAD\n", true},
      {"0\tHEAD \n", true},
      {"\xFF\xFE" + le, true},
      {"\xFE\xFF" + be, true},
      {le, true},
      {be, true},
      {"", false},
      {"0", false},
      {"0 HEADER\n", false},
      {"0HEAD\n", false},
      {"1 HEAD\n", false},
      {"0 head\n", false},
      {"        HEARTH LINE  Descendants of Anna MILLER\r\n", false},
      {" MILLER, Anna (#1) b. 1801.\n", false},
      {"\xFF\xFE" "0 HEAD", false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(looks_like_gedcom(reinterpret_cast<const uint8_t*>(c.bytes.data()), c.bytes.size()), c.gedcom)
        << testing::PrintToString(c.bytes);
  }
}

}  // namespace
}  // namespace kin::chart

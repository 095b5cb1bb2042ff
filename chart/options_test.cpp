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
  // The pointers reach into words, this function's own copy, so they hold until parse returns;
  // Options keeps the file names as strings of its own.
  std::vector<char*> argv = {const_cast<char*>("kinprint-chart")};
  for (std::string& w : words) argv.push_back(w.data());
  testing::internal::CaptureStderr();
  const shell::Result r = parse_options(static_cast<int>(argv.size()), argv.data(), o);
  testing::internal::GetCapturedStderr();
  // A result that has not ended means go on. It is told as -1, which cannot be mistaken for
  // EXIT_USAGE.
  return r.ended() ? r.exit_code() : -1;
}

TEST(ChartOptions, TakeTheirValuesInBothSpellings) {
  Options o;
  ASSERT_EQ(parse({"--ibm", "--format=pdf", "--generations", "3", "--living=private", "--paper", "a4",
                   "--margin", "0.5", "--tiles", "--scale=0.8", "--overlap", "1", "--dpi", "96",
                   "--crisp", "--as-printed", "--paper-width=10", "in.ged", "I1", "out"},
                  &o),
            -1);
  EXPECT_TRUE(o.ibm);
  EXPECT_EQ(o.format, shell::OutputFormat::kPdf);
  EXPECT_EQ(o.gedcom.generations, 3);
  EXPECT_EQ(o.gedcom.living, gedcom::Living::private_);
  // A4 is 210 mm wide, 210 / 25.4 or about 8.268 inches; the quotient is compared with a
  // tolerance, the typed numbers exactly.
  EXPECT_NEAR(o.picture.output.page.width, 210 / 25.4, 1e-9);
  EXPECT_TRUE(o.picture.page_given);
  EXPECT_EQ(o.picture.output.margin, 0.5);
  EXPECT_EQ(o.picture.output.layout, preview::PdfLayout::kTiles);
  EXPECT_EQ(o.picture.output.scale, 0.8);
  EXPECT_EQ(o.picture.output.overlap, 1);
  EXPECT_EQ(o.picture.output.dpi, 96);
  EXPECT_TRUE(o.picture.output.crisp);
  EXPECT_FALSE(o.picture.output.upright);
  EXPECT_EQ(o.picture.paper_inches, 10);
  EXPECT_EQ(o.files, (std::vector<std::string>{"in.ged", "I1", "out"}));
}

// Whether --generations was given was once read from every word of the
// command line, so a folder or search text that began with it counted too.
TEST(ChartOptions, GenerationsIsGivenOnlyAsAnOption) {
  // --split and --find take the next word as their value even when it looks like an option, and
  // after "--" the words are files. None of these may set generations_given.
  const struct Case {
    std::vector<std::string> words;
    bool given;
  } cases[] = {
      {{"--book", "--generations", "3", "in.ged", "I1", "out.pdf"}, true},
      {{"--generations=7", "--book", "in.ged", "I1", "out.pdf"}, true},
      {{"--split", "--generations", "in.ged", "I1"}, false},
      {{"--find", "--generations=2", "in.ged"}, false},
      {{"--book", "in.ged", "I1", "--", "--generations"}, false},
  };
  for (const Case& c : cases) {
    Options o;
    // words[1] labels a failure, so a new row needs at least two words.
    ASSERT_EQ(parse(c.words, &o), -1) << c.words[1];
    EXPECT_EQ(o.generations_given, c.given) << c.words[1];
  }
}

TEST(ChartOptions, TheLastPrinterNamedCountsAndDashIsAFile) {
  Options o;
  // The later --lq undoes --ibm. The "--" ends the options and is not kept itself, which lets a
  // file name begin with dashes.
  ASSERT_EQ(parse({"--ibm", "--lq", "-", "--", "--odd-name.prn"}, &o), -1);
  EXPECT_FALSE(o.ibm);
  EXPECT_EQ(o.files, (std::vector<std::string>{"-", "--odd-name.prn"}));
  Options t;
  ASSERT_EQ(parse({"--text", "in.txt"}, &t), -1);
  EXPECT_EQ(t.format, shell::OutputFormat::kText);
}

TEST(ChartOptions, WrongUsageIsExitCodeOne) {
  // Four files are one more than INPUT, PERSON and OUTPUT can take, and 3.0 generations are
  // refused although the number is whole. --crisp takes no value, and --tiles with --poster, or
  // --text with --format pdf, contradict each other.
  const std::vector<std::vector<std::string>> wrong = {
      {},
      {"a", "b", "c", "d"},
      {"--format", "jpg", "a", "b"},
      {"--format", "PNG2", "a", "b"},
      {"--format"},
      {"--generations", "0", "a", "b"},
      {"--generations", "2.5", "a", "b"},
      {"--generations", "3.0", "a", "b"},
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

// The rows fix the rule: a level of one or two zeros, then a blank or tab, then a tag, with an
// optional closed @...@ before it. So "00\t@F1@  FAM" passes, while "000 HEAD", "0HEAD" and "0
// @I1@" without a tag do not.
TEST(ChartInput, AGedcomFileIsToldByItsFirstRecord) {
  struct Case {
    std::string bytes;
    bool gedcom;
  };
  // The length is given because a plain literal would end at its first zero byte: "0 HEAD\r\n" is
  // 8 characters, 16 bytes in UTF-16.
  const std::string le = std::string("0\0 \0H\0E\0A\0D\0\r\0\n\0", 16);
  // The literal is split after its first zero byte; joined, "\00" would be read as one escape and
  // the digit 0 would be lost.
  const std::string be = std::string("\0" "0\0 \0H\0E\0A\0D\0\n", 14);
  const Case cases[] = {
      {"0 HEAD\n1 CHAR UTF-8\n", true},
      {"0 HEAD\r\n", true},
      {"0 HEAD", true},
      {"\xEF\xBB\xBF" "0 HEAD\n", true},
      {"\n  0  HEAD\n", true},
      // However many blank lines come first.
      {std::string(100, '\n') + "0 HEAD\n", true},
      {std::string(2000, '\n') + "  \r\n0 HEAD", true},
      {"\xEF\xBB\xBF" + std::string(50, '\n') + "0 HEAD\n", true},
      {std::string(100, '\n') + " MILLER, Anna (#1) b. 1801.\n", false},
      {[] {
         // Forty blank lines of 4 bytes put 160 bytes between the byte order mark and the record.
         std::string blank;
         for (int i = 0; i < 40; ++i) blank += std::string("\r\0\n\0", 4);
         return "\xFF\xFE" + blank + std::string("0\0 \0H\0E\0A\0D\0\n\0", 14);
       }(),
       true},
      {"0\tHEAD \n", true},
      {"\xFF\xFE" + le, true},
      {"\xFE\xFF" + be, true},
      {le, true},
      {be, true},
      {"", false},
      {"0", false},
      // The first record may be other than the header, as the GEDCOM
      // reader takes it: a file without "0 HEAD" was refused by
      // kinprint-chart and charted by kinprint-report.
      {"0 @I1@ INDI\n1 NAME John /Doe/\n0 TRLR\n", true},
      {"\n00\t@F1@  FAM\r\n", true},
      {"0 HEADER\n", true},
      {"0 head\n", true},
      {"\xFF\xFE" + std::string("0\0 \0@\0I\0@\0 \0I\0N\0D\0I\0", 18), true},
      {"0 @I1 INDI\n", false},
      {"0 @I1@\n", false},
      {"0 @I1@ \r\n", false},
      {"0 \n", false},
      {"000 HEAD\n", false},
      {"01 HEAD\n", false},
      {"0HEAD\n", false},
      {"1 HEAD\n", false},
      {"        HEARTH LINE  Descendants of Anna MILLER\r\n", false},
      {" MILLER, Anna (#1) b. 1801.\n", false},
      {"\xFF\xFE" "0 HEAD", false},
  };
  for (const Case& c : cases) {
    // The size is passed along because the UTF-16 rows hold zero bytes.
    EXPECT_EQ(looks_like_gedcom(reinterpret_cast<const uint8_t*>(c.bytes.data()), c.bytes.size()), c.gedcom)
        << testing::PrintToString(c.bytes);
  }
}

}  // namespace
}  // namespace kin::chart

// kinprint-chart's books end to end: a family too large for one chart cut
// into charts that each print, every box in one of them, every continuation
// named on both sides, and a name index whose every location holds the name.
#include <gtest/gtest.h>

#include <cstdlib>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "testing/programs.h"

namespace kin::e2e {
namespace {

using fakes::RunOptions;
using fakes::RunResult;
using fakes::TempDir;

const std::string kChart = KINPRINT_CHART;
const std::string kRoyal = std::string(GEDCOM_TESTDATA) + "/gedcom-5.5/royal92.ged";
const std::string kFamily = std::string(KINPRINT_EXAMPLES) + "/family.ged";

RunResult chart(std::vector<std::string> args) {
  RunOptions o;
  o.args = std::move(args);
  return fakes::run_built_program(kChart, o);
}

std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> out;
  std::stringstream in(text);
  for (std::string line; std::getline(in, line);) out.push_back(line);
  return out;
}

std::vector<std::string> fields_of(const std::string& line) {
  std::vector<std::string> out;
  std::stringstream in(line);
  for (std::string f; std::getline(in, f, '\t');) out.push_back(f);
  return out;
}

// The text of a PDF, page by page, as poppler reads it (empty without
// poppler-utils).
std::vector<std::string> pdf_pages(const std::string& pdf, const TempDir& dir) {
  const std::string txt = dir.file("pages.txt");
  if (std::system(("pdftotext -layout '" + pdf + "' '" + txt + "' 2>/dev/null").c_str()) != 0) return {};
  std::vector<std::string> pages;
  std::string all = dir.read("pages.txt");
  for (size_t at = 0; at <= all.size();) {
    const size_t end = all.find('\f', at);
    pages.push_back(all.substr(at, end == std::string::npos ? std::string::npos : end - at));
    if (end == std::string::npos) break;
    at = end + 1;
  }
  return pages;
}

TEST(Book, TextListsEveryBoxWithItsChart) {
  const RunResult r = chart({"--book", "--text", kRoyal, "I1"});
  ASSERT_EQ(r.exit_code, 0) << r.err;
  std::map<int, int> boxes;
  for (const std::string& line : lines_of(r.out)) {
    const std::vector<std::string> f = fields_of(line);
    ASSERT_GE(f.size(), 3u) << line;
    boxes[std::stoi(f[0])]++;
  }
  // Victoria's 332 descendants of ten generations, in two charts.
  EXPECT_EQ(boxes.size(), 2u);
  EXPECT_EQ(boxes[1] + boxes[2], 332);
  EXPECT_EQ(r.err, "kinprint-chart: 487 people, 2 charts, wrote standard output\n");
}

TEST(Book, APdfOfOverviewChartsAndIndexNamesEachContinuationOnBothSides) {
  TempDir dir;
  const std::string pdf = dir.file("victoria.pdf");
  const RunResult r = chart({"--book", "--paper", "letter", kRoyal, "I1", pdf});
  ASSERT_EQ(r.exit_code, 0) << r.err;
  EXPECT_EQ(r.err.rfind("kinprint-chart: 487 people, 2 charts, 223 units, ", 0), 0u) << r.err;
  EXPECT_NE(r.err.find(" pages of Letter, wrote " + pdf + "\n"), std::string::npos) << r.err;
  const std::vector<std::string> pages = pdf_pages(pdf, dir);
  if (pages.empty()) GTEST_SKIP() << "pdftotext (poppler-utils) is not installed";
  EXPECT_NE(pages[0].find("Descendants of Victoria HANOVER"), std::string::npos);
  EXPECT_NE(pages[0].find("Chart 2"), std::string::npos);
  int goes_on = 0, comes_from = 0;
  for (const std::string& p : pages) {
    if (p.find("Victoria HANOVER continues in chart 2") != std::string::npos) ++goes_on;
    if (p.find("continued from chart 1, sheet 10") != std::string::npos) ++comes_from;
  }
  EXPECT_EQ(goes_on, 1);
  EXPECT_GE(comes_from, 1);
  EXPECT_NE(pages[pages.size() - 2].find("chart 2, sheet"), std::string::npos);
}

TEST(Book, AFamilyThatFitsIsABookOfOneChart) {
  TempDir dir;
  const RunResult r = chart({"--book", "--paper", "a4", kFamily, "Anna Miller", dir.file("anna.pdf")});
  ASSERT_EQ(r.exit_code, 0) << r.err;
  EXPECT_EQ(r.err.rfind("kinprint-chart: 30 people, 1 chart, ", 0), 0u) << r.err;
}

TEST(Book, WrongUsageIsToldAndWritesNothing) {
  TempDir dir;
  struct Case {
    const char* name;
    std::vector<std::string> args;
    const char* says;
  };
  const std::string out = dir.file("b.pdf");
  const Case cases[] = {
      {"no person", {"--book", kFamily}, "a book needs FILE.ged and the PERSON"},
      {"no output", {"--book", kFamily, "I1"}, "no OUTPUT given"},
      {"not a pdf", {"--book", kFamily, "I1", dir.file("b.png")}, "a book is a PDF"},
      {"a report", {"--book", std::string(KINPRINT_EXAMPLES) + "/small.txt", "I1", out}, "is not a GEDCOM file"},
      {"actual size", {"--book", "--actual-size", kFamily, "I1", out}, "--actual-size does not go with --book"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const RunResult r = chart(c.args);
    EXPECT_EQ(r.exit_code, 1);
    EXPECT_NE(r.err.find(c.says), std::string::npos) << r.err;
    EXPECT_FALSE(dir.exists("b.pdf"));
  }
}

}  // namespace
}  // namespace kin::e2e

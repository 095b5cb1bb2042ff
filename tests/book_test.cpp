// kinprint-chart's books end to end: a family too large for one chart cut
// into charts that each print, every box in one of them, every continuation
// named on both sides, and a name index whose every location holds the name.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <regex>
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
  // Victoria's 332 descendants, in two charts.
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
  EXPECT_NE(r.err.find(" sheets of Letter, wrote " + pdf + "\n"), std::string::npos) << r.err;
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

// With --tiles the places are tiles, named as the tiles' labels name them.
TEST(Book, OnTilesThePlacesAreTiles) {
  TempDir dir;
  const std::string pdf = dir.file("wall.pdf");
  const RunResult r = chart({"--book", "--tiles", "--paper", "letter", kRoyal, "I1", pdf});
  ASSERT_EQ(r.exit_code, 0) << r.err;
  const std::vector<std::string> pages = pdf_pages(pdf, dir);
  if (pages.empty()) GTEST_SKIP() << "pdftotext (poppler-utils) is not installed";
  bool from = false, labelled = false, indexed = false;
  for (const std::string& p : pages) {
    from = from || p.find("continued from chart 1, tile A15") != std::string::npos;
    labelled = labelled || p.find("(tile A15)") != std::string::npos;
    indexed = indexed || std::regex_search(p, std::regex("Victoria HANOVER +1819-1901 +chart 1, tile A\\d+"));
  }
  EXPECT_TRUE(from);
  EXPECT_TRUE(labelled);
  EXPECT_TRUE(indexed);
}

// The index named the tile that holds a box's middle, and of two tiles that
// share it in their overlap the later: Alfred Athling's middle lies 0.03
// inch inside tile A16, which shows his box cut and not his name; tile A15
// shows it whole.
TEST(Book, TheIndexGivesTheTileThatShowsMostOfTheBox) {
  TempDir dir;
  const std::string pdf = dir.file("wall.pdf");
  const RunResult r = chart({"--book", "--tiles", "--paper", "a4", kRoyal, "I1974", pdf});
  ASSERT_EQ(r.exit_code, 0) << r.err;
  const std::vector<std::string> pages = pdf_pages(pdf, dir);
  if (pages.empty()) GTEST_SKIP() << "pdftotext (poppler-utils) is not installed";
  bool indexed = false;
  std::string a15;
  std::string a16;
  for (const std::string& p : pages) {
    indexed = indexed || std::regex_search(p, std::regex("Alfred Athling +-1036 +chart 1, tile A15\\b"));
    if (a15.empty() && p.find("(tile A15)") != std::string::npos) a15 = p;
    if (a16.empty() && p.find("(tile A16)") != std::string::npos) a16 = p;
  }
  EXPECT_TRUE(indexed);
  EXPECT_NE(a15.find("Alfred Athling"), std::string::npos);
  EXPECT_EQ(a16.find("Alfred Athling"), std::string::npos);
}

// On --poster each chart is one long page; one longer than a PDF page may
// be (200 inches) is given a UserUnit, the others none.
TEST(Book, PostersLongerThanAPdfPageTakeAUserUnit) {
  TempDir dir;
  const std::string pdf = dir.file("roll.pdf");
  const RunResult r = chart({"--book", "--poster", "--paper", "a4", kRoyal, "I1", pdf});
  ASSERT_EQ(r.exit_code, 0) << r.err;
  const std::string bytes = dir.read("roll.pdf");
  int units = 0;
  for (size_t at = bytes.find("/UserUnit "); at != std::string::npos; at = bytes.find("/UserUnit ", at + 1)) ++units;
  EXPECT_EQ(units, 1);  // chart 2's poster runs past 200 inches, chart 1's does not
  const std::vector<std::string> pages = pdf_pages(pdf, dir);
  if (pages.empty()) GTEST_SKIP() << "pdftotext (poppler-utils) is not installed";
  // The posters are no sheets of A4: only the overview and the index are.
  EXPECT_NE(r.err.find(", 2 charts, 223 units, 2 poster pages and " + std::to_string(pages.size() - 1 - 2) +
                       " sheets of A4, wrote "),
            std::string::npos)
      << r.err;
}

TEST(Book, AFamilyThatFitsIsABookOfOneChart) {
  TempDir dir;
  const RunResult r = chart({"--book", "--paper", "a4", kFamily, "Anna Miller", dir.file("anna.pdf")});
  ASSERT_EQ(r.exit_code, 0) << r.err;
  EXPECT_EQ(r.err.rfind("kinprint-chart: 30 people, 1 chart, ", 0), 0u) << r.err;
}

// A book of one person said "1 people, 1 chart, 1 units" on its last line
// and "1 people (1 descendants and 0 spouses)" in its overview.
// A book whose PDF could not be written once left cairo's document
// unfinished and held (a leak the sanitizers reported, turning exit 2
// into 1), and told cairo's words rather than the write's own reason.
TEST(Book, AWriteThatFailsIsToldWithItsReasonAndExitCode2) {
  TempDir dir;
  RunOptions o;
  o.args = {"-c", "ulimit -f 64; exec \"$0\" \"$@\"", kChart, "--book", kRoyal, "I1", dir.file("b.pdf")};
  const RunResult limited = fakes::run_built_program("/bin/sh", o);
  EXPECT_EQ(limited.exit_code, 2) << limited.err;
  EXPECT_NE(limited.err.find("cannot write " + dir.file("b.pdf") + ": File too large"), std::string::npos)
      << limited.err;
  EXPECT_FALSE(dir.exists("b.pdf"));
  EXPECT_EQ(fakes::names_in(dir.path()), std::vector<std::string>{});  // no temporary file left
}

TEST(Book, SingularAndPluralInTheBooksCounts) {
  TempDir dir;
  dir.write("one.ged", "0 HEAD\n1 CHAR UTF-8\n0 @I1@ INDI\n1 NAME Anna /Miller/\n1 BIRT\n2 DATE 1801\n0 TRLR\n");
  const std::string minimal = dir.file("one.ged");
  const RunResult pdf = chart({"--book", "--paper", "a4", minimal, "I1", dir.file("b.pdf")});
  ASSERT_EQ(pdf.exit_code, 0) << pdf.err;
  EXPECT_EQ(pdf.err, "kinprint-chart: 1 person, 1 chart, 1 unit, 3 sheets of A4, wrote " + dir.file("b.pdf") + "\n");
  const RunResult text = chart({"--book", "--text", minimal, "I1"});
  EXPECT_EQ(text.err, "kinprint-chart: 1 person, 1 chart, wrote standard output\n");
  const RunResult split = chart({"--split", dir.file("parts"), minimal, "I1"});
  ASSERT_EQ(split.exit_code, 0) << split.err;
  EXPECT_EQ(split.err, "kinprint-chart: 1 person, 1 chart, 1 unit, wrote " + dir.file("parts") + "\n");
  const std::string index = dir.read("parts/index.txt");
  EXPECT_NE(index.find("\n1 person (1 descendant and 0 spouses) in 1 chart\n"), std::string::npos) << index;
  EXPECT_NE(index.find(", 1 box on 1 sheet\n"), std::string::npos) << index;
}

// The boxes of a printer file as kinprint-preview reads them back: unit,
// generation and the five lines.
std::vector<std::vector<std::string>> boxes_of(const std::string& prn) {
  RunOptions o;
  o.args = {"--text", prn};
  const RunResult r = fakes::run_built_program(KINPRINT_PREVIEW, o);
  EXPECT_EQ(r.exit_code, 0) << r.err;
  std::vector<std::vector<std::string>> boxes;
  for (const std::string& line : lines_of(r.out)) boxes.push_back(fields_of(line));
  return boxes;
}

// The largest families of the real files: each in charts that print, every
// box of the book in one of them, every index entry at its box.
TEST(Book, EveryIndexEntryStandsInABoxOnTheSheetItNames) {
  struct Family {
    const char* person;
    int people, charts, descendants;
  };
  const Family families[] = {{"I1", 487, 2, 332}, {"I342", 1017, 4, 0}, {"I322", 926, 4, 0}};
  for (const Family& f : families) {
    SCOPED_TRACE(f.person);
    TempDir dir;
    const RunResult r = chart({"--split", dir.file("book"), kRoyal, f.person});
    ASSERT_EQ(r.exit_code, 0) << r.err;
    const std::vector<std::string> index = lines_of(dir.read("book/index.txt"));
    ASSERT_GT(index.size(), 5u);
    EXPECT_NE(index[1].find(std::to_string(f.people) + " people"), std::string::npos) << index[1];
    // The files in the order to print, one a chart.
    std::vector<std::vector<std::vector<std::string>>> charts;
    size_t at = 4;
    for (; at < index.size() && !index[at].empty(); ++at) {
      const std::string file = index[at].substr(0, index[at].find(':'));
      EXPECT_EQ(file.substr(0, 3), (charts.size() < 9 ? "0" : "") + std::to_string(charts.size() + 1) + "-");
      charts.push_back(boxes_of(dir.file("book/" + file)));
    }
    EXPECT_EQ(static_cast<int>(charts.size()), f.charts);
    EXPECT_LE(static_cast<int>(charts.size()), (f.people + 199) / 200 + 2);
    int boxes = 0;
    for (const auto& c : charts) {
      EXPECT_GE(c.size(), 10u);
      boxes += static_cast<int>(c.size());
    }
    if (f.descendants > 0) {
      EXPECT_EQ(boxes, f.descendants);
    }
    int entries = 0;
    for (++at; at + 1 < index.size(); ++at) {
      const std::vector<std::string> e = fields_of(index[at + 1]);
      ASSERT_EQ(e.size(), 3u) << index[at + 1];
      ++entries;
      // "chart C, sheet S": a box of chart C in a unit of sheet S names them.
      int c = 0, sheet = 0;
      ASSERT_EQ(std::sscanf(e[2].c_str(), "chart %d, sheet %d", &c, &sheet), 2) << e[2];
      ASSERT_GE(c, 1);
      ASSERT_LE(c, static_cast<int>(charts.size()));
      bool found = false;
      for (const auto& box : charts[static_cast<size_t>(c - 1)]) {
        const int unit = std::stoi(box[0]);
        if ((unit - 1) / 6 + 1 != sheet) continue;
        for (size_t k = 2; k < box.size() && !found; ++k) found = box[k] == e[0];
      }
      EXPECT_TRUE(found) << index[at + 1];
    }
    EXPECT_GE(entries, f.people);
  }
}

// Without --book a family deeper than a chart is refused with its sizes
// and the ways on, not charted in part; --generations N charts its first N.
TEST(Book, AFamilyDeeperThanAChartIsRefusedWithTheWaysOn) {
  TempDir dir;
  const RunResult r = chart({kFamily, "@I17@", dir.file("c.pdf")});
  EXPECT_EQ(r.exit_code, 4);
  EXPECT_EQ(r.err,
            "kinprint-chart: The family of @I17@ Johann M\u00DCLLER holds 34 people of 8 generations; a chart holds at "
            "most 300 people of 7.\n--book makes a book of charts that holds them all.\n--generations N (1 to 7) "
            "charts its first N generations.\n");
  EXPECT_FALSE(dir.exists("c.pdf"));
  EXPECT_EQ(chart({"--generations", "7", kFamily, "@I17@", dir.file("c.pdf")}).exit_code, 0);
  const RunResult book = chart({"--book", kFamily, "@I17@", dir.file("c.pdf")});
  EXPECT_EQ(book.err.rfind("kinprint-chart: 34 people, 1 chart, ", 0), 0u) << book.err;
}

// A single chart's PDF with --index: its pages, then everyone of the chart
// sorted by surname and given name, accents and case ignored.
TEST(Book, IndexOfASingleChartFollowsItsPages) {
  TempDir dir;
  const std::string pdf = dir.file("anna.pdf");
  const RunResult r = chart({"--index", "--paper", "a4", kFamily, "Anna Miller", pdf});
  ASSERT_EQ(r.exit_code, 0) << r.err;
  const std::vector<std::string> pages = pdf_pages(pdf, dir);
  if (pages.empty()) GTEST_SKIP() << "pdftotext (poppler-utils) is not installed";
  std::string index;
  for (const std::string& p : pages) {
    if (p.find("Index of names") != std::string::npos) index += p;
  }
  ASSERT_FALSE(index.empty());
  std::vector<std::string> surnames;
  for (const std::string& line : lines_of(index)) {
    const size_t at = line.find("chart 1, sheet ");
    if (at == std::string::npos) continue;
    std::stringstream words(line.substr(0, at));
    std::vector<std::string> w;
    for (std::string x; words >> x;) w.push_back(x);
    // The surname is the last word in capitals before the years.
    for (auto it = w.rbegin(); it != w.rend(); ++it) {
      if ((*it)[0] >= 'A' && (*it)[0] <= 'Z' && it->size() > 1 && (*it)[1] >= 'A' && (*it)[1] <= 'Z') {
        surnames.push_back(*it);
        break;
      }
    }
  }
  EXPECT_EQ(surnames.size(), 30u);
  EXPECT_TRUE(std::is_sorted(surnames.begin(), surnames.end()));
  const RunResult png = chart({"--index", kFamily, "Anna Miller", dir.file("anna.png")});
  EXPECT_EQ(png.exit_code, 1);
  EXPECT_NE(png.err.find("--index does nothing for png: it adds the name index to a PDF"), std::string::npos);
}

// --index said "2 sheets of A4" of a PDF of three pages: its last line
// counts the index's pages after the chart's.
TEST(Book, TheClosingLineOfAnIndexedChartCountsItsIndexPages) {
  TempDir dir;
  const std::string pdf = dir.file("i.pdf");
  const struct {
    std::vector<std::string> options;
    std::string says;
  } cases[] = {
      {{"--paper", "a4"}, "30 people, 11 units, 2 sheets of A4 and an index page, wrote "},
      {{"--paper", "a4", "--poster"}, "30 people, 11 units, 1 poster page and an index page, wrote "},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.says);
    std::vector<std::string> args = {"--index"};
    args.insert(args.end(), c.options.begin(), c.options.end());
    args.insert(args.end(), {kFamily, "I1", pdf});
    const RunResult r = chart(args);
    ASSERT_EQ(r.exit_code, 0) << r.err;
    EXPECT_EQ(r.err, "kinprint-chart: " + c.says + pdf + "\n");
  }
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
      // A report without PERSON was told "no OUTPUT given", as if a PDF
      // were all it lacked.
      {"a report without person",
       {"--book", std::string(KINPRINT_EXAMPLES) + "/large.txt", out},
       "/large.txt is not a GEDCOM file: a book is made of a GEDCOM file's family"},
      {"a report to split",
       {"--split", dir.file("parts"), std::string(KINPRINT_EXAMPLES) + "/large.txt"},
       "/large.txt is not a GEDCOM file: a book is made of a GEDCOM file's family"},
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

// A book's and a split's options were not checked: --split DIR --text
// wrote no folder and ended with 0, and --trim on a book, --paper or
// --format pdf on a split were taken and did nothing.
TEST(Book, AnOptionThatDoesNothingForABookOrASplitIsRefusedByName) {
  TempDir dir;
  const std::string split = dir.file("parts");
  const struct {
    std::vector<std::string> args;
    const char* says;
  } cases[] = {
      {{"--split", split, "--text", kFamily, "I1"}, "--split DIR writes printer files: --text does not go with it"},
      {{"--split", split, "--format", "pdf", kFamily, "I1"},
       "--split DIR writes printer files: --format does not go with it"},
      {{"--split", split, "--paper", "a4", kFamily, "I1"}, "--paper does nothing for prn: it is a PDF's page"},
      {{"--book", "--trim", kFamily, "I1", dir.file("b.pdf")},
       "--trim does nothing for fitted sheets of a PDF: it crops a PNG"},
      {{"--book", "--text", "--dpi", "300", kFamily, "I1"}, "--dpi does nothing for text"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.says);
    const RunResult r = chart(c.args);
    EXPECT_EQ(r.exit_code, 1);
    EXPECT_NE(r.err.find(c.says), std::string::npos) << r.err;
    EXPECT_TRUE(r.out.empty());
    EXPECT_FALSE(dir.exists("parts"));
    EXPECT_FALSE(dir.exists("b.pdf"));
  }
}

// ---- what a chart's run says --------------------------------------------------

// An option that does nothing for the output asked for is refused by name;
// a forgotten PERSON and an empty or broken .ged are told as what they are.
TEST(ChartSays, WhatIsWrongWithTheCommandLine) {
  TempDir dir;
  dir.write("empty.ged", "");
  dir.write("broken.ged", "not GEDCOM at all\n");
  struct Case {
    const char* name;
    std::vector<std::string> args;
    int exit_code;
    const char* says;
  };
  const std::string pdf = dir.file("c.pdf");
  const Case cases[] = {
      {"scale on fitted sheets", {"--scale", "1.5", kFamily, "I1", pdf}, 1,
       "--scale does nothing for fitted sheets of a PDF: it sizes the chart on --tiles"},
      {"trim on a PDF", {"--trim", kFamily, "I1", pdf}, 1, "--trim does nothing for fitted sheets of a PDF: it crops a PNG"},
      {"overlap on a poster", {"--poster", "--overlap", "1", kFamily, "I1", pdf}, 1,
       "--overlap does nothing for this PDF: it joins the pages of --tiles"},
      {"paper on a PNG", {"--paper", "a4", kFamily, "I1", dir.file("c.png")}, 1,
       "--paper does nothing for png: it is a PDF's page"},
      {"dpi on SVG", {"--dpi", "300", kFamily, "I1", dir.file("c.svg")}, 1,
       "--dpi does nothing for svg: it is a PNG's or a PDF's resolution"},
      {"forgotten person", {kFamily, pdf}, 1,
       "is a GEDCOM file: name the PERSON to chart before OUTPUT '" },
      {"empty .ged", {dir.file("empty.ged"), "I1", pdf}, 3, "empty.ged is empty: neither a GEDCOM file nor a descendant report"},
      {"empty .ged, no person", {dir.file("empty.ged"), pdf}, 3, "empty.ged is empty: neither a GEDCOM file nor a descendant report"},
      {"broken .ged", {dir.file("broken.ged"), "I1", pdf}, 3,
       "broken.ged is not a GEDCOM file: it does not begin with a record of level 0 (a GEDCOM file begins \"0 HEAD\")"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const RunResult r = chart(c.args);
    EXPECT_EQ(r.exit_code, c.exit_code);
    EXPECT_NE(r.err.find(c.says), std::string::npos) << r.err;
    EXPECT_FALSE(dir.exists("c.pdf"));
  }
  EXPECT_NE(chart({kFamily, pdf}).err.find("kinprint-chart --find NAME " + kFamily + " lists its people"),
            std::string::npos);
}

TEST(ChartSays, WhatItMadeAndForWhom) {
  TempDir dir;
  const RunResult r = chart({"--paper", "a4", kFamily, "Anna Miller", dir.file("k.pdf")});
  ASSERT_EQ(r.exit_code, 0) << r.err;
  EXPECT_EQ(r.err, "kinprint-chart: 30 people, 11 units, 2 sheets of A4, wrote " + dir.file("k.pdf") + "\n");
  ASSERT_EQ(chart({kFamily, "Anna Miller", dir.file("k.svg")}).exit_code, 0);
  EXPECT_NE(dir.read("k.svg").find("<title>Descendants of Anna MILLER</title>"), std::string::npos);
}

// Tiles of white paper are no pages: the overview shows them empty.
TEST(ChartSays, TilesOfWhitePaperAreLeftOut) {
  TempDir dir;
  const std::string pdf = dir.file("wall.pdf");
  const RunResult r =
      chart({"--tiles", "--scale", "1.5", "--paper", "letter", std::string(KINPRINT_EXAMPLES) + "/small.txt", pdf});
  ASSERT_EQ(r.exit_code, 0) << r.err;
  std::smatch m;
  ASSERT_TRUE(std::regex_search(r.err, m, std::regex("(\\d+) sheets of Letter")));
  const std::vector<std::string> pages = pdf_pages(pdf, dir);
  if (pages.empty()) GTEST_SKIP() << "pdftotext (poppler-utils) is not installed";
  int empty = 0;
  for (size_t at = pages[0].find("empty, no page"); at != std::string::npos; at = pages[0].find("empty, no page", at + 1)) {
    ++empty;
  }
  EXPECT_GT(empty, 0);
  // The overview, then one page a tile with ink.
  std::smatch grid;
  ASSERT_TRUE(std::regex_search(pages[0], grid, std::regex("(\\d+) rows? by (\\d+) columns?")));
  const int tiles = std::stoi(grid[1].str()) * std::stoi(grid[2].str());
  EXPECT_EQ(std::stoi(m[1].str()), 1 + tiles - empty);
  EXPECT_EQ(pages.size() - 1, static_cast<size_t>(1 + tiles - empty));  // pdftotext ends with a form feed
}

}  // namespace
}  // namespace kin::e2e

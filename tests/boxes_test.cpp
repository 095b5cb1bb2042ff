// The boxes of charts from real GEDCOM files, as kinprint-chart --text reads
// them back from the printed stream: names and dates as the family wrote
// them, hyphens printed as hyphens, code page 437 letters as themselves, no
// stand-in the name does not hold, and spouses a box cannot show named; and
// kinprint-chart --find, which lists people as kinprint-report does.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "testing/programs.h"

namespace kin::e2e {
namespace {

using fakes::RunOptions;
using fakes::RunResult;

const std::string kChart = KINPRINT_CHART;
const std::string kReport = KINPRINT_REPORT;
const std::string kData = GEDCOM_TESTDATA;

std::vector<std::string> fields_of(const std::string& line) {
  std::vector<std::string> out;
  size_t at = 0;
  for (size_t tab = line.find('\t'); tab != std::string::npos; tab = line.find('\t', at)) {
    out.push_back(line.substr(at, tab - at));
    at = tab + 1;
  }
  out.push_back(line.substr(at));
  return out;
}

// What is wrong with a name or date a box shows, or "".
std::string fault(const std::string& text) {
  if (text.find("  ") != std::string::npos) return "two blanks";
  for (char c : {';', '=', '\xC4'})
    if (text.find(c) != std::string::npos) return std::string("a stand-in ") + c;
  return "";
}

TEST(ChartBoxes, RealFilesShowTheirNamesAndDatesWithHyphensAndLetters) {
  struct Case {
    std::vector<std::string> args;
    std::vector<std::string> shown;  // texts that some box shows
    std::string note;                // on standard error, or ""
  } cases[] = {
      {{"gedcom-5.5/royal92.ged", "I4"},
       {"Elizabeth A. BOWES-LYON", "Charles Philip A. WINDSOR", "14 Dec 1895 - 6 Feb 1952"}, ""},
      {{"gedcom-5.5/royal92.ged", "I828"}, {"Henry VIII TUDOR"}, "@I828@ Henry_VIII TUDOR has 6 spouses; a box shows the first two"},
      {{"gedcom-5.5/torture-test/TGC551.ged", "Torture GEDCOM Matriarch"}, {"Joseph Tag Jr. TORTURE"}, ""},
      {{"--ibm", "encoding/utf8-unicode.ged", "I1"}, {"Fran\xC3\xA7ois M\xC3\x9CLLER"}, ""},
      {{"samples/bach.ged", "Johann Sebastian Bach"}, {}, ""},
  };
  for (const Case& c : cases) {
    RunOptions o;
    o.args = {"--text"};
    for (const std::string& a : c.args) o.args.push_back(a.find(".ged") != std::string::npos ? kData + "/" + a : a);
    const RunResult r = fakes::run_built_program(kChart, o);
    ASSERT_EQ(r.exit_code, 0) << c.args[0] << ": " << r.err;
    EXPECT_EQ(r.err.find(c.note) != std::string::npos, true) << r.err;
    size_t boxes = 0;
    for (size_t at = 0; at < r.out.size();) {
      size_t end = r.out.find('\n', at);
      std::vector<std::string> f = fields_of(r.out.substr(at, end - at));
      at = end == std::string::npos ? r.out.size() : end + 1;
      ++boxes;
      for (size_t i = 2; i < f.size(); ++i) EXPECT_EQ(fault(f[i]), "") << c.args[0] << ": [" << f[i] << "]";
    }
    EXPECT_GT(boxes, 0u) << c.args[0];
    for (const std::string& s : c.shown) EXPECT_NE(r.out.find(s), std::string::npos) << s << " in\n" << r.out;
  }
}

TEST(ChartFind, ListsThePeopleAsKinprintReportDoesOrSaysWhatIsWrong) {
  const std::string royal = kData + "/gedcom-5.5/royal92.ged";
  RunOptions chart, report;
  chart.args = {"--find", "windsor elizabeth", royal};
  report.args = chart.args;
  const RunResult c = fakes::run_built_program(kChart, chart);
  const RunResult r = fakes::run_built_program(kReport, report);
  EXPECT_EQ(c.exit_code, 0) << c.err;
  EXPECT_EQ(c.out, r.out);
  EXPECT_EQ(c.out.rfind("@I", 0), 0u) << c.out;
  struct Case {
    std::vector<std::string> args;
    int exit_code;
    std::string message;  // the first line on standard error
  } cases[] = {
      {{"--find", "Quill", royal}, 1, "kinprint-chart: nobody in " + royal + " has a name that holds \"Quill\""},
      {{"--find", "x", royal, "I1"}, 1, "kinprint-chart: --find takes TEXT and one GEDCOM file"},
      {{"--find", "x", "--text", royal}, 1, "kinprint-chart: --find makes no chart: it takes no --book, --split, --text or --format"},
      // Picture options and --index were taken with --find and left unused.
      {{"--find", "x", "--dpi", "96", royal}, 1,
       "kinprint-chart: --dpi does nothing for --find: it is a PNG's or a PDF's resolution"},
      {{"--find", "x", "--index", royal}, 1, "kinprint-chart: --index does nothing for --find: it adds the name index to a PDF"},
      {{"--find", "x", kData + "/../../examples/small.txt"}, 1, "kinprint-chart: --find takes a GEDCOM file, and "},
  };
  for (const Case& k : cases) {
    RunOptions o;
    o.args = k.args;
    const RunResult got = fakes::run_built_program(kChart, o);
    EXPECT_EQ(got.exit_code, k.exit_code) << k.args[1];
    EXPECT_EQ(got.err.substr(0, k.message.size()), k.message) << got.err;
    EXPECT_EQ(got.out, "");
  }
}

}  // namespace
}  // namespace kin::e2e

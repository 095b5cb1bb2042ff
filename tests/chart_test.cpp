// kinprint-chart end to end: its printer file is what kinprint-ibm and
// kinprint-lq print for the same report, its pictures what kinprint-preview
// makes of that stream, and every error is one line with the printing
// programs' text and exit code, leaving no output behind.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <random>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "testing/programs.h"

namespace kin::e2e {
namespace {

using fakes::read_file;
using fakes::RunOptions;
using fakes::RunResult;
using fakes::TempDir;

const std::string kChart = KINPRINT_CHART;
const std::string kPreview = KINPRINT_PREVIEW;
const std::string kExamples = KINPRINT_EXAMPLES;
const std::string kReport = KINPRINT_REPORT;
const std::string kFamily = kExamples + "/family.ged";

RunResult chart(std::vector<std::string> args, const std::string& input = "") {
  RunOptions o;
  o.args = std::move(args);
  o.input = input;
  return fakes::run_built_program(kChart, o);
}

// What a printing program sends to the printer for the report at `path`.
std::string printed_by(const std::string& program, const std::string& path, const TempDir& dir) {
  RunOptions o;
  o.input = path + "\n";
  o.env = {{"KINPRINT_PRINTER", dir.file("printer.prn")}};
  const RunResult r = fakes::run_built_program(program, o);
  EXPECT_EQ(r.exit_code, 0) << program << " on " << path << ": " << r.out;
  return dir.read("printer.prn");
}

// A random family as a report: up to `records` records, generations 0 to 7
// (the reader leaves generation 7 out), spouses before and after a
// person's children, names and dates that the fields cut, code page 437
// letters, CR LF or LF line ends, and lines that are no person's.
std::string random_report(std::mt19937& rng, int records) {
  auto chance = [&](int percent) { return static_cast<int>(rng() % 100) < percent; };
  const bool dos = chance(50);
  const std::string eol = dos ? "\r\n" : "\n";
  const char* surnames[] = {"MILLER", "HOLT", "WEBB", "DYER", "O'NEILL", "VAN DER BERG",
                            "M\x81LLER", "ST\x82PHANE", "AVERYLONGSURNAMEINDEED"};
  const char* givens[] = {"Anna", "Jacob Peter", "Ida", "Rosa Maria Elisabeth Charlotte Wilhelmina", "Jos\x82"};
  std::string out = "        HEARTH LINE  Descendants of somebody" + eol + "        ======" + eol + eol;
  int number = 1;
  auto person = [&](std::string marker, int g) {
    std::string line = " ";
    for (int i = 0; i < g; ++i) line += "|  ";
    line += marker + surnames[rng() % 9] + ", " + givens[rng() % 5] + " (#" + std::to_string(number++) + ")";
    if (chance(80)) line += " b. " + std::to_string(1700 + rng() % 300);
    if (chance(50)) line += "; d. abt " + std::to_string(1750 + rng() % 270) + " in a place far away";
    if (chance(90)) line += ".";
    out += line + eol;
  };
  // A walk that goes deeper, stays or climbs back at random.
  int g = 0;
  person("", 0);
  for (int n = 1; n < records; ++n) {
    if (chance(5)) out += "   page " + std::to_string(n) + eol;
    if (chance(20)) {
      person("sp-", g);
      continue;
    }
    if (chance(45) && g < 7) {
      ++g;
    } else if (g > 1 && chance(40)) {
      g -= 1 + static_cast<int>(rng() % static_cast<unsigned>(g - 1));
    }
    if (g == 0) g = 1;
    person(std::to_string(g) + "-", g);
  }
  return out;
}

struct Printer {
  const char* option;
  const std::string* program;
};
const Printer kPrinters[] = {{"--ibm", &kIbm}, {"--lq", &kLq}};

TEST(ChartPrinterFile, IsWhatThePrintingProgramsSendForEveryExample) {
  TempDir dir;
  for (const char* example : {"small.txt", "large.txt", "widest.txt"}) {
    const std::string report = kExamples + "/" + example;
    for (const Printer& p : kPrinters) {
      SCOPED_TRACE(std::string(example) + " " + p.option);
      const RunResult r = chart({p.option, report, dir.file("chart.prn")});
      ASSERT_EQ(r.exit_code, 0) << r.err;
      const std::string expected = printed_by(*p.program, report, dir);
      ASSERT_FALSE(expected.empty());
      EXPECT_TRUE(dir.read("chart.prn") == expected);
      // The summary says what kinprint-preview finds in that file: its
      // printer, units and paper; and the people of the report.
      RunOptions po;
      po.args = {dir.file("chart.prn")};
      const RunResult preview = fakes::run_built_program(kPreview, po);
      ASSERT_EQ(preview.exit_code, 0) << preview.err;
      std::smatch m;
      ASSERT_TRUE(std::regex_search(preview.err, m, std::regex("(an 8-pin|a 24-pin) stream, (\\d+ units?), ([0-9.]+ inches)")));
      const int people = std::string(example) == "small.txt" ? 16 : 300;
      EXPECT_EQ(r.err, "kinprint-chart: " + std::to_string(people) + " people, " + m[2].str() + ", " + m[3].str() +
                           " of fanfold paper for " + m[1].str() + " printer, wrote " + dir.file("chart.prn") + "\n");
    }
  }
}

TEST(ChartPrinterFile, IsWhatThePrintingProgramsSendForGeneratedReports) {
  TempDir dir;
  std::mt19937 rng(1866);
  for (int i = 0; i < 12; ++i) {
    const int records = i < 2 ? 1 + i : 2 + static_cast<int>(rng() % 298);
    dir.write("family.txt", random_report(rng, records));
    for (const Printer& p : kPrinters) {
      SCOPED_TRACE("family " + std::to_string(i) + " " + p.option);
      const RunResult r = chart({p.option, dir.file("family.txt"), dir.file("chart.prn")});
      ASSERT_EQ(r.exit_code, 0) << r.err << "\n" << dir.read("family.txt");
      EXPECT_TRUE(dir.read("chart.prn") == printed_by(*p.program, dir.file("family.txt"), dir))
          << dir.read("family.txt");
    }
  }
}

TEST(ChartPrinterFile, AUtf8ReportIsReadAsThePrintingProgramsReadIt) {
  TempDir dir;
  dir.write("utf8.txt",
            "        HEARTH LINE  Descendants of Zo\xc3\xab M\xc3\xbcLLER\n\n"
            " M\xc3\x9cLLER, Zo\xc3\xab (#1) b. 1801.\n"
            " sp-LEF\xc3\x88VRE, Jos\xc3\xa9 (#2) b. 1798.\n"
            " |  1-M\xc3\x9cLLER, \xc5\xa0\xc3\xa1ra (#3) b. 1825.\n");
  const std::string expected = printed_by(kLq, dir.file("utf8.txt"), dir);
  const RunResult r = chart({dir.file("utf8.txt"), dir.file("chart.prn")});
  ASSERT_EQ(r.exit_code, 0) << r.err;
  EXPECT_TRUE(dir.read("chart.prn") == expected);
  // From a pipe, which cannot be read twice.
  const RunResult piped = chart({"-", "-"}, dir.read("utf8.txt"));
  ASSERT_EQ(piped.exit_code, 0) << piped.err;
  EXPECT_TRUE(piped.out == expected);
}

TEST(ChartPrinterFile, TheDefaultPrinterIsLqAndStandardOutputTakesIt) {
  TempDir dir;
  const std::string report = kExamples + "/small.txt";
  const RunResult r = chart({report, "-"});
  ASSERT_EQ(r.exit_code, 0) << r.err;
  EXPECT_TRUE(r.out == printed_by(kLq, report, dir));
  EXPECT_EQ(r.err,
            "kinprint-chart: 16 people, 7 units, 22.00 inches of fanfold paper for a 24-pin printer, wrote standard "
            "output\n");
  // The report may come on standard input too.
  const RunResult piped = chart({"--ibm", "-", dir.file("chart.prn")}, read_file(report));
  ASSERT_EQ(piped.exit_code, 0) << piped.err;
  EXPECT_TRUE(dir.read("chart.prn") == printed_by(kIbm, report, dir));
}

// The pictures: kinprint-preview's of the same stream, byte for byte, and
// the same summary line.
TEST(ChartPicture, IsWhatThePreviewMakesOfTheStream) {
  TempDir dir;
  // Seven units: two sheets, so that pages, tiles and posters hold more
  // than one sheet's worth.
  const std::string report = kExamples + "/small.txt";
  struct Case {
    const char* format;
    std::vector<std::string> options;  // the picture's, the same for both programs
    std::string papersize;             // PAPERSIZE, the system's paper ("" unset)
  };
  const Case cases[] = {
      {"png", {}, ""},
      {"png", {"--dpi", "72", "--crisp"}, ""},
      {"png", {"--as-printed", "--trim"}, ""},
      {"pdf", {}, ""},
      {"pdf", {}, "a4"},
      {"pdf", {"--paper", "legal", "--margin", "0.5", "--dpi", "100"}, ""},
      {"pdf", {"--tiles", "--scale", "0.5", "--overlap", "1"}, "a4"},
      {"pdf", {"--poster", "--poster-height", "20"}, ""},
      {"pdf", {"--actual-size", "--as-printed"}, ""},
      {"svg", {}, ""},
  };
  for (const Printer& p : kPrinters) {
    dir.write("stream.prn", printed_by(*p.program, report, dir));
    for (const Case& c : cases) {
      const std::string name = std::string("picture.") + c.format;
      std::string line;
      for (const std::string& o : c.options) line += " " + o;
      SCOPED_TRACE(std::string(p.option) + " " + name + line + " PAPERSIZE=" + c.papersize);
      RunOptions po;
      po.args = c.options;
      po.args.insert(po.args.end(), {dir.file("stream.prn"), dir.file("preview-" + name)});
      po.env = {{"PAPERSIZE", c.papersize}};
      const RunResult preview = fakes::run_built_program(kPreview, po);
      ASSERT_EQ(preview.exit_code, 0) << preview.err;
      RunOptions co;
      co.args = c.options;
      co.args.insert(co.args.end(), {p.option, report, dir.file(name)});
      co.env = po.env;
      const RunResult r = fakes::run_built_program(kChart, co);
      ASSERT_EQ(r.exit_code, 0) << r.err;
      EXPECT_TRUE(dir.read(name) == dir.read("preview-" + name));
      // The summary: the people, the units kinprint-preview finds, and the
      // pages of a PDF or the paper of a picture.
      std::smatch m;
      ASSERT_TRUE(std::regex_search(preview.err, m, std::regex("stream, (\\d+ units?), ([0-9.]+ inches)")));
      std::string want = "kinprint-chart: 16 people, " + m[1].str() + ", ";
      if (std::string(c.format) == "pdf") {
        const std::string pdf = dir.read(name);
        int pages = 0;
        for (size_t at = pdf.find("/Type /Page"); at != std::string::npos; at = pdf.find("/Type /Page", at + 1)) {
          pages += pdf.compare(at, 12, "/Type /Pages") != 0 ? 1 : 0;
        }
        // Without PAPERSIZE or --paper the page is the system's, whatever it is.
        const std::string page = c.papersize == "a4"                       ? "A4"
                                 : line.find("legal") != std::string::npos ? "Legal"
                                                                           : r.err.substr(r.err.rfind(" of ", r.err.find(", wrote")) + 4,
                                                                                          r.err.find(", wrote") - r.err.rfind(" of ", r.err.find(", wrote")) - 4);
        const std::string sheets = std::to_string(pages) + (pages == 1 ? " sheet" : " sheets");
        want += line.find("--poster") != std::string::npos        ? "1 poster page"
                : line.find("--actual-size") != std::string::npos ? sheets + " at full size"
                                                                  : sheets + " of " + page;
      } else {
        want += m[2].str() + " of paper";
      }
      EXPECT_EQ(r.err.substr(0, r.err.find(", wrote")), want);
    }
  }
}

// PAPERCONF=/dev/zero once filled the memory inside the paper library, and
// a FIFO there blocked for ever: the file is passed over with a note, and
// the pages are Letter's, as the C locale names no paper.
TEST(ChartPicture, APaperConfigurationThatIsNoSmallRegularFileIsNotRead) {
  TempDir dir;
  ASSERT_EQ(mkfifo(dir.file("fifo").c_str(), 0600), 0);
  RunOptions letter;
  letter.args = {kExamples + "/small.txt", dir.file("letter.pdf")};
  letter.env = {{"PAPERSIZE", "letter"}};
  ASSERT_EQ(fakes::run_built_program(kChart, letter).exit_code, 0);
  for (const std::string& conf : {std::string("/dev/zero"), dir.file("fifo")}) {
    SCOPED_TRACE(conf);
    RunOptions o;
    o.args = {kExamples + "/small.txt", dir.file("chart.pdf")};
    o.env = {{"PAPERSIZE", ""}, {"PAPERCONF", conf}, {"LC_ALL", "C"}};
    o.timeout_seconds = 20;
    const RunResult r = fakes::run_built_program(kChart, o);
    ASSERT_FALSE(r.timed_out);
    EXPECT_EQ(r.exit_code, 0) << r.err;
    EXPECT_EQ(r.err.rfind("kinprint-chart: the paper configuration " + conf + " is not a small regular file; it is not read\n", 0),
              0u)
        << r.err;
    EXPECT_TRUE(dir.read("chart.pdf") == dir.read("letter.pdf"));
  }
}

// A GEDCOM file: the report kinprint-report writes, printed as the
// printing programs print it.
TEST(ChartGedcom, PrintsTheReportThatKinprintReportWrites) {
  TempDir dir;
  struct Case {
    std::vector<std::string> report_options;  // for both programs
    std::string person;
  };
  const Case cases[] = {
      {{}, "Anna Miller"},
      {{"--generations", "7"}, "@I17@"},  // eight generations: the chart takes the first seven when asked
      {{"--generations", "3", "--living", "private"}, "I1"},
      {{"--living", "exclude"}, "mary ellen holt"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.person);
    RunOptions ro;
    ro.args = c.report_options;
    ro.args.insert(ro.args.end(), {"-o", dir.file("report.txt"), kFamily, c.person});
    const RunResult report = fakes::run_built_program(kReport, ro);
    ASSERT_EQ(report.exit_code, 0) << report.err;
    for (const Printer& p : kPrinters) {
      std::vector<std::string> args = c.report_options;
      args.insert(args.end(), {p.option, kFamily, c.person, dir.file("chart.prn")});
      const RunResult r = chart(args);
      ASSERT_EQ(r.exit_code, 0) << r.err;
      EXPECT_TRUE(dir.read("chart.prn") == printed_by(*p.program, dir.file("report.txt"), dir)) << p.option;
    }
  }
  // Standard input holds a GEDCOM file as well as a file does.
  const RunResult piped = chart({"-", "I1", dir.file("piped.prn")}, read_file(kFamily));
  ASSERT_EQ(piped.exit_code, 0) << piped.err;
  EXPECT_TRUE(dir.read("piped.prn") == chart({kFamily, "I1", "-"}).out);
}

// A GEDCOM file from a pipe or a FIFO is read once, from the descriptor
// opened first: a second open of the name would find the head gone, or wait
// for ever on a FIFO no one writes to again.
TEST(ChartGedcom, APipeOrAFifoIsReadOnce) {
  TempDir dir;
  const std::string expected = chart({"--text", kFamily, "I1"}).out;
  ASSERT_FALSE(expected.empty());
  ASSERT_EQ(mkfifo(dir.file("fifo.ged").c_str(), 0600), 0);
  struct Case {
    const char* how;
    std::string script;  // $0 the chart program, $1 the GEDCOM file, $2 the FIFO
  };
  const Case cases[] = {
      {"a pipe by its name", "exec \"$0\" --text /dev/stdin I1 < <(cat \"$1\")"},
      {"a process substitution", "exec \"$0\" --text <(cat \"$1\") I1"},
      {"a FIFO", "cat \"$1\" > \"$2\" & exec \"$0\" --text \"$2\" I1"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.how);
    RunOptions o;
    o.args = {"-c", c.script, kChart, kFamily, dir.file("fifo.ged")};
    o.timeout_seconds = 20;
    const RunResult r = fakes::run_built_program("/bin/bash", o);
    EXPECT_FALSE(r.timed_out);
    EXPECT_EQ(r.exit_code, 0) << r.err;
    EXPECT_EQ(r.out, expected);
  }
}

// What the file is is told by its first line that is not blank, however
// many blank lines come first, as kinprint-report reads it: more than the
// 4 KiB the program looked at made a GEDCOM file "not a GEDCOM file". From
// a file and from a pipe alike.
TEST(ChartGedcom, AFileStartingWithBlankLinesIsGedcom) {
  TempDir dir;
  std::string mixed, crlf;
  for (int i = 0; i < 40; ++i) mixed += i % 2 == 0 ? "\r\n" : "  \n";
  for (int i = 0; i < 5000; ++i) crlf += "\r\n";
  struct Case {
    const char* what;
    std::string start;
  } cases[] = {
      {"40 blank lines", mixed},
      {"5000 line feeds", std::string(5000, '\n')},
      {"4094 line feeds: the first line begins two bytes before the head's end", std::string(4094, '\n')},
      {"a byte-order mark and 5000 CR LF", "\xEF\xBB\xBF" + crlf},
      {"a line of 5000 blanks", std::string(5000, ' ') + "\n"},
  };
  const std::string expected = chart({"--text", kFamily, "I1"}).out;
  ASSERT_FALSE(expected.empty());
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    dir.write("blank.ged", c.start + read_file(kFamily));
    RunOptions ro;
    ro.args = {dir.file("blank.ged"), "I1"};
    const RunResult report = fakes::run_built_program(kReport, ro);
    ASSERT_EQ(report.exit_code, 0) << report.err;
    const RunResult r = chart({"--text", dir.file("blank.ged"), "I1"});
    EXPECT_EQ(r.exit_code, 0) << r.err;
    EXPECT_EQ(r.out, expected);
    const RunResult piped = chart({"--text", "-", "I1"}, dir.read("blank.ged"));
    EXPECT_EQ(piped.exit_code, 0) << piped.err;
    EXPECT_EQ(piped.out, expected);
  }
}

// The blank lines passed before a report is told from a GEDCOM file are
// read again as they stood: the chart is, byte for byte, what kinprint-lq
// prints for the same file, read from a file or from a pipe.
TEST(ChartReport, BlankLinesBeforeAReportAreReadAsTheyStood) {
  TempDir dir;
  std::string start;
  for (int i = 0; i < 3000; ++i) start += i % 3 == 0 ? "\r\n" : i % 3 == 1 ? "\n" : "\t \n";
  // Long runs of equal lines too, between the lines that differ.
  start = start + std::string(1000, '\n') + start + std::string(600, ' ') + "\n" + std::string(300, '\n') + start;
  dir.write("report.txt", start + read_file(kExamples + "/small.txt"));
  const std::string printed = printed_by(kLq, dir.file("report.txt"), dir);
  const RunResult r = chart({dir.file("report.txt"), dir.file("chart.prn")});
  ASSERT_EQ(r.exit_code, 0) << r.err;
  EXPECT_TRUE(dir.read("chart.prn") == printed);
  const RunResult piped = chart({"-", "-"}, dir.read("report.txt"));
  ASSERT_EQ(piped.exit_code, 0) << piped.err;
  EXPECT_TRUE(piped.out == printed);
}

// The blank lines passed before the file is told are held as runs of
// equal lines: 16 MiB of them through a pipe cost no memory, as a pipe of
// blank lines without end must not. The shell makes them, so that the test
// holds none when it starts the program.
TEST(ChartReport, BlankLinesWithoutEndCostNoMemory) {
  auto run = [](const std::string& blank) {
    RunOptions o;
    o.args = {"-c", "exec \"$0\" --text - < <(" + blank + "cat \"$1\")", kChart, kExamples + "/small.txt"};
    return fakes::run_built_program("/bin/bash", o);
  };
  const RunResult plain = run("");
  ASSERT_EQ(plain.exit_code, 0) << plain.err;
  const RunResult r = run("head -c 16777216 /dev/zero | tr '\\0' '\\n'; ");
  ASSERT_EQ(r.exit_code, 0) << r.err;
  EXPECT_EQ(r.out, plain.out);
  EXPECT_LT(r.peak_memory_kb, plain.peak_memory_kb + 4096);
}

// Each blank line passed before the input was told held some 80 bytes when
// it differed from the line before it: 12 MB of lines "\n" and "\r\n" in
// turn took 350 MB more than the input alone. A file's are read again from
// the file now, a pipe's held as they came: no more than the bytes, and
// the GEDCOM reader's copy of a whole file from a pipe (the bound leaves
// room for the memory AddressSanitizer keeps back).
TEST(ChartInput, BlankLinesThatDifferCostNoMoreThanTheirBytes) {
  TempDir dir;
  std::string start;
  for (int i = 0; i < 4000000; ++i) start += i % 2 == 0 ? "\n" : "\r\n";
  dir.write("blank.ged", start + read_file(kFamily));
  dir.write("blank.txt", start + read_file(kExamples + "/small.txt"));
  struct Case {
    const char* what;
    const char* command;  // $1 the GEDCOM file, $2 the report
  } cases[] = {
      {"a GEDCOM file", "exec \"$0\" --text \"$1\" I1"},
      {"a GEDCOM file through a pipe", "exec \"$0\" --text - I1 < <(cat \"$1\")"},
      {"a report", "exec \"$0\" --text \"$2\""},
      {"a report through a pipe", "exec \"$0\" --text - < <(cat \"$2\")"},
  };
  auto run = [&](const char* command, const std::string& ged, const std::string& report) {
    RunOptions o;
    o.args = {"-c", command, kChart, ged, report};
    return fakes::run_built_program("/bin/bash", o);
  };
  const long bytes_kb = static_cast<long>(start.size() / 1024);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const RunResult plain = run(c.command, kFamily, kExamples + "/small.txt");
    ASSERT_EQ(plain.exit_code, 0) << plain.err;
    const RunResult r = run(c.command, dir.file("blank.ged"), dir.file("blank.txt"));
    ASSERT_EQ(r.exit_code, 0) << r.err;
    EXPECT_EQ(r.out, plain.out);
    EXPECT_LT(r.peak_memory_kb, plain.peak_memory_kb + 6 * bytes_kb);
  }
}

// kinprint-chart /dev/zero ran for ever: a NUL byte is no text. One where
// the first line should begin is neither a report nor a GEDCOM file; one in
// a report further on stops its reader there; one in a GEDCOM file is
// kinprint-report's fault of its line. Each at once, exit 3, nothing
// written, also with NULs that come without end.
TEST(ChartInput, ANulByteIsNoTextAndEndsTheRunAtOnce) {
  TempDir dir;
  const std::string small = kExamples + "/small.txt";
  const std::string offset = std::to_string(read_file(small).size());
  dir.write("nul.txt", read_file(small) + std::string(10, '\0') + read_file(small));
  const std::string neither = " holds a NUL byte at offset 0: neither a GEDCOM file nor a descendant report (both are text)\n";
  struct Case {
    const char* what;
    std::string script;  // $0 kinprint-chart, $1 small.txt, $2 family.ged, $3 OUTPUT
    std::string err;
  } cases[] = {
      {"/dev/zero as text", "exec \"$0\" --text /dev/zero", "kinprint-chart: /dev/zero" + neither},
      {"/dev/zero to a PDF", "exec \"$0\" /dev/zero \"$3\"", "kinprint-chart: /dev/zero" + neither},
      {"/dev/zero with a PERSON", "exec \"$0\" /dev/zero I1 \"$3\"", "kinprint-chart: /dev/zero" + neither},
      {"/dev/zero to a book", "exec \"$0\" --book /dev/zero I1 \"$3\"", "kinprint-chart: /dev/zero" + neither},
      {"/dev/zero for --find", "exec \"$0\" --find x /dev/zero", "kinprint-chart: /dev/zero" + neither},
      {"blank lines, then NULs without end", "exec \"$0\" - \"$3\" < <(printf '\\n\\n'; cat /dev/zero)",
       "kinprint-chart: standard input holds a NUL byte at offset 2: neither a GEDCOM file nor a descendant report "
       "(both are text)\n"},
      {"a report, then NULs without end", "exec \"$0\" - \"$3\" < <(cat \"$1\" /dev/zero)",
       "kinprint-chart: Sorry, I can't read standard input: it holds a NUL byte at offset " + offset +
           " (a report is text)\n"},
      {"a report with NULs inside", "exec \"$0\" \"$4\" \"$3\"",
       "kinprint-chart: Sorry, I can't read " + dir.file("nul.txt") + ": it holds a NUL byte at offset " + offset +
           " (a report is text)\n"},
      {"a GEDCOM file, then NULs without end", "exec \"$0\" - I1 \"$3\" < <(head -c 300 \"$2\"; cat /dev/zero)",
       "kinprint-chart: standard input is not a GEDCOM file: line 18 holds a NUL byte (a GEDCOM file is text)\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    RunOptions o;
    o.args = {"-c", c.script, kChart, small, kFamily, dir.file("out.pdf"), dir.file("nul.txt")};
    o.timeout_seconds = 20;
    const RunResult r = fakes::run_built_program("/bin/bash", o);
    EXPECT_FALSE(r.timed_out);
    EXPECT_EQ(r.exit_code, 3);
    EXPECT_EQ(r.err, c.err);
    EXPECT_LT(r.cpu_seconds, 2.0);
    EXPECT_FALSE(dir.exists("out.pdf"));
  }
}

// A file whose first record is no header was charted by kinprint-report
// and refused by kinprint-chart as "not a GEDCOM file": both read it alike.
TEST(ChartGedcom, AFileWithoutAHeaderIsGedcomAsKinprintReportReadsIt) {
  TempDir dir;
  dir.write("headless.ged", "0 @I1@ INDI\n1 NAME John /Doe/\n0 TRLR\n");
  RunOptions ro;
  ro.args = {"-o", dir.file("report.txt"), dir.file("headless.ged"), "I1"};
  const RunResult report = fakes::run_built_program(kReport, ro);
  ASSERT_EQ(report.exit_code, 0) << report.err;
  const RunResult r = chart({dir.file("headless.ged"), "I1", dir.file("chart.prn")});
  ASSERT_EQ(r.exit_code, 0) << r.err;
  EXPECT_TRUE(dir.read("chart.prn") == printed_by(kLq, dir.file("report.txt"), dir));
  const RunResult book = chart({"--book", "--text", dir.file("headless.ged"), "I1"});
  EXPECT_EQ(book.exit_code, 0) << book.err;
  EXPECT_NE(book.out.find("John DOE"), std::string::npos) << book.out;
}

// Its errors are kinprint-report's: the same text, the same exit code.
TEST(ChartGedcom, ErrorsAreThoseOfKinprintReport) {
  TempDir dir;
  std::string crowd = "0 HEAD\n1 CHAR UTF-8\n0 @I0@ INDI\n1 NAME Root /Big/\n1 FAMS @F0@\n0 @F0@ FAM\n1 HUSB @I0@\n";
  for (int i = 1; i <= 300; ++i) crowd += "1 CHIL @I" + std::to_string(i) + "@\n";
  for (int i = 1; i <= 300; ++i) crowd += "0 @I" + std::to_string(i) + "@ INDI\n1 NAME Kid /Big/\n1 FAMC @F0@\n";
  dir.write("crowd.ged", crowd + "0 TRLR\n");
  dir.write("twins.ged", "0 HEAD\n0 @I1@ INDI\n1 NAME Anna /Miller/\n0 @I2@ INDI\n1 NAME Anna /Miller/\n0 TRLR\n");
  dir.write("cut.ged", "0 HEAD\n1 CHAR UTF-8\n0 @I1@ INDI\n1 NAME Anna /Miller/\n2 \x01\x02 x\nzzz\n");
  struct Case {
    std::string file, person;
  };
  const Case cases[] = {
      {kFamily, "Nobody Atall"},           // no such person
      {kFamily, "Holt"},                   // no name is just that
      {dir.file("twins.ged"), "anna miller"},  // several
      {dir.file("crowd.ged"), "I0"},       // too many for one chart
      {dir.file("cut.ged"), "I1"},         // not GEDCOM past its header
  };
  std::set<int> codes;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file + " " + c.person);
    RunOptions ro;
    ro.args = {"-o", dir.file("report.txt"), c.file, c.person};
    const RunResult report = fakes::run_built_program(kReport, ro);
    ASSERT_NE(report.exit_code, 0);
    codes.insert(report.exit_code);
    const RunResult r = chart({c.file, c.person, dir.file("chart.png")});
    EXPECT_EQ(r.exit_code, report.exit_code);
    const std::string program = "kinprint-report: ";
    ASSERT_EQ(report.err.compare(0, program.size(), program), 0) << report.err;
    // kinprint-chart's way on for a family too large is a book.
    std::string want = "kinprint-chart: " + report.err.substr(program.size());
    const std::string split = "--split DIR writes several reports that each fit.\n";
    if (const size_t at = want.find(split); at != std::string::npos) {
      want.replace(at, split.size(), "--book makes a book of charts that holds them all.\n");
    }
    EXPECT_EQ(r.err, want);
    EXPECT_FALSE(dir.exists("chart.png"));
  }
  EXPECT_EQ(codes, (std::set<int>{1, 3, 4}));
}

// Every letter of code page 437 and the hyphen byte, in a report of each
// encoding: the code page 437 one, and its UTF-8 twin with some letters
// decomposed (e and a combining acute) and the hyphen as U+2010. Both print
// the same bytes, and the chart reads back with the letters as themselves.
TEST(Letters, EveryLetterPrintsAndReadsBackAsItselfInEitherEncoding) {
  const std::string cp437 =
      "        HEARTH LINE  Descendants of somebody\n\n"
      " XAVIER\x80\x81\x82\x83, Marie\xc4Th\x82r\x8a" "se (#1) b. 1801.\n"
      " sp-\x84\x85\x86\x87\x88\x89\x8a\x8b, Y\x8c\x8d\x8e\x8f\x90\x91\x92 (#2) b. 1798.\n"
      " |  1-Z\x93\x94\x95\x96\x97\x98\x99\x9a, Q\xa0\xa1\xa2\xa3\xa4\xa5\xe1 (#3) b. 1825.\n";
  const std::string utf8 =
      "        HEARTH LINE  Descendants of somebody\n\n"
      " XAVIER\u00c7\u00fce\u0301\u00e2, Marie\u2010The\u0301r\u00e8se (#1) b. 1801.\n"
      " sp-\u00e4\u00e0a\u030a\u00e7\u00ea\u00eb\u00e8\u00ef, Y\u00ee\u00ec\u00c4A\u030a\u00c9\u00e6\u00c6 (#2) b. 1798.\n"
      " |  1-Z\u00f4o\u0308\u00f2\u00fb\u00f9\u00ff\u00d6\u00dc, Q\u00e1\u00ed\u00f3\u00fan\u0303\u00d1\u00df (#3) b. "
      "1825.\n";
  const std::string text =
      "1\t0\tMarie-Th\u00e9r\u00e8se XAVIER\u00c7\u00fc\u00e9\u00e2\t1801 -\tm.\t"
      "Y\u00ee\u00ec\u00c4\u00c5\u00c9\u00e6\u00c6 \u00e4\u00e0\u00e5\u00e7\u00ea\u00eb\u00e8\u00ef\t1798 -\n"
      "1\t1\tQ\u00e1\u00ed\u00f3\u00fa\u00f1\u00d1\u00df Z\u00f4\u00f6\u00f2\u00fb\u00f9\u00ff\u00d6\u00dc\t1825 -\t\t\t\n";
  TempDir dir;
  dir.write("cp437.txt", cp437);
  dir.write("utf8.txt", utf8);
  for (const Printer& p : kPrinters) {
    SCOPED_TRACE(p.option);
    const std::string stream = printed_by(*p.program, dir.file("cp437.txt"), dir);
    EXPECT_TRUE(printed_by(*p.program, dir.file("utf8.txt"), dir) == stream) << "the UTF-8 twin";
    dir.write("stream.prn", stream);
    RunOptions po;
    po.args = {"--text", dir.file("stream.prn")};
    const RunResult preview = fakes::run_built_program(kPreview, po);
    ASSERT_EQ(preview.exit_code, 0) << preview.err;
    EXPECT_EQ(preview.out, text);
  }
}

// --text: what kinprint-preview --text reads back from the same stream.
TEST(ChartText, IsThePreviewsTextOfTheStream) {
  TempDir dir;
  const std::string report = kExamples + "/large.txt";
  for (const Printer& p : kPrinters) {
    dir.write("stream.prn", printed_by(*p.program, report, dir));
    RunOptions po;
    po.args = {"--text", dir.file("stream.prn")};
    const RunResult preview = fakes::run_built_program(kPreview, po);
    ASSERT_EQ(preview.exit_code, 0) << preview.err;
    const RunResult r = chart({"--text", p.option, report});
    ASSERT_EQ(r.exit_code, 0) << r.err;
    EXPECT_FALSE(r.out.empty());
    EXPECT_EQ(r.out, preview.out) << p.option;
  }
  const RunResult g = chart({"--text", kFamily, "Anna Miller"});
  ASSERT_EQ(g.exit_code, 0) << g.err;
  EXPECT_NE(g.out.find("Mary Ellen HOLT"), std::string::npos) << g.out;
}

// Every way a run fails: its one line on standard error, its exit code,
// and nothing written where OUTPUT was to go.
TEST(ChartErrors, OneLineTheExitCodeAndNoOutput) {
  TempDir dir;
  dir.write("empty.txt", "        HEARTH LINE  Descendants of nobody\n        =====\n\n");
  dir.write("crowd.txt", people(301));
  mkdir(dir.file("folder").c_str(), 0755);
  struct Case {
    std::vector<std::string> args;
    int exit_code;
    std::string err;  // the whole of standard error, or its start before "..."
  };
  const Case cases[] = {
      {{dir.file("empty.txt"), dir.file("out.png")}, 1,
       "kinprint-chart: Sorry, I found no person in " + dir.file("empty.txt") + "\n"},
      {{"--ibm", dir.file("crowd.txt"), dir.file("out.prn")}, 101,
       "kinprint-chart: Sorry, I can't handle more than 300 people; "
       "Sorry, I can't continue. Internal error 1\n"},
      {{"/proc/self/mem", dir.file("out.pdf")}, 3,
       "kinprint-chart: Sorry, I can't read /proc/self/mem: Input/output error\n"},
      {{dir.file("missing.txt"), dir.file("out.png")}, 2,
       "kinprint-chart: I can't find " + dir.file("missing.txt") + "\n"},
      // The PERSON named first, the GEDCOM file second.
      {{dir.file("Anna Miller"), kFamily, dir.file("out.png")}, 2,
       "kinprint-chart: I can't find " + dir.file("Anna Miller") + " (" + kFamily +
           " is a GEDCOM file: name it first, then the PERSON)\n"},
      {{"--book", dir.file("Anna Miller"), kFamily, dir.file("out.pdf")}, 2,
       "kinprint-chart: I can't find " + dir.file("Anna Miller") + " (" + kFamily +
           " is a GEDCOM file: name it first, then the PERSON)\n"},
      {{dir.file("folder"), dir.file("out.png")}, 2,
       "kinprint-chart: I can't open " + dir.file("folder") + "\n"},
      {{kExamples + "/small.txt", dir.file("no/such/folder/out.png")}, 2,
       "kinprint-chart: cannot write " + dir.file("no/such/folder/out.png") +
           ": No such file or directory\n"},
      {{"--format", "prn", kExamples + "/small.txt", "/dev/full"}, 2,
       "kinprint-chart: cannot write /dev/full: No space left on device\n"},
      {{"--format", "png", kExamples + "/small.txt", "/dev/full"}, 2,
       "kinprint-chart: cannot write /dev/full: No space left on device\n"},
      // Wrong usage.
      {{}, 1, "kinprint-chart: no INPUT given\n..."},
      {{kExamples + "/small.txt"}, 1, "kinprint-chart: no OUTPUT given (or --text for the chart as text)\n..."},
      {{kExamples + "/small.txt", dir.file("out.jpg")}, 1, "kinprint-chart: cannot tell the format of '..."},
      {{kExamples + "/small.txt", "I1", dir.file("out.png")}, 1,
       "kinprint-chart: " + kExamples + "/small.txt is a descendant report: a PERSON is only for a GEDCOM file\n..."},
      {{"--format", "jpg", kExamples + "/small.txt", dir.file("out")}, 1,
       "kinprint-chart: --format is prn, pdf, svg or png, not 'jpg'\n..."},
      {{"--dpi", "5", kExamples + "/small.txt", dir.file("out.png")}, 1,
       "kinprint-chart: --dpi is a number from 10 to 1200, not '5'\n..."},
      {{"--generations=8", kExamples + "/small.txt", dir.file("out.png")}, 1,
       "kinprint-chart: --generations is a number from 1 to 7, not '8'\n..."},
      {{"--tilez", kExamples + "/small.txt", dir.file("out.png")}, 1, "kinprint-chart: unknown option '--tilez'\n..."},
      {{kExamples + "/small.txt", kExamples + "/small.txt"}, 1, "kinprint-chart: cannot tell the format of '..."},
      {{"--format", "prn", dir.file("empty.txt"), dir.file("empty.txt")}, 1,
       "kinprint-chart: OUTPUT " + dir.file("empty.txt") + " is INPUT itself\n..."},
  };
  for (const Case& c : cases) {
    std::string line;
    for (const std::string& a : c.args) line += a + " ";
    SCOPED_TRACE(line);
    const RunResult r = chart(c.args);
    EXPECT_EQ(r.exit_code, c.exit_code);
    if (ends_with(c.err, "...")) {
      EXPECT_EQ(r.err.substr(0, c.err.size() - 3), c.err.substr(0, c.err.size() - 3));
    } else {
      EXPECT_EQ(r.err, c.err);
    }
    EXPECT_TRUE(r.out.empty());
    for (const char* name : {"out.png", "out.prn", "out.pdf", "out.jpg", "out"}) EXPECT_FALSE(dir.exists(name)) << name;
  }
  EXPECT_EQ(dir.read("empty.txt"), "        HEARTH LINE  Descendants of nobody\n        =====\n\n");
}

TEST(ChartErrors, AFailedRunLeavesTheFileAtOutputAsItWas) {
  TempDir dir;
  dir.write("crowd.txt", people(301));
  dir.write("chart.pdf", "the chart of last year");
  const RunResult r = chart({dir.file("crowd.txt"), dir.file("chart.pdf")});
  EXPECT_EQ(r.exit_code, 101);
  EXPECT_EQ(dir.read("chart.pdf"), "the chart of last year");
}

// A GEDCOM file and its PERSON with no OUTPUT after them was let through to
// the picture writer, which ended with "none is no picture format", exit 4.
TEST(ChartErrors, AGedcomFileAndPersonWithoutOutputIsWrongUsage) {
  for (const char* person : {"I1", "Anna Miller"}) {
    SCOPED_TRACE(person);
    const RunResult r = chart({kFamily, person});
    EXPECT_EQ(r.exit_code, 1);
    const std::string want = "kinprint-chart: no OUTPUT given (or --text for the chart as text)\n";
    EXPECT_EQ(r.err.substr(0, want.size()), want) << r.err;
    EXPECT_TRUE(r.out.empty());
  }
}

}  // namespace
}  // namespace kin::e2e

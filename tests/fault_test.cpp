// Hostile and broken reports on the built programs: each must end in a
// chart, a clear message or a documented exit code, within a bound of
// work, and never leave a printer file behind when nothing was printed.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <functional>
#include <ostream>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "testing/child_process.h"
#include "testing/console_text.h"
#include "testing/programs.h"
#include "testing/reports.h"

namespace kin {
namespace {

using e2e::ends_with;
using e2e::kIbm;
using e2e::kLq;
using fakes::closed_countdown;
using fakes::kPrinting;
using fakes::kPrompt;
using fakes::kTooMany;
using fakes::kWorkedExample;
using fakes::RunOptions;
using fakes::RunResult;
using fakes::TempDir;

constexpr size_t kFrameBytes = 6;  // set-up ESC 3 24 and finish ESC 2 FF
constexpr size_t kIbmUnit = e2e::kIbmUnitBytes;
constexpr size_t kLqUnit = e2e::kLqUnitBytes;

std::string no_person(const std::string& name) { return "Sorry, I found no person in " + name + "\n"; }

// Random bytes without a space, a hyphen or byte 26: no line can start as a
// person line, and nothing ends the file early.
std::string garbage(size_t n) {
  std::string s;
  uint32_t x = 12345;
  while (s.size() < n) {
    x = x * 1103515245u + 12345u;
    const char c = static_cast<char>(x >> 23);
    if (c != ' ' && c != '-' && c != 26) s += c;
  }
  return s;
}

const std::string kEvents = "b. 11111111111111111111; d. 222222222222222222.";  // 47 > 40

// A root and 299 children, every text field longer than its room.
std::string three_hundred_overlong() {
  const std::string names = std::string(20, 'S') + ", " + std::string(42, 'G');  // 20 > 14, 41 > 39
  std::string s = " " + names + " (#1) " + kEvents + "\n";
  for (int i = 0; i < 299; ++i) s += " |  1-" + names + " (#3) " + kEvents + "\n";
  return s;
}

// Generations 1..9 with no root line: the deep lines are dropped, the rest
// hang under record 0.
std::string deep_lines(int from, int to) {
  std::string s;
  for (int g = from; g <= to; ++g) {
    s += " ";
    for (int i = 1; i < g; ++i) s += "|  ";
    s += std::to_string(g) + "-DEEP, Gen" + std::to_string(g) + " (#" + std::to_string(g) + ") b. 1.\n";
  }
  return s;
}

// A NUL is an ordinary byte of a line and cuts only the stored text.
const char kNulLines[] = " RO\0OT, An\0na (#1) b. 18\0" "01.\n |  1-KID\0, Bo (#2) b. 1830.\n";

struct BadReport {
  const char* name;
  const std::string* program;
  std::function<std::string()> bytes;
  std::string tail;       // the console after the prompt
  int exit_code;
  size_t printer_bytes;   // 0: no printer file at all
};

RunResult run_with_reply(const std::string& program, const TempDir& dir, const std::string& reply) {
  RunOptions options;
  options.input = reply + "\n";
  options.cwd = dir.path();
  options.env = {{"KINPRINT_PRINTER", ""}};
  options.timeout_seconds = 60;
  return fakes::run_built_program(program, options);
}

// A run that ended (no hang: within the run's time-out) and within the
// bound of work, with `tail` on the console after the prompt, `exit_code`,
// and a printer file of `printer_bytes` (0: no printer file at all). The
// work is the processor time, which the other processes of a loaded machine
// do not stretch as they do the time on the clock; the costliest report
// here takes 0.1 s of it, 0.7 s under the sanitizers.
void expect_ending(const RunResult& r, const TempDir& dir, const std::string& tail, int exit_code,
                   size_t printer_bytes) {
  ASSERT_FALSE(r.timed_out);
  EXPECT_LT(r.cpu_seconds, 10.0);
  EXPECT_EQ(r.exit_code, exit_code);
  EXPECT_TRUE(ends_with(r.out, kPrompt + tail)) << r.out.substr(r.out.size() > 300 ? r.out.size() - 300 : 0);
  if (printer_bytes == 0) {
    EXPECT_FALSE(dir.exists("kinprint.prn"));
  } else {
    EXPECT_EQ(dir.read("kinprint.prn").size(), printer_bytes);
  }
}

void PrintTo(const BadReport& c, std::ostream* os) { *os << c.name; }

class BadReportTest : public ::testing::TestWithParam<BadReport> {};

TEST_P(BadReportTest, EndsAsDocumentedWithinTheTimeBound) {
  const BadReport& c = GetParam();
  TempDir dir;
  dir.write("report.txt", c.bytes());
  RunResult r = run_with_reply(*c.program, dir, "report.txt");
  ASSERT_NO_FATAL_FAILURE(expect_ending(r, dir, c.tail, c.exit_code, c.printer_bytes));
  EXPECT_EQ(r.err, "");
}

INSTANTIATE_TEST_SUITE_P(
    Reports, BadReportTest,
    ::testing::Values(
        BadReport{"BinaryGarbage", &kIbm, [] { return garbage(64 * 1024); },
                  no_person("report.txt"), 1, 0},
        BadReport{"TenMegabyteLine", &kIbm,
                  [] { return " ROOT, Anna (#1) b. 1801" + std::string(10 << 20, 'x'); },
                  kPrinting + closed_countdown(1), 0, kFrameBytes + kIbmUnit},
        // Every 131-byte piece of blanks counts as a person line.
        BadReport{"TenMegabytesOfBlanks", &kIbm, [] { return std::string(10 << 20, ' '); },
                  kTooMany, 101, 0},
        BadReport{"OnlyCarriageReturns", &kIbm, [] { return std::string(100000, '\r'); },
                  no_person("report.txt"), 1, 0},
        BadReport{"OnlyNulBytes", &kIbm, [] { return std::string(100000, '\0'); },
                  no_person("report.txt"), 1, 0},
        BadReport{"NulBytesInsidePersonLines", &kIbm,
                  [] { return std::string(kNulLines, sizeof kNulLines - 1); },
                  kPrinting + closed_countdown(1), 0, kFrameBytes + kIbmUnit},
        BadReport{"EndOfFileMarkFirst", &kIbm, [] { return "\x1a" + kWorkedExample; },
                  no_person("report.txt"), 1, 0},
        BadReport{"ThreeHundredOverlongPeopleIbm", &kIbm, three_hundred_overlong,
                  kPrinting + closed_countdown(299), 0, kFrameBytes + 299 * kIbmUnit},
        BadReport{"ThreeHundredOverlongPeopleLq", &kLq, three_hundred_overlong,
                  kPrinting + closed_countdown(299), 0, kFrameBytes + 299 * kLqUnit},
        BadReport{"OnlyGenerationsBelowTheChart", &kIbm, [] { return deep_lines(7, 12); },
                  no_person("report.txt"), 1, 0},
        BadReport{"DeepLinesWithoutARoot", &kIbm, [] { return deep_lines(1, 9); },
                  kPrinting + closed_countdown(1), 0, kFrameBytes + kIbmUnit}),
    [](const auto& info) { return std::string(info.param.name); });

// A disk that fails in the middle of a 300-person report: no part of the
// chart is printed as if it were the whole.
TEST(ReadError, MidReportPrintsNothingAndEndsWithCodeThree) {
  std::string report = " ROOT, Anna (#1) b. 1801.\n";
  for (int i = 1; i < 300; ++i) report += " |  1-CHILD, Ann (#" + std::to_string(i + 1) + ") b. 1830.\n";
  ASSERT_GT(report.size(), 5000u);
  for (const std::string* program : {&kIbm, &kLq}) {
    TempDir dir;
    dir.write("report.txt", report);
    RunOptions options;
    options.input = "report.txt\n";
    options.cwd = dir.path();
    const char* asan = std::getenv("ASAN_OPTIONS");
    options.env = {{"KINPRINT_PRINTER", ""},
                   {"LD_PRELOAD", KINPRINT_EIO_SHIM},
                   {"KINPRINT_TEST_EIO_AFTER", "5000"},
                   // The sanitizers' runtime then is not the first library.
                   {"ASAN_OPTIONS", std::string(asan != nullptr ? asan : "") + ":verify_asan_link_order=0"}};
    RunResult r = fakes::run_built_program(*program, options);
    EXPECT_EQ(r.exit_code, 3) << r.out;
    EXPECT_TRUE(ends_with(r.out, kPrompt + "Sorry, I can't read report.txt: Input/output error\n")) << r.out;
    EXPECT_FALSE(dir.exists("kinprint.prn")) << "the printer is never opened";
    EXPECT_EQ(dir.read("report.txt"), report);
  }
}

// A report saved as UTF-8 (with or without a byte-order mark) prints the
// chart of the same report in code page 437: accented letters as letters,
// not as two blanks each.
TEST(Utf8Report, PrintsTheChartOfItsCodePage437Twin) {
  const std::string cp437 =
      "        HEARTH LINE  Descendants of Ren\x82 M\x81LLER\n\n"
      " M\x9aLLER, Ren\x82 (#1) b. 1801 in K\x94ln.\n"
      " sp-ERDOS, Zo\x89 (#2) b. 1798.\n"
      " |  1-MULLER, J\xa2zsef (#3) b. 1825.\n";
  const std::string utf8 =
      "        HEARTH LINE  Descendants of Ren\xc3\xa9 M\xc3\x9cLLER\n\n"
      " M\xc3\x9cLLER, Ren\xc3\xa9 (#1) b. 1801 in K\xc3\xb6ln.\n"
      " sp-ERD\xc5\x90S, Zo\xc3\xab (#2) b. 1798.\n"
      " |  1-M\xc5\xb0LLER, J\xc3\xb3zsef (#3) b. 1825.\n";
  for (const std::string* program : {&kIbm, &kLq}) {
    TempDir dir;
    dir.write("cp437.txt", cp437);
    dir.write("utf8.txt", utf8);
    dir.write("bom.txt", "\xef\xbb\xbf" + utf8);
    std::string charts[3];
    const char* names[3] = {"cp437.txt", "utf8.txt", "bom.txt"};
    for (int i = 0; i < 3; ++i) {
      RunOptions options;
      options.input = std::string(names[i]) + "\n";
      options.cwd = dir.path();
      options.env = {{"KINPRINT_PRINTER", dir.file("chart.prn")}};
      RunResult r = fakes::run_built_program(*program, options);
      EXPECT_EQ(r.exit_code, 0) << names[i] << ": " << r.out;
      charts[i] = dir.read("chart.prn");
    }
    ASSERT_GT(charts[0].size(), kFrameBytes);
    EXPECT_TRUE(charts[1] == charts[0]) << "UTF-8 report";
    EXPECT_TRUE(charts[2] == charts[0]) << "UTF-8 report with a byte-order mark";
  }
}

// A FIFO named as the report is read like a file once its writer comes.
struct FifoCase {
  const char* name;
  std::string content;
  std::string tail;
  int exit_code;
  size_t printer_bytes;
};

void PrintTo(const FifoCase& c, std::ostream* os) { *os << c.name; }

class FifoReplyTest : public ::testing::TestWithParam<FifoCase> {};

TEST_P(FifoReplyTest, IsReadToItsEnd) {
  const FifoCase& c = GetParam();
  TempDir dir;
  const std::string fifo = dir.file("report.fifo");
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  std::thread writer([&] {
    // Waits (boundedly) for the program's open, then hands over the report
    // and goes. Without a reader a non-blocking open fails with ENXIO.
    int fd = -1;
    for (int i = 0; i < 3000 && fd < 0; ++i) {
      fd = open(fifo.c_str(), O_WRONLY | O_NONBLOCK);
      if (fd < 0) usleep(10 * 1000);
    }
    ASSERT_GE(fd, 0) << "the program never opened the FIFO";
    fcntl(fd, F_SETFL, 0);
    EXPECT_EQ(write(fd, c.content.data(), c.content.size()), static_cast<ssize_t>(c.content.size()));
    close(fd);
  });
  RunResult r = run_with_reply(kIbm, dir, "report.fifo");
  writer.join();
  expect_ending(r, dir, c.tail, c.exit_code, c.printer_bytes);
}

INSTANTIATE_TEST_SUITE_P(
    Fifos, FifoReplyTest,
    ::testing::Values(FifoCase{"WithAReport", kWorkedExample, kPrinting + closed_countdown(2), 0,
                               kFrameBytes + 2 * kIbmUnit},
                      FifoCase{"ClosedEmpty", "", no_person("report.fifo"), 1, 0}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace kin

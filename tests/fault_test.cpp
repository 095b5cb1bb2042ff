// Hostile and broken reports on the built programs: each must end in a
// chart, a clear message or a documented exit code, within a time bound,
// and never leave a printer file behind when nothing was printed.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <ostream>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "testing/child_process.h"
#include "testing/console_text.h"

namespace kin {
namespace {

using fakes::closed_countdown;
using fakes::RunOptions;
using fakes::RunResult;
using fakes::TempDir;

const std::string kIbm = KINPRINT_IBM;
const std::string kLq = KINPRINT_LQ;

const std::string kPrompt = "Input file name or q to quit: ";
const std::string kPrinting = "Press any key to abort printing\n";
const std::string kTooMany =
    "Sorry, I can't handle more than 300 people\nSorry, I can't continue. Internal error 1\n";

constexpr size_t kFrameBytes = 6;  // set-up ESC 3 24 and finish ESC 2 FF
constexpr size_t kIbmUnit = 117987;
constexpr size_t kLqUnit = 40074;


std::string no_person(const std::string& name) { return "Sorry, I found no person in " + name + "\n"; }

bool ends_with(const std::string& s, const std::string& end) {
  return s.size() >= end.size() && s.compare(s.size() - end.size(), end.size(), end) == 0;
}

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

const std::string kSmall =
    "        HEARTH LINE  Descendants of Anna MILLER\n"
    "        ==========================================\n"
    "\n"
    " MILLER, Anna (#1) b. 1801; d. 1870.\n"
    " sp-HOLT, Jacob (#2) b. 1798.\n"
    " |  1-HOLT, Peter (#3) b. 1825.\n"
    " |  1-HOLT, Rosa (#4) b. 1828.\n";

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

RunResult run_with_reply(const std::string& program, const TempDir& dir, const std::string& reply,
                         double* seconds) {
  RunOptions options;
  options.input = reply + "\n";
  options.cwd = dir.path();
  options.env = {{"KINPRINT_PRINTER", ""}};
  options.timeout_seconds = 60;
  const auto start = std::chrono::steady_clock::now();
  RunResult r = fakes::run_built_program(program, options);
  *seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  return r;
}

void PrintTo(const BadReport& c, std::ostream* os) { *os << c.name; }

class BadReportTest : public ::testing::TestWithParam<BadReport> {};

TEST_P(BadReportTest, EndsAsDocumentedWithinTheTimeBound) {
  const BadReport& c = GetParam();
  TempDir dir;
  dir.write("report.txt", c.bytes());
  double seconds = 0;
  RunResult r = run_with_reply(*c.program, dir, "report.txt", &seconds);
  ASSERT_FALSE(r.timed_out);
  EXPECT_LT(seconds, 30.0);
  EXPECT_EQ(r.exit_code, c.exit_code);
  EXPECT_TRUE(ends_with(r.out, kPrompt + c.tail)) << r.out.substr(r.out.size() > 300 ? r.out.size() - 300 : 0);
  EXPECT_EQ(r.err, "");
  if (c.printer_bytes == 0) {
    EXPECT_FALSE(dir.exists("kinprint.prn"));
  } else {
    EXPECT_EQ(dir.read("kinprint.prn").size(), c.printer_bytes);
  }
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
        BadReport{"EndOfFileMarkFirst", &kIbm, [] { return "\x1a" + kSmall; },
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
  double seconds = 0;
  RunResult r = run_with_reply(kIbm, dir, "report.fifo", &seconds);
  writer.join();
  ASSERT_FALSE(r.timed_out);
  EXPECT_LT(seconds, 30.0);
  EXPECT_EQ(r.exit_code, c.exit_code);
  EXPECT_TRUE(ends_with(r.out, kPrompt + c.tail)) << r.out;
  if (c.printer_bytes == 0) {
    EXPECT_FALSE(dir.exists("kinprint.prn"));
  } else {
    EXPECT_EQ(dir.read("kinprint.prn").size(), c.printer_bytes);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Fifos, FifoReplyTest,
    ::testing::Values(FifoCase{"WithAReport", kSmall, kPrinting + closed_countdown(2), 0,
                               kFrameBytes + 2 * kIbmUnit},
                      FifoCase{"ClosedEmpty", "", no_person("report.fifo"), 1, 0}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace kin

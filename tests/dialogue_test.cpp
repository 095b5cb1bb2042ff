// The built programs on a pipe: the file dialogue, the ways out and their
// exit codes, printer faults, and keys that follow the reply on standard
// input.
#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <thread>

#include "testing/programs.h"

namespace kin::e2e {
namespace {

using fakes::RunResult;
using fakes::TempDir;

// Long enough that a shortened echo would show: the overlong case expects all 200 characters back
// in the message.
const std::string kLong(200, 'x');

// The input is the whole of standard input, so a case without a quitting reply ends at the end of
// input. The name becomes part of the test's name, which GoogleTest requires to be unique and free
// of spaces and punctuation.
struct Dialogue {
  const char* name;
  std::string input;
  std::string after_banner;  // the expected console text after the banner lines
};
// GoogleTest finds this overload by the parameter's type; without it a failing case would be
// listed as a dump of the struct's bytes.
void PrintTo(const Dialogue& c, std::ostream* os) { *os << c.name; }


class DialogueTest : public ::testing::TestWithParam<Dialogue> {};

// The directory holds what the cases need to tell replies apart: family.txt, so that FAMILY.TXT is
// a near miss, and sub, which exists but is no report. No printer is named, so a print run started
// by mistake would leave kinprint.prn behind.
TEST_P(DialogueTest, EndsWithExitCodeZeroAndNoPrinterFile) {
  TempDir dir;
  dir.write("family.txt", family(2));
  ASSERT_EQ(mkdir(dir.file("sub").c_str(), 0755), 0);
  RunResult r = run_in(kIbm, dir, GetParam().input);
  EXPECT_FALSE(r.timed_out);
  EXPECT_EQ(r.exit_code, 0);
  EXPECT_EQ(r.out, kIbmBanner + kReady + GetParam().after_banner);
  EXPECT_EQ(r.err, "");
  EXPECT_FALSE(dir.exists("kinprint.prn"));
}

// Each kPrompt in the expected text stands for one attempt to read a reply, the one that ends the
// dialogue included. "nope\n" thus gives two prompts: one answered by the name, one by the end of
// input.
INSTANTIATE_TEST_SUITE_P(
    Replies, DialogueTest,
    ::testing::Values(
        Dialogue{"SmallQ", "q\n", kPrompt},
        Dialogue{"CapitalQ", "Q\n", kPrompt},
        Dialogue{"EmptyReply", "\n", kPrompt},
        Dialogue{"CrLfEmptyReply", "\r\n", kPrompt},
        Dialogue{"EndOfInputAtFirstPrompt", "", kPrompt},
        Dialogue{"EndOfInputAtLaterPrompt", "nope\n", kPrompt + "I can't find nope\n" + kPrompt},
        Dialogue{"MissingFileAskedAgainEachTime", "nope\nnope\nnope\nq\n",
                 kPrompt + "I can't find nope\n" + kPrompt + "I can't find nope\n" + kPrompt +
                     "I can't find nope\n" + kPrompt},
        Dialogue{"CrOfCrLfIsNotPartOfTheName", "nope\r\nq\r\n", kPrompt + "I can't find nope\n" + kPrompt},
        Dialogue{"Directory", "sub\nq\n", kPrompt + "I can't open sub\n" + kPrompt},
        // Only the exact replies quit; the reply is used as typed.
        Dialogue{"QWithSpacesIsAName", " q\nq \nquit\nFAMILY.TXT\n",
                 kPrompt + "I can't find  q\n" + kPrompt + "I can't find q \n" + kPrompt +
                     "I can't find quit\n" + kPrompt + "I can't find FAMILY.TXT\n" + kPrompt},
        Dialogue{"OverlongReplyEchoedWhole", kLong + "\nq\n",
                 kPrompt + "I can't find " + kLong + "\n" + kPrompt},
        // A long reply that names an existing file is refused all the same.
        Dialogue{"OverlongReplyNamingAFile", std::string(140, '/') + "family.txt\n",
                 kPrompt + "I can't find " + std::string(140, '/') + "family.txt\n" + kPrompt}),
    [](const auto& info) { return std::string(info.param.name); });

// Quitting at once leaves nothing but the banner, the ready line and one prompt, so any other
// difference between the builds would show here.
TEST(Banner, BothProgramsDifferOnlyInTheVersionName) {
  TempDir dir;
  RunResult ibm = run_in(kIbm, dir, "q\n");
  RunResult lq = run_in(kLq, dir, "q\n");
  EXPECT_EQ(ibm.out, kIbmBanner + kReady + kPrompt);
  EXPECT_EQ(lq.out, kLqBanner + kReady + kPrompt);
  EXPECT_EQ(lq.exit_code, 0);
}

// people(301) writes one root and 300 children that all carry the number #2, so it is person
// lines, not distinct numbers, that pass the limit.
TEST(ReportErrors, MoreThan300PeopleIsInternalError1) {
  TempDir dir;
  dir.write("many.txt", people(301));
  RunResult r = run_in(kIbm, dir, "many.txt\n");
  EXPECT_EQ(r.exit_code, 101);
  EXPECT_EQ(r.out, kIbmBanner + kReady + kPrompt +
                       "Sorry, I can't handle more than 300 people\n"
                       "Sorry, I can't continue. Internal error 1\n");
  EXPECT_FALSE(dir.exists("kinprint.prn"));
}

// Two ways to have no person: a heading with nothing below it, and an empty file. Unlike a name
// that can't be found, neither leads to a second prompt; the program ends.
TEST(ReportErrors, NoPersonLineEndsWithExitCodeOne) {
  for (const std::string& report :
       {std::string("        HEARTH LINE  Descendants of nobody\n        =====\n\n"), std::string()}) {
    TempDir dir;
    dir.write("empty.txt", report);
    RunResult r = run_in(kLq, dir, "empty.txt\n");
    EXPECT_EQ(r.exit_code, 1);
    EXPECT_EQ(r.out, kLqBanner + kReady + kPrompt + "Sorry, I found no person in empty.txt\n");
    EXPECT_FALSE(dir.exists("kinprint.prn"));
  }
}

// What differs between the two builds: the size of one printed unit, and the bytes that must come
// last in the printer file after a cancelled run.
struct Build {
  const char* name;
  std::string program;
  size_t unit_bytes;
  std::string cancel;
};
void PrintTo(const Build& c, std::ostream* os) { *os << c.name; }


class PrintTest : public ::testing::TestWithParam<Build> {};

// Three children make three units, and the countdown shows how many are still to come, hence 2, 1,
// 0. For the Ibm build the file is 3 + 3 * 117987 + 3 = 353967 bytes.
TEST_P(PrintTest, WholeChartGoesToTheNamedPrinter) {
  TempDir dir;
  dir.write("family.txt", family(3));
  RunResult r = run_in(GetParam().program, dir, "family.txt\n", dir.file("chart.prn"));
  EXPECT_EQ(r.exit_code, 0);
  EXPECT_TRUE(ends_with(r.out, kPrompt + kPrinting +
                                   "Units to print:   2\rUnits to print:   1\rUnits to print:   0\r\n"))
      << r.out;
  std::string chart = dir.read("chart.prn");
  EXPECT_EQ(chart.size(), kSetup.size() + 3 * GetParam().unit_bytes + kFinish.size());
  EXPECT_EQ(chart.substr(0, 3), kSetup);
  EXPECT_TRUE(ends_with(chart, kFinish));
  EXPECT_FALSE(dir.exists("kinprint.prn"));
}

TEST_P(PrintTest, DefaultPrinterIsKinprintPrnInTheCurrentDirectory) {
  TempDir dir;
  dir.write("family.txt", family(1));
  RunResult r = run_in(GetParam().program, dir, "family.txt\n");
  EXPECT_EQ(r.exit_code, 0);
  EXPECT_EQ(dir.read("kinprint.prn").size(), kSetup.size() + GetParam().unit_bytes + kFinish.size());
}

// Bytes after the reply's line end are the print run's keys.
TEST_P(PrintTest, KeysTypedAheadPauseAndCancelOrResume) {
  // The uninterrupted run comes first because its bytes are the reference for the resumed runs
  // below.
  TempDir dir;
  dir.write("family.txt", family(3));
  RunResult plain = run_in(GetParam().program, dir, "family.txt\n", dir.file("plain.prn"));
  ASSERT_EQ(plain.exit_code, 0);
  const std::string full = dir.read("plain.prn");

  // k pauses the run and the escape character answers the pause prompt. The countdown still stands
  // at 2 of three units, so the pause fell in the first one.
  RunResult cancel = run_in(GetParam().program, dir, "family.txt\nk\x1b", dir.file("cancel.prn"));
  EXPECT_EQ(cancel.exit_code, 0);
  EXPECT_TRUE(ends_with(cancel.out, "Units to print:   2\r" + kPause + kCancelled)) << cancel.out;
  std::string cancelled = dir.read("cancel.prn");
  EXPECT_TRUE(ends_with(cancelled, GetParam().cancel));
  EXPECT_LT(cancelled.size(), GetParam().unit_bytes) << "stopped within the first unit";

  // Any other answer, or the end of input as the answer, resumes printing.
  for (const std::string& keys : {std::string("kx"), std::string("k")}) {
    // Both rounds print to the same file, so equality with the plain run shows that the pause lost
    // or repeated no byte and that the second round replaced the first one's output.
    RunResult resumed = run_in(GetParam().program, dir, "family.txt\n" + keys, dir.file("resumed.prn"));
    EXPECT_EQ(resumed.exit_code, 0);
    EXPECT_EQ(count(resumed.out, kPause), 1u);
    EXPECT_TRUE(ends_with(resumed.out, "Units to print:   0\r\n"));
    EXPECT_EQ(dir.read("resumed.prn"), full);
  }
}

// /dev/full opens normally and fails writes with ENOSPC, so the fault comes after the countdown
// has begun. The message therefore starts with a line end, to keep it off the countdown's line.
TEST_P(PrintTest, FullDeviceIsReportedOnceWithExitCodeTwo) {
  TempDir dir;
  dir.write("family.txt", family(3));
  RunResult r = run_in(GetParam().program, dir, "family.txt\n", "/dev/full");
  EXPECT_EQ(r.exit_code, 2);
  EXPECT_TRUE(ends_with(r.out, "\r\nSorry, the printer stopped: No space left on device\n")) << r.out;
  EXPECT_EQ(count(r.out, "Sorry"), 1u);
}

// The directory gone is never created, so the open itself fails. No countdown has started, and the
// message follows the kPrinting line directly.
TEST_P(PrintTest, PrinterThatCannotBeOpenedPrintsNothing) {
  TempDir dir;
  dir.write("family.txt", family(3));
  const std::string path = dir.file("gone/chart.prn");
  RunResult r = run_in(GetParam().program, dir, "family.txt\n", path);
  EXPECT_EQ(r.exit_code, 2);
  EXPECT_TRUE(ends_with(r.out, kPrompt + kPrinting + "Sorry, I can't open the printer " + path +
                                   ": No such file or directory\n"))
      << r.out;
}

// A printer whose reader goes away is a failed write, not a death by SIGPIPE.
TEST_P(PrintTest, VanishedPrinterReaderIsAFailedWrite) {
  // Six units are at least 240450 bytes, far more than a pipe holds by default on Linux plus the
  // 4096 bytes read, so the program is still writing when the reader leaves.
  TempDir dir;
  dir.write("family.txt", family(6));
  const std::string fifo = dir.file("printer.fifo");
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  // Open before the program starts, so that its open does not wait (and
  // close-on-exec: the program must not be a reader itself); read a
  // little of the chart, then go away.
  int fd = open(fifo.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  ASSERT_GE(fd, 0);
  // The reader needs its own thread because run_in returns only when the program has ended. Its 30
  // second wait is shorter than run_in's 60, and the descriptor does not block, so a program that
  // writes nothing fails the test instead of hanging it.
  std::thread reader([fd] {
    pollfd p{fd, POLLIN, 0};
    EXPECT_EQ(poll(&p, 1, 30000), 1);
    char buf[4096];
    EXPECT_GT(read(fd, buf, sizeof buf), 0);
    close(fd);
  });
  RunResult r = run_in(GetParam().program, dir, "family.txt\n", fifo);
  reader.join();
  EXPECT_EQ(r.exit_code, 2);
  EXPECT_TRUE(ends_with(r.out, "Sorry, the printer stopped: Broken pipe\n")) << r.out;
}

// The printer named as the report file, under its own name, a symbolic or a
// hard link: refused before anything is written, the report left whole.
TEST_P(PrintTest, PrinterThatIsTheReportLeavesTheReportWhole) {
  TempDir dir;
  const std::string report = family(3);
  dir.write("family.txt", report);
  // A symbolic link's target is resolved from the link's own directory, so the bare name is
  // enough; the hard link needs a full path because the test does not run in dir.
  ASSERT_EQ(symlink("family.txt", dir.file("soft.prn").c_str()), 0);
  ASSERT_EQ(link(dir.file("family.txt").c_str(), dir.file("hard.prn").c_str()), 0);
  for (const std::string& printer : {dir.file("family.txt"), std::string("family.txt"),
                                     dir.file("soft.prn"), dir.file("hard.prn")}) {
    SCOPED_TRACE(printer);
    RunResult r = run_in(GetParam().program, dir, "family.txt\n", printer);
    EXPECT_EQ(r.exit_code, 2);
    EXPECT_TRUE(ends_with(r.out, kPrompt + kPrinting + "Sorry, I can't open the printer " + printer +
                                     ": it is the report file\n"))
        << r.out;
    // Checked after every run, so that damage is put down to the printer name that caused it.
    EXPECT_EQ(dir.read("family.txt"), report);
  }
}

// A file size limit (ulimit -f) is a failed write with its message, not a
// silent death by SIGXFSZ.
TEST_P(PrintTest, FileSizeLimitIsAFailedWrite) {
  TempDir dir;
  dir.write("family.txt", family(6));
  fakes::RunOptions options;
  // The shell sets the limit and then becomes the program through exec, so the exit code is the
  // program's own. With -c, the first word after the command is $0. The limit is at most 64 KiB,
  // well below the six units of either build.
  options.args = {"-c", "ulimit -f 64 && exec \"$0\"", GetParam().program};
  options.input = "family.txt\n";
  options.cwd = dir.path();
  options.env = {{"KINPRINT_PRINTER", dir.file("chart.prn")}};
  RunResult r = fakes::run_built_program("/bin/sh", options);
  EXPECT_EQ(r.exit_code, 2);
  EXPECT_TRUE(ends_with(r.out, "\r\nSorry, the printer stopped: File too large\n")) << r.out;
  EXPECT_EQ(count(r.out, "Sorry"), 1u);
  // Some bytes arrived before the limit, so it was a write that failed and not the open.
  EXPECT_GT(dir.read("chart.prn").size(), 0u);
}

// The second cancel string is split because a hex escape takes every hex digit that follows:
// "\x1b2" would be read as one escape. The @ is no hex digit and needs no split.
INSTANTIATE_TEST_SUITE_P(Builds, PrintTest,
                         ::testing::Values(Build{"Ibm", kIbm, kIbmUnitBytes, "\x1b@\n"},
                                           Build{"Lq", kLq, kLqUnitBytes, "\x1b" "2\n"}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace kin::e2e

// The whole program flow on the in-memory platform: the file dialogue, the
// ways out and their exit codes, and complete runs of both builds.
#include "app/driver.h"

#include <gtest/gtest.h>

#include <string>

#include "print/ibm8/band_printer.h"
#include "print/lq24/band_printer.h"
#include "print/print_run.h"
#include "testing/console_text.h"
#include "testing/fake_platform.h"
#include "testing/reports.h"

namespace kin {
namespace {

using fakes::exit_code_of;
using fakes::FakePlatform;

using fakes::family;
using fakes::kPrompt;
using fakes::people;

const std::string kBannerIbm = fakes::kIbmBanner + fakes::kReady;

// A root, its spouse and three children: three units.
const std::string kFamily = family(3);

struct Dialogue {
  const char* name;
  std::string input;
  std::string expected_after_banner;
};

class DialogueTest : public ::testing::TestWithParam<Dialogue> {};

TEST_P(DialogueTest, EndsWithExitCodeZeroAndExactText) {
  FakePlatform fake;
  fake.files.files["dir"] = {"", true};
  fake.console.input = GetParam().input;
  EXPECT_EQ(exit_code_of([&] { run_program(ibm8::BUILD, fake.platform()); }), 0);
  EXPECT_EQ(fake.console.output, kBannerIbm + GetParam().expected_after_banner);
  EXPECT_FALSE(fake.printer.opened);
}

const std::string kLong(200, 'x');

INSTANTIATE_TEST_SUITE_P(
    Replies, DialogueTest,
    ::testing::Values(
        Dialogue{"LowerQ", "q\n", kPrompt}, Dialogue{"UpperQ", "Q\n", kPrompt},
        Dialogue{"EmptyReply", "\n", kPrompt},
        Dialogue{"EndOfInputAtFirstPrompt", "", kPrompt},
        Dialogue{"EndOfInputAtLaterPrompt", "nothere\n",
                 kPrompt + "I can't find nothere\n" + kPrompt},
        Dialogue{"MissingFileAskedAgainEachTime", "a\nb\nc\nq\n",
                 kPrompt + "I can't find a\n" + kPrompt + "I can't find b\n" + kPrompt +
                     "I can't find c\n" + kPrompt},
        Dialogue{"QWithSpacesIsAFileName", " q\nq \nquit\nq\n",
                 kPrompt + "I can't find  q\n" + kPrompt + "I can't find q \n" + kPrompt +
                     "I can't find quit\n" + kPrompt},
        Dialogue{"DirectoryCannotBeOpened", "dir\nq\n",
                 kPrompt + "I can't open dir\n" + kPrompt},
        Dialogue{"ReplyOverLimitEchoedWhole", kLong + "\nq\n",
                 kPrompt + "I can't find " + kLong + "\n" + kPrompt},
        Dialogue{"ReplyOverLimitAtEndOfInput", kLong,
                 kPrompt + "I can't find " + kLong + "\n" + kPrompt},
        Dialogue{"NulInReplyNamesNoFile", std::string("di\0r\nq\n", 7),
                 kPrompt + std::string("I can't find di\0r\n", 18) + kPrompt}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(DriverTest, ReplyOfExactly131CharactersIsAName) {
  FakePlatform fake;
  std::string name(131, 'n');
  fake.console.input = name + "\nq\n";
  EXPECT_EQ(exit_code_of([&] { run_program(ibm8::BUILD, fake.platform()); }), 0);
  EXPECT_EQ(fake.console.output, kBannerIbm + kPrompt + "I can't find " + name + "\n" + kPrompt);
}

TEST(DriverTest, ReportWithoutPersonEndsWithCodeOneAndNoPrinter) {
  FakePlatform fake;
  fake.files.files["empty.txt"] = {"        HEARTH LINE\n\nno person here\n"};
  fake.console.input = "empty.txt\n";
  EXPECT_EQ(exit_code_of([&] { run_program(ibm8::BUILD, fake.platform()); }), 1);
  EXPECT_EQ(fake.console.output, kBannerIbm + kPrompt + "Sorry, I found no person in empty.txt\n");
  EXPECT_FALSE(fake.printer.opened);
}

TEST(DriverTest, TooManyPeopleEndsWithBothLinesAndNoPrinter) {
  FakePlatform fake;
  fake.files.files["big"] = {people(301)};
  fake.console.input = "big\n";
  EXPECT_EQ(exit_code_of([&] { run_program(ibm8::BUILD, fake.platform()); }), 101);
  EXPECT_EQ(fake.console.output, kBannerIbm + kPrompt +
                                     "Sorry, I can't handle more than 300 people\n"
                                     "Sorry, I can't continue. Internal error 1\n");
  EXPECT_FALSE(fake.printer.opened);
}

// A read error anywhere in the report, even after its last person line, is
// not a shorter chart: nothing is printed, the printer is never opened.
TEST(DriverTest, ReadErrorMidReportPrintsNothingAndEndsWithCodeThree) {
  for (long fail_at : {0L, 100L, static_cast<long>(kFamily.size())}) {
    for (bool rewindable : {true, false}) {
      SCOPED_TRACE("fail at " + std::to_string(fail_at) + (rewindable ? " file" : " pipe"));
      FakePlatform fake;
      fake.files.files["family.txt"] = {kFamily, false, false, fail_at, rewindable};
      fake.console.input = "family.txt\n";
      EXPECT_EQ(exit_code_of([&] { run_program(ibm8::BUILD, fake.platform()); }), 3);
      EXPECT_EQ(fake.console.output,
                kBannerIbm + kPrompt + "Sorry, I can't read family.txt: Input/output error\n");
      EXPECT_FALSE(fake.printer.opened);
    }
  }
}

struct BuildCase {
  const char* name;
  const Build* build;
  const char* banner;
};

void PrintTo(const BuildCase& c, std::ostream* os) { *os << c.name; }
void PrintTo(const Dialogue& d, std::ostream* os) { *os << d.name; }

class WholeRunTest : public ::testing::TestWithParam<BuildCase> {};

TEST_P(WholeRunTest, PrintsEveryUnitBetweenSetUpAndFinish) {
  const Build& build = *GetParam().build;
  FakePlatform fake;
  fake.files.files["family.txt"] = {kFamily};
  fake.console.input = "family.txt\r\n";  // a DOS line end on the reply too
  EXPECT_EQ(exit_code_of([&] { run_program(build, fake.platform()); }), 0);
  EXPECT_EQ(fake.console.output,
            std::string(GetParam().banner) + "Copyright (c) 2026 the KINPRINT developers\n"
                "Please make printer ready\n" + kPrompt +
                "Press any key to abort printing\n"
                "Units to print:   2\rUnits to print:   1\rUnits to print:   0\r\n");
  const std::string& out = fake.printer.bytes;
  ASSERT_EQ(out.size(), sizeof SETUP_BYTES + 3 * build.unit_bytes + sizeof FINISH_BYTES);
  EXPECT_EQ(out.substr(0, 3), "\x1b\x33\x18");
  EXPECT_EQ(out.substr(out.size() - 3), "\x1b\x32\x0c");
  EXPECT_TRUE(fake.printer.closed);
  EXPECT_EQ(fake.console.key_mode_depth, 0);
  EXPECT_EQ(fake.console.key_mode_entries, 1);
}

TEST_P(WholeRunTest, EscapeAtThePromptCancelsWithoutFormFeed) {
  const Build& build = *GetParam().build;
  FakePlatform fake;
  fake.files.files["family.txt"] = {kFamily};
  fake.console.input = "family.txt\nx\x1b";  // two keys typed ahead
  EXPECT_EQ(exit_code_of([&] { run_program(build, fake.platform()); }), 0);
  const std::string& con = fake.console.output;
  EXPECT_NE(con.find("Units to print:   2\rPress ESC to quit, any other key to resume:\n"
                     "Printing cancelled\n"),
            std::string::npos)
      << con;
  const std::string& out = fake.printer.bytes;
  std::string cancel(reinterpret_cast<const char*>(build.cancel_bytes), build.cancel_size);
  ASSERT_GT(out.size(), cancel.size());
  EXPECT_EQ(out.substr(out.size() - cancel.size()), cancel);
  // Stopped inside the first unit: no finish bytes, so no form feed.
  EXPECT_LT(out.size(), sizeof SETUP_BYTES + build.unit_bytes);
  EXPECT_EQ(fake.console.key_mode_depth, 0);
}

TEST_P(WholeRunTest, PrinterThatCannotBeOpenedEndsWithCodeTwo) {
  FakePlatform fake;
  fake.files.files["family.txt"] = {kFamily};
  fake.printer.name = "/nowhere/lp0";
  fake.printer.open_error = ENOENT;
  fake.console.input = "family.txt\n";
  EXPECT_EQ(exit_code_of([&] { run_program(*GetParam().build, fake.platform()); }), 2);
  const std::string& con = fake.console.output;
  EXPECT_EQ(con.substr(con.rfind('\n', con.size() - 2) + 1),
            "Sorry, I can't open the printer /nowhere/lp0: No such file or directory\n");
  EXPECT_TRUE(fake.printer.bytes.empty());
}

TEST_P(WholeRunTest, FailedWriteStopsAtOnceWithCodeTwo) {
  FakePlatform fake;
  fake.files.files["family.txt"] = {kFamily};
  fake.printer.fail_after = 1000;
  fake.console.input = "family.txt\n";
  EXPECT_EQ(exit_code_of([&] { run_program(*GetParam().build, fake.platform()); }), 2);
  const std::string& con = fake.console.output;
  // The message starts on a line of its own, after the count it stopped at.
  EXPECT_TRUE(con.ends_with("\r\nSorry, the printer stopped: No space left on device\n")) << con;
  EXPECT_EQ(fake.printer.writes, 1);  // nothing more is tried after the failure
  EXPECT_EQ(fake.console.key_mode_depth, 0);
}

// The last buffered bytes are written on the way out; their failure must not
// be reported as a success.
TEST_P(WholeRunTest, FailedFinalFlushIsNotSuccess) {
  const Build& build = *GetParam().build;
  FakePlatform fake;
  fake.files.files["family.txt"] = {kFamily};
  fake.printer.fail_after = static_cast<long>(sizeof SETUP_BYTES + 3 * build.unit_bytes);
  fake.console.input = "family.txt\n";
  EXPECT_EQ(exit_code_of([&] { run_program(build, fake.platform()); }), 2);
  EXPECT_TRUE(fake.console.output.ends_with(
      "Units to print:   0\r\nSorry, the printer stopped: No space left on device\n"))
      << fake.console.output;
}

INSTANTIATE_TEST_SUITE_P(Builds, WholeRunTest,
                         ::testing::Values(BuildCase{"Ibm", &ibm8::BUILD, "KINPRINT.A01 - IBM Version - "},
                                           BuildCase{"Lq", &lq24::BUILD, "KINPRINT.A01 - LQ Version - "}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace kin

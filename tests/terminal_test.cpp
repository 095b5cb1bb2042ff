// kinprint-ibm with a terminal as its console: keys during printing, and the
// terminal mode on every way out (normal end, cancel, signals, stop and
// continue).
#include <signal.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <memory>
#include <ostream>
#include <string>

#include "tests/e2e_support.h"
#include "tests/pty_run.h"

namespace kin::e2e {
namespace {

using fakes::TempDir;

// Enough units that the chart is far larger than the printer FIFO and the
// program's buffer together: the program is still printing whenever the
// test acts.
constexpr int kLeaves = 12;

class TerminalTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_.write("family.txt", family(kLeaves));
    run_ = std::make_unique<PtyRun>(kIbm, dir_.path());
    before_ = run_->mode();
  }

  // Types the report's name and waits until printing has begun with the
  // terminal in key mode.
  void start_printing() {
    ASSERT_TRUE(run_->wait_for_output(kPrompt));
    run_->type("family.txt\n");
    ASSERT_TRUE(run_->wait_for_output("Units to print:")) << run_->console();
    ASSERT_TRUE(run_->key_mode());
  }

  // A key typed on a pseudo-terminal reaches the program's side a moment
  // later; let it arrive before the printer moves on.
  void press(const std::string& keys) {
    run_->type(keys);
    usleep(100 * 1000);
  }

  // The chart of a run without any key or signal.
  std::string undisturbed_chart() {
    fakes::RunResult r = run_in(kIbm, dir_, "family.txt\n", dir_.file("plain.prn"));
    EXPECT_EQ(r.exit_code, 0);
    return dir_.read("plain.prn");
  }

  TempDir dir_;
  std::unique_ptr<PtyRun> run_;
  termios before_;
};

TEST_F(TerminalTest, EscAtThePauseCancelsAndRestoresTheTerminal) {
  start_printing();
  press("k");
  run_->drain_printer(true);
  ASSERT_TRUE(run_->wait_for_output(kPause)) << run_->console();
  run_->type("\x1b");
  ASSERT_TRUE(run_->wait_exit());
  EXPECT_EQ(run_->exit_code(), 0);
  EXPECT_TRUE(ends_with(run_->console(), kPause + kCancelled)) << run_->console();
  EXPECT_TRUE(ends_with(run_->printer(), "\x1b@\n"));
  EXPECT_LT(run_->printer().size(), kLeaves * kIbmUnitBytes);
  EXPECT_TRUE(same_mode(run_->mode(), before_));
}

TEST_F(TerminalTest, CursorKeyPausesAndResumesAtOnce) {
  const std::string full = undisturbed_chart();
  start_printing();
  press("\x1b[A");  // two codes: the key that interrupts and its answer
  run_->drain_printer(true);
  ASSERT_TRUE(run_->wait_exit()) << "waited for another key: " << run_->console();
  EXPECT_EQ(run_->exit_code(), 0);
  EXPECT_EQ(count(run_->console(), kPause), 1u);
  EXPECT_TRUE(ends_with(run_->console(), "Units to print:   0\r")) << run_->console();
  EXPECT_EQ(run_->printer(), full);
  EXPECT_TRUE(same_mode(run_->mode(), before_));
}

TEST_F(TerminalTest, NormalEndRestoresTheTerminal) {
  start_printing();
  ASSERT_TRUE(run_->wait_exit());
  EXPECT_EQ(run_->exit_code(), 0);
  EXPECT_EQ(run_->printer().size(), kSetup.size() + kLeaves * kIbmUnitBytes + kFinish.size());
  EXPECT_TRUE(same_mode(run_->mode(), before_));
}

TEST_F(TerminalTest, StopAndContinueGiveTheTerminalBackAndPrintingGoesOn) {
  const std::string full = undisturbed_chart();
  start_printing();
  kill(run_->pid(), SIGTSTP);
  ASSERT_TRUE(run_->wait_stopped());
  EXPECT_TRUE(same_mode(run_->mode(), before_)) << "the terminal is the user's while stopped";
  kill(run_->pid(), SIGCONT);
  for (int i = 0; i < 500 && !run_->key_mode(); ++i) usleep(10 * 1000);
  EXPECT_TRUE(run_->key_mode()) << "key mode again after continuing";
  ASSERT_TRUE(run_->wait_exit());
  EXPECT_EQ(run_->exit_code(), 0);
  EXPECT_EQ(run_->printer(), full);
  EXPECT_TRUE(same_mode(run_->mode(), before_));
}

TEST_F(TerminalTest, VanishedPrinterStopsWithCodeTwoAndRestoresTheTerminal) {
  start_printing();
  run_->close_printer();
  ASSERT_TRUE(run_->wait_exit());
  EXPECT_EQ(run_->exit_code(), 2);
  EXPECT_TRUE(ends_with(run_->console(), "\rSorry, the printer stopped: Broken pipe\n")) << run_->console();
  EXPECT_TRUE(same_mode(run_->mode(), before_));
}

struct SignalCase {
  const char* name;
  int sig;
  bool while_printing;  // else at the file prompt
};
void PrintTo(const SignalCase& c, std::ostream* os) { *os << c.name; }


class SignalTest : public TerminalTest, public ::testing::WithParamInterface<SignalCase> {};

TEST_P(SignalTest, EndsByTheSignalWithTheTerminalRestored) {
  if (GetParam().while_printing) {
    start_printing();
  } else {
    ASSERT_TRUE(run_->wait_for_output(kPrompt));
  }
  kill(run_->pid(), GetParam().sig);
  ASSERT_TRUE(run_->wait_exit());
  EXPECT_EQ(run_->exit_code(), 128 + GetParam().sig);
  EXPECT_TRUE(same_mode(run_->mode(), before_));
}

INSTANTIATE_TEST_SUITE_P(Signals, SignalTest,
                         ::testing::Values(SignalCase{"TermWhilePrinting", SIGTERM, true},
                                           SignalCase{"IntWhilePrinting", SIGINT, true},
                                           SignalCase{"HupWhilePrinting", SIGHUP, true},
                                           SignalCase{"IntAtThePrompt", SIGINT, false}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace kin::e2e

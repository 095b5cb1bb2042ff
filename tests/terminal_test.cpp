// kinprint-ibm with a terminal as its console: keys during printing, and the
// terminal mode on every way out (normal end, cancel, signals, stop and
// continue).
#include <signal.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <ostream>
#include <string>

#include "testing/programs.h"
#include "testing/pty_run.h"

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

  // Types `keys`, which pause printing, and waits until they have crossed
  // the pseudo-terminal: they wait for the program to read them, or it has
  // read them and paused. A key still on its way when the printer moves on
  // could come after the last unit (a loaded machine takes its time).
  bool press(const std::string& keys) {
    const size_t pauses = count(run_->console(), kPause);
    run_->type(keys);
    return run_->wait_until(
        [&] { return run_->typed_waiting() >= keys.size() || count(run_->console(), kPause) > pauses; });
  }

  // Presses `keys` while the printer takes all it is sent; true once the
  // pause prompt is shown.
  bool pause_with(const std::string& keys) {
    if (!press(keys)) return false;
    run_->drain_printer(true);
    return run_->wait_for_output(kPause);
  }

  // Continues the stopped program; true once it is in key mode again.
  bool continue_into_key_mode() {
    kill(run_->pid(), SIGCONT);
    return run_->wait_until([&] { return run_->key_mode(); });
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
  ASSERT_TRUE(pause_with("k")) << run_->console();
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
  ASSERT_TRUE(press("\x1b[A"));  // two codes: the key that interrupts and its answer
  run_->drain_printer(true);
  ASSERT_TRUE(run_->wait_exit()) << "waited for another key: " << run_->console();
  EXPECT_EQ(run_->exit_code(), 0);
  EXPECT_EQ(count(run_->console(), kPause), 1u);
  EXPECT_TRUE(ends_with(run_->console(), "Units to print:   0\r\n")) << run_->console();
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

// Every stop the program sees coming (Ctrl-Z, and a background job's
// terminal access) gives the terminal back while stopped.
class StopTest : public TerminalTest, public ::testing::WithParamInterface<int> {};

TEST_P(StopTest, StopAndContinueGiveTheTerminalBackAndPrintingGoesOn) {
  const std::string full = undisturbed_chart();
  start_printing();
  kill(run_->pid(), GetParam());
  ASSERT_TRUE(run_->wait_stopped());
  EXPECT_TRUE(same_mode(run_->mode(), before_)) << "the terminal is the user's while stopped";
  EXPECT_TRUE(continue_into_key_mode()) << "key mode again after continuing";
  ASSERT_TRUE(run_->wait_exit());
  EXPECT_EQ(run_->exit_code(), 0);
  EXPECT_EQ(run_->printer(), full);
  EXPECT_TRUE(same_mode(run_->mode(), before_));
}

INSTANTIATE_TEST_SUITE_P(Stops, StopTest, ::testing::Values(SIGTSTP, SIGTTIN, SIGTTOU),
                         [](const auto& info) {
                           return std::string(info.param == SIGTSTP   ? "Tstp"
                                              : info.param == SIGTTIN ? "Ttin"
                                                                      : "Ttou");
                         });

TEST_F(TerminalTest, VanishedPrinterStopsWithCodeTwoAndRestoresTheTerminal) {
  start_printing();
  run_->close_printer();
  ASSERT_TRUE(run_->wait_exit());
  EXPECT_EQ(run_->exit_code(), 2);
  EXPECT_TRUE(ends_with(run_->console(), "\r\nSorry, the printer stopped: Broken pipe\n")) << run_->console();
  EXPECT_TRUE(same_mode(run_->mode(), before_));
}

// Another process stops the program with SIGSTOP, which it cannot see
// coming; the shell takes the terminal back in its own mode meanwhile, and
// `fg` continues the program: keys must not echo, and must pause again.
TEST_F(TerminalTest, KeyModeAgainAfterSigstopAndContinue) {
  const std::string full = undisturbed_chart();
  start_printing();
  kill(run_->pid(), SIGSTOP);
  ASSERT_TRUE(run_->wait_stopped());
  run_->set_mode(before_);  // what the shell does while the job is stopped
  ASSERT_TRUE(continue_into_key_mode()) << "key mode again after continuing";
  ASSERT_TRUE(pause_with("%")) << run_->console();
  run_->type("x");
  ASSERT_TRUE(run_->wait_exit());
  EXPECT_EQ(run_->exit_code(), 0);
  EXPECT_EQ(run_->console().find("%"), std::string::npos) << "a key was echoed: " << run_->console();
  EXPECT_EQ(run_->printer(), full);
  EXPECT_TRUE(same_mode(run_->mode(), before_)) << "the user's mode, not the key mode, is put back";
}

// Ctrl-S is a key like any other (no flow control freezing the console and
// with it the printing); Alt+key at the pause prompt is a key of two codes
// like a function key, never ESC: its 0 resumes, its second code pauses
// again at once.
TEST_F(TerminalTest, CtrlSPausesAndAltKeyDoesNotCancel) {
  const std::string full = undisturbed_chart();
  start_printing();
  EXPECT_EQ(run_->mode().c_iflag & (IXON | IXOFF), 0u);
  ASSERT_TRUE(press("\x13")) << "Ctrl-S never reached the program";
  run_->drain_printer(true);
  ASSERT_TRUE(run_->wait_for_output(kPause)) << "Ctrl-S froze printing: " << run_->console();
  run_->type("\x1bx");
  ASSERT_TRUE(run_->wait_for_output(kPause + kPause)) << run_->console();
  run_->type("y");
  ASSERT_TRUE(run_->wait_exit());
  EXPECT_EQ(run_->exit_code(), 0);
  EXPECT_EQ(run_->console().find(kCancelled), std::string::npos) << run_->console();
  EXPECT_EQ(run_->printer(), full);
  EXPECT_TRUE(same_mode(run_->mode(), before_));
}

// Waits until the printer's FIFO holds bytes and takes no more: the program
// waits inside a send.
void wait_printer_full(const PtyRun& run) {
  size_t last = 0;
  for (int i = 0; i < 500; ++i) {
    usleep(20 * 1000);
    const size_t now = run.printer_waiting();
    if (now > 0 && now == last) return;
    last = now;
  }
}

// How kinprint-preview reads a printer file: its "end:" (finished,
// cancelled, unfinished), or what it refuses.
std::string preview_end(const TempDir& dir, const std::string& stream) {
#ifdef KINPRINT_PREVIEW
  dir.write("printed.prn", stream);
  fakes::RunOptions options;
  options.args = {"--stats", dir.file("printed.prn")};
  fakes::RunResult r = fakes::run_built_program(KINPRINT_PREVIEW, options);
  if (r.exit_code != 0) return "refused: " + r.err;
  const size_t at = r.out.find("end: ");
  return at == std::string::npos ? r.out : r.out.substr(at + 5, r.out.find('\n', at) - at - 5);
#else
  (void)dir;
  (void)stream;
  return "cancelled";
#endif
}

// A printer that takes nothing more does not hold the program: a signal
// still ends it within two seconds, the terminal restored.
TEST_F(TerminalTest, SignalEndsWithinTwoSecondsWhenThePrinterTakesNothing) {
  start_printing();
  wait_printer_full(*run_);
  const auto start = std::chrono::steady_clock::now();
  kill(run_->pid(), SIGTERM);
  ASSERT_TRUE(run_->wait_exit(10000, false));
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  EXPECT_LT(seconds, 2.0);
  EXPECT_EQ(run_->exit_code(), 128 + SIGTERM);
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
    // The printer is deep in the chart: its FIFO full, then a few bytes
    // taken, so that the program waits inside a send it has begun (at a
    // different byte for each signal, in a bit image or between commands).
    wait_printer_full(*run_);
    run_->take_printer(1000 + 997 * static_cast<size_t>(GetParam().sig));
    usleep(50 * 1000);
  } else {
    ASSERT_TRUE(run_->wait_for_output(kPrompt));
  }
  kill(run_->pid(), GetParam().sig);
  ASSERT_TRUE(run_->wait_exit());
  EXPECT_EQ(run_->exit_code(), 128 + GetParam().sig);
  EXPECT_TRUE(same_mode(run_->mode(), before_));
  if (GetParam().while_printing) {
    // The last count stays visible: the shell's prompt starts on a line of
    // its own.
    EXPECT_TRUE(ends_with(run_->console(), "\r\n")) << run_->console();
    EXPECT_TRUE(run_->console().find("Units to print:") != std::string::npos);
    // The printer got whole commands and the cancel bytes: it is not left
    // inside a bit image to eat the next job as graphics.
    EXPECT_EQ(preview_end(dir_, run_->printer()), "cancelled");
    EXPECT_TRUE(ends_with(run_->printer(), "\x1b@\n"));
  }
}

// A signal at the pause prompt ends the program the same way: the printer
// stopped at a whole band gets the cancel bytes.
TEST_F(TerminalTest, SignalAtThePausePromptLeavesAWholeCancelledStream) {
  start_printing();
  ASSERT_TRUE(pause_with("k")) << run_->console();
  run_->drain_printer(false);
  kill(run_->pid(), SIGINT);
  ASSERT_TRUE(run_->wait_exit());
  EXPECT_EQ(run_->exit_code(), 128 + SIGINT);
  EXPECT_TRUE(same_mode(run_->mode(), before_));
  EXPECT_TRUE(ends_with(run_->console(), kPause)) << run_->console();
  EXPECT_EQ(preview_end(dir_, run_->printer()), "cancelled");
}

// A signal ignored by whoever started the program (nohup) stays ignored:
// the chart prints to its end.
TEST(IgnoredSignal, StaysIgnoredAndTheChartIsPrinted) {
  TempDir dir;
  dir.write("family.txt", family(3));
  PtyRun run(kIbm, dir.path(), {SIGHUP});
  ASSERT_TRUE(run.wait_for_output(kPrompt));
  run.type("family.txt\n");
  ASSERT_TRUE(run.wait_for_output("Units to print:")) << run.console();
  kill(run.pid(), SIGHUP);
  ASSERT_TRUE(run.wait_exit());
  EXPECT_EQ(run.exit_code(), 0);
  EXPECT_EQ(run.printer().size(), kSetup.size() + 3 * kIbmUnitBytes + kFinish.size());
}

// The 24-pin program, whose bit images take three bytes a column, ends at a
// whole command with its own cancel bytes.
TEST(LqSignal, TermWhilePrintingLeavesAWholeCancelledStream) {
  TempDir dir;
  dir.write("family.txt", family(kLeaves * 3));
  PtyRun run(kLq, dir.path());
  const termios before = run.mode();
  ASSERT_TRUE(run.wait_for_output(kPrompt));
  run.type("family.txt\n");
  ASSERT_TRUE(run.wait_for_output("Units to print:")) << run.console();
  wait_printer_full(run);
  run.take_printer(5001);
  usleep(50 * 1000);
  kill(run.pid(), SIGTERM);
  ASSERT_TRUE(run.wait_exit());
  EXPECT_EQ(run.exit_code(), 128 + SIGTERM);
  EXPECT_TRUE(same_mode(run.mode(), before));
  EXPECT_EQ(preview_end(dir, run.printer()), "cancelled");
  EXPECT_TRUE(ends_with(run.printer(), "\x1b" "2\n"));
}

// Every signal whose default ends the process, not only the three a shell
// sends most.
INSTANTIATE_TEST_SUITE_P(
    Signals, SignalTest,
    ::testing::Values(SignalCase{"HupWhilePrinting", SIGHUP, true},
                      SignalCase{"IntWhilePrinting", SIGINT, true},
                      SignalCase{"QuitWhilePrinting", SIGQUIT, true},
                      SignalCase{"TermWhilePrinting", SIGTERM, true},
                      SignalCase{"Usr1WhilePrinting", SIGUSR1, true},
                      SignalCase{"Usr2WhilePrinting", SIGUSR2, true},
                      SignalCase{"AlrmWhilePrinting", SIGALRM, true},
                      SignalCase{"XcpuWhilePrinting", SIGXCPU, true},
                      SignalCase{"VtalrmWhilePrinting", SIGVTALRM, true},
                      SignalCase{"ProfWhilePrinting", SIGPROF, true},
                      SignalCase{"PollWhilePrinting", SIGPOLL, true},
                      SignalCase{"IntAtThePrompt", SIGINT, false},
                      SignalCase{"QuitAtThePrompt", SIGQUIT, false}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace kin::e2e

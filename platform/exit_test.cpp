// The way out: every hook finished once, newest first, each able to change
// the exit code; the signal path; hooks that leave before the end.
#include "platform/exit.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "testing/fake_platform.h"

namespace kin {
namespace {

using fakes::exit_code_of;
using fakes::FakePlatform;

// Notes each call in a shared log; at exit it answers with `code_after`
// (-1: keeps the code it is given).
class NotingHook final : public ExitHook {
 public:
  NotingHook(std::string name, std::string& log, int code_after = -1)
      : name_(std::move(name)), log_(log), code_after_(code_after) {}
  ~NotingHook() { remove_exit_hook(*this); }

  int finish_at_exit(int exit_code) override {
    log_ += name_ + "(" + std::to_string(exit_code) + ") ";
    return code_after_ < 0 ? exit_code : code_after_;
  }
  void finish_at_signal() override { log_ += name_ + "! "; }

 private:
  std::string name_;
  std::string& log_;
  int code_after_;
};

TEST(WayOut, FinishesEveryHookOnceNewestFirstAndPassesTheCodeOn) {
  FakePlatform fake;
  std::string log;
  NotingHook a("a", log), b("b", log, 2), c("c", log), gone("gone", log);
  add_exit_hook(a);
  add_exit_hook(b);
  add_exit_hook(b);  // already there: still finished once
  add_exit_hook(gone);
  add_exit_hook(c);
  remove_exit_hook(gone);
  fake.console.key_mode_depth = 1;

  EXPECT_EQ(exit_code_of([] { end_program(EXIT_OK); }), 2);
  EXPECT_EQ(log, "c(0) b(0) a(2) ");
  EXPECT_EQ(fake.console.key_mode_depth, 0);

  // The hooks have left: a second way out finds none.
  log.clear();
  EXPECT_EQ(exit_code_of([] { end_program(EXIT_NO_PERSON); }), 1);
  EXPECT_EQ(log, "");
}

TEST(WayOut, SignalPathFinishesEveryHookAndKeepsThem) {
  FakePlatform fake;
  std::string log;
  NotingHook a("a", log), b("b", log);
  add_exit_hook(a);
  add_exit_hook(b);
  finish_on_signal();
  EXPECT_EQ(log, "b! a! ");
  log.clear();
  EXPECT_EQ(exit_code_of([] { end_program(EXIT_OK); }), 0);
  EXPECT_EQ(log, "b(0) a(0) ");
}

TEST(WayOut, InternalErrorSaysItsLinesAndEndsWithOneHundredPlusItsCode) {
  FakePlatform fake;
  EXPECT_EQ(exit_code_of([] { fatal_error(5); }), 105);
  EXPECT_EQ(fake.console.output, "Sorry, I can't continue. Internal error 5\n");
  fake.console.output.clear();
  EXPECT_EQ(exit_code_of([] { fatal_error(1, "Sorry, %s %i\n", "limit", 300); }), 101);
  EXPECT_EQ(fake.console.output, "Sorry, limit 300\nSorry, I can't continue. Internal error 1\n");
}

}  // namespace
}  // namespace kin

// The way out of the program: the one place every layer may end it from.
//
// It sits on the ground floor, so that the reader, the layout, the composer
// and the printer can end the program without reaching up to the driver.
// What must be brought to an end on the way out (the printer stream) adds
// itself here as an ExitHook when it opens and leaves when it closes. The
// way out is the one piece of process-wide state, as the process itself is:
// the program entry (or a test's fakes) names the console and the process
// before anything can end the program.
#pragma once

#include "platform/platform.h"

namespace kin {

// Exit codes of the program; an internal error n ends with 100 + n.
constexpr int EXIT_OK = 0;
constexpr int EXIT_NO_PERSON = 1;
constexpr int EXIT_PRINTER = 2;
constexpr int EXIT_UNREADABLE_REPORT = 3;

// Something that must be finished on every way out.
class ExitHook {
 public:
  // The ordinary way out (end_program, fatal_error): finishes and returns
  // the code to end with: exit_code, or another one when finishing failed
  // (having said why on the console). It must not end the program itself;
  // the hook is still listed for the signal path while it runs.
  virtual int finish_at_exit(int exit_code) = 0;

  // From a signal handler (finish_on_signal): only async-signal-safe calls,
  // no heap, no locks, and a bounded time.
  virtual void finish_at_signal() = 0;

 protected:
  ~ExitHook() = default;
};

// The console the last messages go to and the process that ends.
struct WayOut {
  Console* console = nullptr;
  Process* process = nullptr;
};

// Sets the way out; returns the one it replaces (a test puts that back).
WayOut set_way_out(WayOut way_out);

// At most kMaxExitHooks hooks at a time; adding one that is already there
// does nothing, and removing one that is not there does nothing.
constexpr int kMaxExitHooks = 4;
void add_exit_hook(ExitHook& hook);
void remove_exit_hook(ExitHook& hook);

// Ends the program with exit_code: closes the countdown line, leaves key
// mode, finishes every hook
// (newest first; each leaves the list), and ends the process.
[[noreturn]] void end_program(int exit_code);

// Internal error: the countdown line closed,
// "Sorry, I can't continue. Internal error %i\n", then
// end_program(100 + code). The second form says its own line first.
[[noreturn]] void fatal_error(int code);
[[noreturn]] void fatal_error(int code, const char* format, ...) __attribute__((format(printf, 2, 3)));

// For a signal handler, before it restores the terminal and ends the
// process: finish_at_signal() of every hook, newest first. Async-signal-safe.
void finish_on_signal();

}  // namespace kin

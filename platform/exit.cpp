#include "platform/exit.h"

#include <signal.h>

#include <cstdarg>
#include <cstdlib>

namespace kin {

namespace {

WayOut g_way_out;

// Fixed storage, filled and read in an order a signal handler can rely on:
// a hook is stored before the count covers it, and the count drops before
// its place is reused.
ExitHook* g_hooks[kMaxExitHooks];
volatile sig_atomic_t g_hook_count = 0;

int find_hook(const ExitHook& hook) {
  for (int i = 0; i < g_hook_count; ++i)
    if (g_hooks[i] == &hook) return i;
  return -1;
}

[[noreturn]] void end_internal(int code) {
  say(*g_way_out.console, "Sorry, I can't continue. Internal error %i\n", code);
  end_program(100 + code);
}

}  // namespace

WayOut set_way_out(WayOut way_out) {
  WayOut old = g_way_out;
  g_way_out = way_out;
  return old;
}

void add_exit_hook(ExitHook& hook) {
  if (find_hook(hook) >= 0 || g_hook_count == kMaxExitHooks) return;
  g_hooks[g_hook_count] = &hook;
  g_hook_count = g_hook_count + 1;
}

void remove_exit_hook(ExitHook& hook) {
  const int at = find_hook(hook);
  if (at < 0) return;
  const int last = g_hook_count - 1;
  // The count drops first, so a signal sees either list and never a hole.
  g_hook_count = last;
  for (int i = at; i < last; ++i) g_hooks[i] = g_hooks[i + 1];
}

void end_program(int exit_code) {
  // The last count stays visible, and whatever follows starts on a line of
  // its own.
  g_way_out.console->close_line();
  g_way_out.console->leave_key_mode();
  while (g_hook_count > 0) {
    ExitHook* hook = g_hooks[g_hook_count - 1];
    // Still listed while it finishes, so that a signal meanwhile still
    // brings it to an end; then it leaves.
    exit_code = hook->finish_at_exit(exit_code);
    remove_exit_hook(*hook);
  }
  g_way_out.process->exit(exit_code);
  std::abort();  // Process::exit never returns; make sure of it
}

void fatal_error(int code) {
  g_way_out.console->close_line();
  end_internal(code);
}

void fatal_error(int code, const char* format, ...) {
  g_way_out.console->close_line();
  va_list args;
  va_start(args, format);
  vsay(*g_way_out.console, format, args);
  va_end(args);
  end_internal(code);
}

void finish_on_signal() {
  for (int i = g_hook_count - 1; i >= 0; --i) g_hooks[i]->finish_at_signal();
}

}  // namespace kin

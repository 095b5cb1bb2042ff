#include "platform/posix/posix.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <unistd.h>

namespace kin::posix {
// STUB: minimal pieces until the real layer lands.
namespace {
struct StubConsole : Console {
  void write(const char* t, size_t n) override { (void)!::write(1, t, n); }
  bool read_line(char*, size_t, size_t* len, bool* c) override { *len = 0; *c = true; return false; }
  void enter_key_mode() override {}
  void leave_key_mode() override {}
  bool key_waiting() override { return false; }
  int read_key() override { return -1; }
};
struct StubProcess : Process {
  [[noreturn]] void exit(int code) override { std::_Exit(code); }
  const char* reason(int err) override { return std::strerror(err); }
};
StubConsole g_console;
StubProcess g_process;
}  // namespace
void install() { set_platform(Platform{&g_console, nullptr, nullptr, &g_process}); }
}  // namespace kin::posix

#include "platform/platform.h"

#include <cstdarg>
#include <cstdio>

namespace kin {

namespace {
Platform g_platform;
}

Platform& platform() { return g_platform; }
void set_platform(const Platform& p) { g_platform = p; }

void say(const char* format, ...) {
  char buf[1024];
  va_list args;
  va_start(args, format);
  int n = std::vsnprintf(buf, sizeof buf, format, args);
  va_end(args);
  if (n < 0) return;
  size_t len = static_cast<size_t>(n) < sizeof buf ? static_cast<size_t>(n) : sizeof buf - 1;
  g_platform.console->write(buf, len);
}

}  // namespace kin

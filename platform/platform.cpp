/*
 * Formats text in a fixed stack buffer and hands it to the console in one write.
 */
#include "platform/platform.h"

#include <cstdio>

namespace kin {

void vsay(Console& console, const char* format, va_list args) {
  char buf[1024];
  int n = std::vsnprintf(buf, sizeof buf, format, args);
  if (n < 0) return;
  // vsnprintf returns the uncut length: 1500 becomes 1023 here.
  size_t len = static_cast<size_t>(n) < sizeof buf ? static_cast<size_t>(n) : sizeof buf - 1;
  console.write(buf, len);
}

void say(Console& console, const char* format, ...) {
  va_list args;
  va_start(args, format);
  vsay(console, format, args);
  va_end(args);
}

}  // namespace kin

// The platform the fuzz targets run on: everything in memory, nothing on the
// disk. The console has no key waiting and no reply; the process ends the
// program by throwing, so an error exit is an ordinary outcome of one input;
// the printer keeps the bytes since the last look in a window for checking.
#pragma once

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "fuzz/fuzz_check.h"
#include "platform/exit.h"
#include "platform/platform.h"
#include "testing/quiet_platform.h"

namespace kin::fuzz {

using fakes::QuietConsole;

struct ProgramEnded {
  int code;
};

// The printer: keeps the bytes written since the last take() (one unit is
// the most any check needs at once) and counts them all.
class WindowPrinter : public PrinterPort {
 public:
  static constexpr size_t kWindow = 1 << 18;

  uint8_t window[kWindow];
  size_t used = 0;
  bool overflow = false;
  bool opened = false;
  bool closed = false;

  int open(const char** name) override {
    *name = "memory";
    opened = true;
    closed = false;
    used = 0;
    overflow = false;
    return 0;
  }
  int write(const uint8_t* data, size_t n) override {
    FUZZ_CHECK(opened && !closed);
    if (n > kWindow - used) {
      overflow = true;
      n = kWindow - used;
    }
    std::memcpy(window + used, data, n);
    used += n;
    return 0;
  }
  int close() override {
    closed = true;
    return 0;
  }
  // Starts a fresh window.
  void take() {
    used = 0;
    overflow = false;
  }
};

class ThrowingProcess : public Process {
 public:
  [[noreturn]] void exit(int code) override { throw ProgramEnded{code}; }
  const char* reason(int) override { return "fuzz"; }
};

// The platform of one target; its console and process are the way out.
using FuzzPlatform = fakes::QuietPlatform<QuietConsole, WindowPrinter, ThrowingProcess>;

}  // namespace kin::fuzz

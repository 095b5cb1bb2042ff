// The platform the benchmarks run on: a console that stays silent and never
// has a key waiting, no files, and a printer that only counts what it gets,
// so that a benchmark measures the code and not a device.
#pragma once

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/exit.h"
#include "platform/platform.h"
#include "testing/quiet_platform.h"

namespace kin::bench {

using fakes::QuietConsole;

class CountingPrinter : public PrinterPort {
 public:
  uint64_t bytes = 0;

  int open(const char** name) override {
    *name = "memory";
    return 0;
  }
  int write(const uint8_t*, size_t n) override {
    bytes += n;
    return 0;
  }
  int close() override { return 0; }
};

// No benchmarked path ends the program; if one does, the numbers are void.
class StopProcess : public Process {
 public:
  [[noreturn]] void exit(int code) override {
    std::fprintf(stderr, "kinprint_bench: the code under test ended the program (exit code %d)\n", code);
    std::_Exit(code == 0 ? 1 : code);
  }
  const char* reason(int err) override { return std::strerror(err); }
};

using BenchPlatform = fakes::QuietPlatform<QuietConsole, CountingPrinter, StopProcess>;

}  // namespace kin::bench

// Platform pieces for code that runs the program's core in memory without a
// test framework (the fuzz targets and the benchmarks): a console that shows
// nothing, gives no reply and never has a key waiting, and no files.
#pragma once

#include "platform/platform.h"

namespace kin::fakes {

class QuietConsole : public Console {
 public:
  int key_mode = 0;  // 1 between enter_key_mode and leave_key_mode

  void write(const char*, size_t) override {}
  void close_line() override {}
  bool read_line(char*, size_t, size_t* len, bool* complete) override {
    *len = 0;
    *complete = true;
    return false;
  }
  void enter_key_mode() override { key_mode = 1; }
  void leave_key_mode() override { key_mode = 0; }
  bool key_waiting() override { return false; }
  int read_key() override { return -1; }
};

class NoFiles : public Files {
 public:
  OpenResult open_report(const char*, ByteSource**) override { return OpenResult::kNotFound; }
};

}  // namespace kin::fakes

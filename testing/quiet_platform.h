// Platform pieces for code that runs the program's core in memory without a
// test framework (the fuzz targets and the benchmarks): a console that shows
// nothing, gives no reply and never has a key waiting, and no files.
#pragma once

#include "platform/exit.h"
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

// A whole platform made of the given parts, owned in one place.
template <class ConsoleT, class PrinterT, class ProcessT>
struct QuietPlatform {
  ConsoleT console;
  NoFiles files;
  PrinterT printer;
  ProcessT process;

  // Makes the console and process the way out; returns the platform.
  Platform install() {
    set_way_out(WayOut{&console, &process});
    return Platform{&console, &files, &printer, &process};
  }
};

}  // namespace kin::fakes

// In-memory fakes of the platform contract, so that tests of the shared code
// never touch the disk, a terminal or a device.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "platform/exit.h"
#include "platform/platform.h"

namespace kin::fakes {

// Thrown by FakeProcess::exit in place of ending the test program.
struct ProgramExit {
  int code;
};

// A report in memory, as a file (it can start again) or as a pipe (it
// cannot); a read that reaches fail_at fails with EIO, every time.
class MemorySource : public ByteSource {
 public:
  explicit MemorySource(std::string bytes, long fail_at = -1, bool rewindable = true)
      : bytes_(std::move(bytes)), fail_at_(fail_at), rewindable_(rewindable) {}
  long read(uint8_t* buf, size_t n) override;
  bool rewind() override {
    if (!rewindable_) return false;
    pos_ = 0;
    return true;
  }

 private:
  std::string bytes_;
  size_t pos_ = 0;
  long fail_at_;  // offset at which read fails, -1 for never
  bool rewindable_;
};

class FakeConsole : public Console {
 public:
  std::string input;   // everything standard input will deliver
  size_t pos = 0;
  std::string output;  // everything written to standard output
  int key_mode_depth = 0;
  int key_mode_entries = 0;

  void write(const char* text, size_t n) override { output.append(text, n); }
  void close_line() override {
    if (!output.empty() && output.back() == '\r') output += '\n';
  }
  bool read_line(char* buf, size_t cap, size_t* len, bool* complete) override;
  void enter_key_mode() override { key_mode_depth = 1; ++key_mode_entries; }
  void leave_key_mode() override { key_mode_depth = 0; }
  bool key_waiting() override { return pos < input.size(); }
  int read_key() override {
    return pos < input.size() ? static_cast<unsigned char>(input[pos++]) : -1;
  }
};

class FakeFiles : public Files {
 public:
  struct Entry {
    std::string bytes;
    bool directory = false;
    bool unreadable = false;
    long fail_at = -1;       // offset at which reading fails with EIO
    bool rewindable = true;  // false: read like a pipe
  };
  std::map<std::string, Entry> files;
  std::vector<MemorySource> opened;  // reserved so pointers stay valid

  FakeFiles() { opened.reserve(64); }
  OpenResult open_report(const char* name, ByteSource** out) override;
};

class FakePrinter : public PrinterPort {
 public:
  std::string name = "kinprint.prn";
  std::string bytes;
  int open_error = 0;        // errno that open() reports, 0 for success
  long fail_after = -1;      // bytes accepted before write() fails with ENOSPC
  bool opened = false;
  bool closed = false;
  int writes = 0;
  // A signal that ends the program once the printer has taken this many
  // bytes, in the middle of a write: the exit room's signal path runs
  // (finish_on_signal), then the program ends with 128 + SIGTERM.
  long signal_at = -1;
  long takes_at_signal = -1;  // bytes the printer still takes then, -1: all
  std::string at_signal;      // what the signal path wrote

  int open(const char** out_name) override;
  int write(const uint8_t* data, size_t n) override;
  int close() override { closed = true; return 0; }
  size_t taken() const override { return taken_; }
  size_t write_at_signal(const uint8_t* data, size_t n, int until_ms) override;

 private:
  size_t taken_ = 0;
};

class FakeProcess : public Process {
 public:
  [[noreturn]] void exit(int code) override { throw ProgramExit{code}; }
  const char* reason(int err) override;
};

// Fresh fakes of the whole platform. For the lifetime of the object its
// console and process are the way out (platform/exit.h); the previous way
// out comes back afterwards.
class FakePlatform {
 public:
  FakeConsole console;
  FakeFiles files;
  FakePrinter printer;
  FakeProcess process;

  FakePlatform();
  ~FakePlatform();
  FakePlatform(const FakePlatform&) = delete;
  FakePlatform& operator=(const FakePlatform&) = delete;

  // The fakes as the platform to hand to the code under test.
  const Platform& platform() const { return platform_; }

 private:
  Platform platform_;
  WayOut saved_;
};

// Runs fn and returns the exit code it ended the program with, or -1 when
// it returned normally.
template <typename Fn>
int exit_code_of(Fn&& fn) {
  try {
    fn();
  } catch (const ProgramExit& e) {
    return e.code;
  }
  return -1;
}

}  // namespace kin::fakes

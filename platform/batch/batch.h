// The platform of a program that runs the printing core with no one at the
// console (kinprint-chart): no dialogue, no keys, no terminal. What the core
// says is kept for the program to report its own way, the printer is
// whatever the program hands the bytes to, and the way out is the program's.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/platform.h"

namespace kin::batch {

// Keeps every line the core says, except the countdown (a line that a
// carriage return takes back) and the notice that printing starts. Standard
// input is never read: no reply, no key is ever waiting, so printing never
// pauses.
class MessageConsole : public Console {
 public:
  void write(const char* text, size_t n) override;
  void close_line() override {}
  bool read_line(char*, size_t, size_t* len, bool* complete) override {
    *len = 0;
    *complete = true;
    return false;
  }
  void enter_key_mode() override {}
  void leave_key_mode() override {}
  bool key_waiting() override { return false; }
  int read_key() override { return -1; }

  // The lines said so far (and a line under way), joined by "; ".
  std::string messages() const;

 private:
  std::string said_;  // whole lines, joined
  std::string line_;  // the line under way
};

// Where the printer's bytes go.
class ByteSink {
 public:
  virtual ~ByteSink() = default;
  // Takes all n bytes. Returns 0 or an errno value.
  virtual int put(const uint8_t* data, size_t n) = 0;
};

// A printer that hands every byte to a sink. It opens without fail: the
// program has opened what the sink writes to before the print run starts.
class SinkPrinter : public PrinterPort {
 public:
  SinkPrinter(ByteSink& sink, const char* name) : sink_(sink), name_(name) {}
  int open(const char** name) override {
    *name = name_;
    return 0;
  }
  int write(const uint8_t* data, size_t n) override { return sink_.put(data, n); }
  int close() override { return 0; }

 private:
  ByteSink& sink_;
  const char* name_;
};

// Ends the program: the program's own way out runs first (to report what
// the console kept and to remove what it must not leave behind), then the
// process ends with the code.
class BatchProcess : public Process {
 public:
  using WayOut = void (*)(int code, void* context);
  void set_way_out(WayOut way_out, void* context) {
    way_out_ = way_out;
    context_ = context;
  }
  [[noreturn]] void exit(int code) override;
  const char* reason(int err) override;

 private:
  WayOut way_out_ = nullptr;
  void* context_ = nullptr;
};

// The input file, named on the command line ("-": standard input), with its
// first bytes read ahead so that the program can tell what it holds before
// the reader starts; reading it then gives those bytes first.
class InputFile : public ByteSource {
 public:
  static constexpr size_t kHeadSize = 4096;

  InputFile() = default;
  ~InputFile() override;
  InputFile(const InputFile&) = delete;
  InputFile& operator=(const InputFile&) = delete;

  // Opens the file for reading: kNotFound when no file of that name exists,
  // kCannotOpen when it is a directory or cannot be opened.
  OpenResult open(const char* name);
  // Reads the head. Returns 0 or the errno value of a failed read.
  int read_head();
  const uint8_t* head() const { return head_; }
  size_t head_size() const { return head_size_; }

  long read(uint8_t* buf, size_t n) override;
  // Starts again at the first byte; false for what cannot seek (a pipe).
  bool rewind() override;
  // The errno value of the read that failed, 0 when none has.
  int read_error() const { return error_; }
  // True when the file is a regular file, which can be opened again by its
  // name; false for a pipe, a FIFO, a terminal or a device, which only the
  // descriptor opened first reads.
  bool regular() const;

 private:
  int fd_ = -1;
  bool own_fd_ = false;
  uint8_t head_[kHeadSize];
  size_t head_size_ = 0;
  size_t head_pos_ = 0;
  int error_ = 0;
};

}  // namespace kin::batch

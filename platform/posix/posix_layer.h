// The pieces of the POSIX layer, visible so that they can be tested on their
// own file descriptors. The program uses one instance of each, made by
// install().
#pragma once

#include <cstddef>
#include <cstdint>

#include <signal.h>
#include <sys/stat.h>

#include "platform/platform.h"

namespace kin::posix {

// Console over an input and an output file descriptor. One input buffer
// serves the reply line and the keys, so bytes after the reply's line end
// become the first keys of the print run.
class PosixConsole : public Console {
 public:
  static constexpr size_t kInputSize = 4096;
  // How long the bytes after an ESC may take to arrive and still count as a
  // terminal escape sequence.
  static constexpr int kEscapeWaitMs = 50;

  PosixConsole(int in_fd, int out_fd);

  void write(const char* text, size_t n) override;
  void close_line() override;
  bool read_line(char* buf, size_t cap, size_t* len, bool* complete) override;
  void enter_key_mode() override;
  void leave_key_mode() override;
  bool key_waiting() override;
  int read_key() override;

 private:
  // The byte at offset k from the head of the buffer, reading (and waiting,
  // up to wait_ms, or without limit when negative) as needed; -1 when
  // standard input ended or nothing came in time.
  int peek(size_t k, int wait_ms = -1);
  void consume(size_t k) { head_ += k; }
  // Reads once into the free space. wait_ms < 0 waits without limit.
  // Returns false when nothing was added.
  bool fill(int wait_ms);
  int read_escape();

  int in_fd_;
  int out_fd_;
  bool tty_;
  bool ended_ = false;      // end of input (or a read error) seen: sticky
  bool in_line_ = false;    // read_line has returned a piece of an unfinished line
  int pending_key_ = -1;    // second code of a function or cursor key
  uint8_t input_[kInputSize];
  size_t head_ = 0;
  size_t tail_ = 0;
};

// Opens the named file for reading as a report is opened: kNotFound when no
// file of that name exists, kCannotOpen for a directory, a file that cannot
// be read, or when there is no room for another (room false); on kOpened,
// *fd is the open descriptor.
OpenResult open_for_reading(const char* name, bool room, int* fd);

class PosixFiles : public Files {
 public:
  // Reports opened at the same time; the program opens one.
  static constexpr int kMaxOpen = 8;
  OpenResult open_report(const char* name, ByteSource** out) override;
};

// True when st is the file of a report opened by PosixFiles.
bool is_open_report(const struct stat& st);

class PosixPrinter : public PrinterPort {
 public:
  static constexpr const char* kDefaultName = "kinprint.prn";
  int open(const char** name) override;
  // The printer is written without blocking; the ending signals are held
  // back during each write(2) and taken only while waiting for the printer,
  // so that taken() is exact whenever a handler runs.
  int write(const uint8_t* data, size_t n) override;
  int close() override;
  size_t taken() const override { return static_cast<size_t>(taken_); }
  size_t write_at_signal(const uint8_t* data, size_t n, int until_ms) override;

 private:
  int fd_ = -1;
  volatile sig_atomic_t taken_ = 0;
};

class PosixProcess : public Process {
 public:
  [[noreturn]] void exit(int code) override;
  const char* reason(int err) override;
};

// Installs the signal handlers: every signal whose default ends the process
// closes an open console line, calls the end hook, restores the terminal
// and ends the program by that signal; SIGTSTP, SIGTTIN and SIGTTOU restore
// the terminal before stopping, and SIGCONT takes key mode again whatever
// stopped the program. SIGPIPE and SIGXFSZ are ignored, so a vanished
// printer or a file size limit is a failed write. Signals ignored when the
// program started stay ignored.
void install_signal_handlers();

// The signals whose default action ends the process: the ones
// install_signal_handlers() ends the program by.
void end_signals(sigset_t* set);

}  // namespace kin::posix

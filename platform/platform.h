// The platform contract: everything the program needs from the operating
// system, in one place. The shared code talks only to these interfaces; the
// POSIX layer (platform/posix/) implements them for a Linux console, and the
// in-memory fakes (testing/fake_platform.h) implement them for the tests, so
// no test of the shared code touches the disk, a terminal or a device.
//
// Concerns:
//   Console      standard output, the reply line, and keys during printing
//   Files        opening the report the user names
//   PrinterPort  the raw byte device the chart is printed on
//   Process      ending the program with an exit code
//
// All calls are made from the one program thread.
#pragma once

#include <cstdarg>
#include <cstddef>
#include <cstdint>

namespace kin {

// A readable byte stream (the report file).
class ByteSource {
 public:
  virtual ~ByteSource() = default;
  // Reads up to n bytes into buf. Returns the number read (at least 1),
  // 0 at the end of the stream, or minus the errno value when the read
  // failed (-EIO).
  virtual long read(uint8_t* buf, size_t n) = 0;
  // Starts the stream again at its first byte. False when it cannot (a
  // pipe, a FIFO, a terminal); the stream is then where it was.
  virtual bool rewind() { return false; }
};

class Console {
 public:
  virtual ~Console() = default;

  // Writes n bytes to standard output; they are shown at once.
  virtual void write(const char* text, size_t n) = 0;

  // A line that the last write left open with a carriage return (the
  // countdown) gets its line feed, so that the next text starts on a line
  // of its own. Does nothing otherwise.
  virtual void close_line() = 0;

  // The reply line of the file dialogue. Reads at most cap bytes of the
  // current line into buf. Sets *len to the count stored and *complete to
  // true when the line end was reached (the line end itself, and a carriage
  // return directly before it, are not stored). When *complete is false the
  // line goes on: the next call returns its next piece. Returns false when
  // standard input ended before any byte of the line.
  //
  // Bytes after the line end stay in the same input buffer and are the keys
  // read later by read_key().
  virtual bool read_line(char* buf, size_t cap, size_t* len, bool* complete) = 0;

  // Keys during the print run. enter_key_mode() puts a terminal into
  // non-canonical, no-echo mode; leave_key_mode() puts it back as it was.
  // Both do nothing when standard input is not a terminal, and both may be
  // called more than once.
  virtual void enter_key_mode() = 0;
  virtual void leave_key_mode() = 0;

  // True when a key is waiting; does not consume it.
  virtual bool key_waiting() = 0;

  // Waits for and returns the next key code. A function or cursor key counts
  // as two codes: 0, then the final byte of its sequence. Returns -1 when
  // standard input has ended.
  virtual int read_key() = 0;
};

// Result of Files::open_report.
enum class OpenResult { kOpened, kNotFound, kCannotOpen };

class Files {
 public:
  virtual ~Files() = default;
  // Opens the named file for reading in binary. kNotFound when no file of
  // that name exists; kCannotOpen when it exists but is a directory or cannot
  // be opened for reading. On kOpened, *out is valid until the program ends.
  virtual OpenResult open_report(const char* name, ByteSource** out) = 0;
};

class PrinterPort {
 public:
  virtual ~PrinterPort() = default;
  // open() refuses a printer that is the open report file itself (same
  // device and inode), before anything is written or truncated.
  static constexpr int kIsTheReport = -1;

  // Opens the printer: created or truncated, write-only, binary. *name is
  // set to the device or file name used, also on failure. Returns 0, an
  // errno value or kIsTheReport.
  virtual int open(const char** name) = 0;
  // Writes all n bytes. Returns 0 or an errno value.
  virtual int write(const uint8_t* data, size_t n) = 0;

  // For a signal handler: how many bytes of the write() under way the
  // printer has taken so far; 0 when no write is under way (or when it
  // cannot tell, for a port that never waits inside a write).
  virtual size_t taken() const { return 0; }
  // For a signal handler, when the program ends by a signal: writes what
  // the printer takes of the n bytes, giving up once `until_ms` have passed
  // since the first such call (the callers keep under 2 seconds in all), so
  // that a printer that takes nothing cannot hold the program. Returns the
  // count taken. The platform's port keeps to async-signal-safe calls.
  virtual size_t write_at_signal(const uint8_t* data, size_t n, int until_ms) {
    (void)until_ms;
    return write(data, n) == 0 ? n : 0;
  }
  // Closes the printer. Returns 0 or an errno value.
  virtual int close() = 0;
};

class Process {
 public:
  virtual ~Process() = default;
  // Ends the program with the exit code. Never returns (a test's fake
  // throws instead).
  [[noreturn]] virtual void exit(int code) = 0;
  // The system's text for an errno value.
  virtual const char* reason(int err) = 0;
};

// What the program is given to work with. The program entry makes the one
// instance (platform/posix/posix.h), a test its fakes; the driver hands it
// down.
struct Platform {
  Console* console = nullptr;
  Files* files = nullptr;
  PrinterPort* printer = nullptr;
  Process* process = nullptr;
};

// printf-style output to the console (at most 1023 bytes per call).
void say(Console& console, const char* format, ...) __attribute__((format(printf, 2, 3)));
void vsay(Console& console, const char* format, va_list args);

}  // namespace kin

// The printer stream: a buffered raw byte stream to the platform's printer.
// Every byte passes unchanged (no newline translation). While open it is one
// of the exit room's hooks, so every way out sends its last bytes.
#pragma once

#include <signal.h>

#include <cstddef>
#include <cstdint>

#include "platform/exit.h"
#include "platform/platform.h"

namespace kin {

class PrinterStream final : public ExitHook {
 public:
  static constexpr size_t kBufferSize = 1 << 16;

  PrinterStream() = default;
  ~PrinterStream() { remove_exit_hook(*this); }
  PrinterStream(const PrinterStream&) = delete;
  PrinterStream& operator=(const PrinterStream&) = delete;

  // Opens the platform's printer, which the stream then uses until it is
  // finished. A printer that cannot be opened ends the program:
  // "Sorry, I can't open the printer %s: %s\n", exit code 2.
  void open(const Platform& platform);
  bool is_open() const { return open_; }

  // The bytes that cancel printing (the build's); an ending signal sends
  // them after the printer's last whole command.
  void set_cancel_bytes(const uint8_t* bytes, size_t n) {
    cancel_ = bytes;
    cancel_size_ = n;
  }

  void put(uint8_t b) {
    if (used_ == kBufferSize) drain();
    buffer_[used_++] = b;
  }
  // A run of bytes that fits the buffer is never split between two sends:
  // writers hand over whole commands, so every send begins and ends with a
  // whole command.
  void put(const uint8_t* data, size_t n);
  template <size_t N>
  void put(const uint8_t (&bytes)[N]) { put(bytes, N); }

  // For writers that build their bytes in place: room(n) returns space for
  // n bytes (at most kBufferSize) at the end of the buffer, sending what is
  // buffered first when there is less; commit(k) then adds the first k of
  // them (k <= n) to the stream.
  uint8_t* room(size_t n) {
    if (kBufferSize - used_ < n) drain();
    return buffer_ + used_;
  }
  void commit(size_t k) { used_ += k; }

  // Sends everything buffered to the printer. A failed write ends the
  // program: "Sorry, the printer stopped: %s\n", exit code 2.
  void flush();

  // Flushes and closes. Returns 0 or the errno of the first failure (and
  // then reports nothing itself).
  int finish();

  // The exit room's hooks. On the way out: finish(), and a failure is
  // "Sorry, the printer stopped: %s\n" and exit code 2 in place of 0.
  // From a signal handler: the printer gets whole commands only, then the
  // cancel bytes. A send under way ends with the command the printer is
  // inside of, completed (a bit image with blank columns up to its
  // announced count); otherwise what is buffered is sent, and a command the
  // printer stops taking in the middle of is completed the same way.
  int finish_at_exit(int exit_code) override;
  void finish_at_signal() override;

  // Bytes handed to put() since open().
  uint64_t bytes_written() const { return total_ + used_; }

 private:
  void drain();

  const Platform* platform_ = nullptr;
  uint8_t buffer_[kBufferSize];
  size_t used_ = 0;
  // A send under way (for a signal): its size, from the buffer's start.
  volatile sig_atomic_t sending_ = 0;
  const uint8_t* cancel_ = nullptr;
  size_t cancel_size_ = 0;
  uint64_t total_ = 0;
  bool open_ = false;
  bool failed_ = false;
};

}  // namespace kin

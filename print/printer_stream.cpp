#include "print/printer_stream.h"

#include <cstring>

#include "app/fatal_error.h"

namespace kin {

void PrinterStream::open() {
  Platform& p = platform();
  const char* name = "";
  int err = p.printer->open(&name);
  if (err != 0) {
    say("Sorry, I can't open the printer %s: %s\n", name, p.process->reason(err));
    end_program(EXIT_PRINTER);
  }
  open_ = true;
  failed_ = false;
  used_ = 0;
  total_ = 0;
}

void PrinterStream::put(const uint8_t* data, size_t n) {
  while (n > 0) {
    if (used_ == kBufferSize) drain();
    size_t k = kBufferSize - used_;
    if (k > n) k = n;
    std::memcpy(buffer_ + used_, data, k);
    used_ += k;
    data += k;
    n -= k;
  }
}

void PrinterStream::drain() {
  size_t n = used_;
  total_ += n;
  used_ = 0;
  if (failed_ || n == 0) return;
  Platform& p = platform();
  int err = p.printer->write(buffer_, n);
  if (err != 0) {
    // Stop at the first failure: nothing more is sent, and the way out must
    // not try again.
    failed_ = true;
    p.console->close_line();
    say("Sorry, the printer stopped: %s\n", p.process->reason(err));
    end_program(EXIT_PRINTER);
  }
}

void PrinterStream::flush() {
  if (used_ > 0) drain();
}

int PrinterStream::finish() {
  if (!open_) return 0;
  open_ = false;
  int err = 0;
  if (!failed_ && used_ > 0) err = platform().printer->write(buffer_, used_);
  total_ += used_;
  used_ = 0;
  int close_err = platform().printer->close();
  if (failed_) return 0;  // already reported
  return err != 0 ? err : close_err;
}

void PrinterStream::reset() {
  used_ = 0;
  total_ = 0;
  open_ = false;
  failed_ = false;
}

PrinterStream& printer_stream() {
  static PrinterStream stream;
  return stream;
}

}  // namespace kin

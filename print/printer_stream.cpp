#include "print/printer_stream.h"

#include <cstring>


namespace kin {

void PrinterStream::open(const Platform& p) {
  const char* name = "";
  int err = p.printer->open(&name);
  if (err == PrinterPort::kIsTheReport) {
    say(*p.console, "Sorry, I can't open the printer %s: it is the report file\n", name);
    end_program(EXIT_PRINTER);
  }
  if (err != 0) {
    say(*p.console, "Sorry, I can't open the printer %s: %s\n", name, p.process->reason(err));
    end_program(EXIT_PRINTER);
  }
  platform_ = &p;
  add_exit_hook(*this);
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
  const Platform& p = *platform_;
  int err = p.printer->write(buffer_, n);
  if (err != 0) {
    // Stop at the first failure: nothing more is sent, and the way out must
    // not try again.
    failed_ = true;
    p.console->close_line();
    say(*p.console, "Sorry, the printer stopped: %s\n", p.process->reason(err));
    end_program(EXIT_PRINTER);
  }
}

void PrinterStream::flush() {
  if (used_ > 0) drain();
}

int PrinterStream::finish() {
  if (!open_) return 0;
  open_ = false;
  remove_exit_hook(*this);
  int err = 0;
  if (!failed_ && used_ > 0) err = platform_->printer->write(buffer_, used_);
  total_ += used_;
  used_ = 0;
  int close_err = platform_->printer->close();
  if (failed_) return 0;  // already reported
  return err != 0 ? err : close_err;
}

int PrinterStream::finish_at_exit(int exit_code) {
  // The last buffered bytes count like every other write: a failure here
  // must not end in a success code.
  const int err = finish();
  if (err == 0) return exit_code;
  platform_->console->close_line();
  say(*platform_->console, "Sorry, the printer stopped: %s\n", platform_->process->reason(err));
  return exit_code == EXIT_OK ? EXIT_PRINTER : exit_code;
}

void PrinterStream::finish_at_signal() {
  if (!open_ || failed_ || used_ == 0) return;
  platform_->printer->write(buffer_, used_);
}

}  // namespace kin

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
  if (n <= kBufferSize && kBufferSize - used_ < n) drain();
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
  sending_ = static_cast<sig_atomic_t>(n);
  int err = p.printer->write(buffer_, n);
  sending_ = 0;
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
  int err = 0;
  const size_t n = used_;
  total_ += n;
  used_ = 0;
  if (!failed_ && n > 0) {
    // A signal during the last send still ends it at a whole command.
    sending_ = static_cast<sig_atomic_t>(n);
    err = platform_->printer->write(buffer_, n);
    sending_ = 0;
  }
  open_ = false;
  remove_exit_hook(*this);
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

namespace {

constexpr uint8_t ESC = 0x1B;

// The rest of the command that the first `cut` bytes of buf end inside of,
// buf holding whole commands up to `size`: *header bytes of buf from `cut`
// on finish its command bytes, then *blank bytes of bit-image data. Both 0
// when the cut falls between two commands.
void rest_of_command(const uint8_t* buf, size_t size, size_t cut, size_t* header, size_t* blank) {
  *header = 0;
  *blank = 0;
  size_t at = 0;
  while (at < cut) {
    size_t head = 1;   // bytes of the command before its data
    size_t data = 0;   // bytes of bit-image data after them
    if (buf[at] == ESC && at + 1 < size) {
      switch (buf[at + 1]) {
        case '3':  // ESC 3 n: line spacing
          head = 3;
          break;
        case 'L':  // ESC L n1 n2: 8-pin bit image, one byte a column
          head = 4;
          if (at + 3 < size) data = buf[at + 2] + 256u * buf[at + 3];
          break;
        case '*':  // ESC * m n1 n2: 24-pin bit image, three bytes a column
          head = 5;
          if (at + 4 < size) data = 3u * (buf[at + 3] + 256u * buf[at + 4]);
          break;
        default:  // ESC @, ESC 2
          head = 2;
          break;
      }
    }
    if (at + head > size) head = size - at;  // never past what is known
    if (cut < at + head) {
      *header = at + head - cut;
      *blank = data;
      return;
    }
    if (cut < at + head + data) {
      *blank = at + head + data - cut;
      return;
    }
    at += head + data;
  }
}

constexpr uint8_t BLANK[512] = {};

}  // namespace

namespace {
// The signal path's bounds, from its first write: the buffered commands
// may take until the first, the rest of a cut command and the cancel bytes
// until the second, so the program ends well within 2 seconds.
constexpr int BUFFERED_UNTIL_MS = 1000;
constexpr int CANCEL_UNTIL_MS = 1500;
}  // namespace

void PrinterStream::finish_at_signal() {
  if (!open_ || failed_) return;
  failed_ = true;  // nothing more after this
  PrinterPort& port = *platform_->printer;
  // The whole commands the printer has not yet got: the send under way is
  // cut where the printer stands (the rest of it is dropped); otherwise what
  // is buffered goes out as far as the printer takes it in time.
  const uint8_t* commands = buffer_;
  size_t size = static_cast<size_t>(sending_);
  size_t cut = 0;
  if (size > 0) {
    cut = port.taken();
  } else {
    size = used_;
    if (size > 0) cut = port.write_at_signal(buffer_, size, BUFFERED_UNTIL_MS);
  }
  size_t header = 0;
  size_t blank = 0;
  if (cut < size) rest_of_command(commands, size, cut, &header, &blank);
  if (header > 0 && port.write_at_signal(commands + cut, header, CANCEL_UNTIL_MS) < header) return;
  while (blank > 0) {
    const size_t k = blank < sizeof BLANK ? blank : sizeof BLANK;
    if (port.write_at_signal(BLANK, k, CANCEL_UNTIL_MS) < k) return;
    blank -= k;
  }
  if (cancel_size_ > 0) port.write_at_signal(cancel_, cancel_size_, CANCEL_UNTIL_MS);
}

}  // namespace kin

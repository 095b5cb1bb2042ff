// The platform of a program that runs the printing core with no one at the
// console (kinprint-chart): no dialogue, no keys, no terminal. What the core
// says is kept for the program to report its own way, the printer is
// whatever the program hands the bytes to, and the way out is the program's.
#pragma once

#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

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
  // The words for an errno value that means something of the program's
  // own (a fault it found in what it read); nullptr for the system's words.
  using Explain = const char* (*)(int err, void* context);
  void set_explain(Explain explain, void* context) {
    explain_ = explain;
    explain_context_ = context;
  }
  [[noreturn]] void exit(int code) override;
  const char* reason(int err) override;

 private:
  WayOut way_out_ = nullptr;
  void* context_ = nullptr;
  Explain explain_ = nullptr;
  void* explain_context_ = nullptr;
};

// The input file, named on the command line ("-": standard input), with its
// first bytes read ahead so that the program can tell what it holds before
// the reader starts; reading it then gives those bytes first. A head that
// tells nothing (blank lines) can be moved on along the file: the bytes it
// passes are read again in their place, from the file itself when it is a
// regular file, else from memory, where any number of equal lines in a row
// costs no more than one and other lines no more than their bytes.
class InputFile : public ByteSource {
 public:
  static constexpr size_t kHeadSize = 4096;
  // What read() gives (negated) for a NUL byte once refuse_nul() is set.
  static constexpr int kNulByte = EILSEQ;

  InputFile() = default;
  ~InputFile() override;
  InputFile(const InputFile&) = delete;
  InputFile& operator=(const InputFile&) = delete;

  // Opens the file for reading: kNotFound when no file of that name exists,
  // kCannotOpen when it is a directory or cannot be opened.
  OpenResult open(const char* name);
  // Reads the head. Returns 0 or the errno value of a failed read.
  int read_head();
  // Holds the head's first n bytes and fills the head again from the file
  // with the bytes after them. Returns 0 or the errno value of a failed read.
  int move_head(size_t n);
  const uint8_t* head() const { return head_; }
  size_t head_size() const { return head_size_; }
  // Where the head begins in the file.
  uint64_t head_offset() const { return held_bytes_; }
  // The file ended inside the head: there is nothing after it.
  bool ended_in_head() const { return head_size_ < kHeadSize; }

  // From now on a NUL byte is a text's fault: read() fails with kNulByte
  // there, and nul_offset() tells where it stands in the file.
  void refuse_nul() { refuse_nul_ = true; }
  bool found_nul() const { return nul_offset_ != kNoNul; }
  uint64_t nul_offset() const { return nul_offset_; }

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
  // Held bytes of a pipe as they came (`raw`), then a piece (a line with
  // its line feed, or kPiece bytes of a longer one) that came `count`
  // times in a row after them. A piece is counted only from kRepeats in a
  // row on, so that a run stands for many more bytes than it takes.
  struct Run {
    std::string raw;
    std::string piece;
    uint64_t count = 0;
  };
  static constexpr size_t kPiece = 256;
  static constexpr uint64_t kRepeats = 256;
  static constexpr uint64_t kNoNul = ~uint64_t{0};

  int fill_head();
  void hold(const uint8_t* b, size_t n);
  void hold_piece();
  long read_held(uint8_t* buf, size_t n);
  long read_held_again(uint8_t* buf, size_t n);
  long read_unchecked(uint8_t* buf, size_t n);

  int fd_ = -1;
  bool own_fd_ = false;
  uint8_t head_[kHeadSize];
  size_t head_size_ = 0;
  size_t head_pos_ = 0;
  int error_ = 0;
  // A regular file's bytes before the head are read again from the file,
  // which begins at `start_`; a pipe's are held here: whole runs, then a
  // piece under way, and the piece that ends the last run's `raw` with how
  // many times it came in a row there.
  bool seekable_ = false;
  uint64_t start_ = 0;
  std::vector<Run> runs_;
  std::string open_piece_;
  std::string tail_piece_;
  uint64_t tail_count_ = 0;
  uint64_t held_bytes_ = 0;
  // How far read() has come through the held bytes: the run, its part (0
  // its raw bytes, then each time its piece stands) and the byte in it; a
  // regular file's, the bytes read again.
  size_t run_at_ = 0;
  uint64_t part_at_ = 0;
  size_t byte_at_ = 0;
  uint64_t held_read_ = 0;
  uint64_t read_bytes_ = 0;  // bytes read() has given since the start
  bool refuse_nul_ = false;
  uint64_t nul_offset_ = kNoNul;
};

}  // namespace kin::batch

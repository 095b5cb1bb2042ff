/*
 * Gathers the core's messages into one string, ends the process after the program's own hook, and
 * reads an input whose first bytes can be examined beforehand. An InputFile is opened, its head
 * filled and perhaps moved on, and only then read. Bytes the head passes are merely counted for a
 * regular file, but stored as runs for a pipe. Reading gives those bytes first, then the head,
 * then the rest from the descriptor.
 */
#include "platform/batch/batch.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "platform/memory_source.h"
#include "platform/posix/posix_layer.h"

namespace kin::batch {

void MessageConsole::write(const char* text, size_t n) {
  for (size_t i = 0; i < n; ++i) {
    const char c = text[i];
    if (c == '\r') {
      line_.clear();  // the countdown writes over its own line
    } else if (c == '\n') {
      // Blank lines are dropped, so "a\n\nb\n" gives "a; b" with no empty entry between
      // separators.
      if (!line_.empty() && line_ != "Press any key to abort printing") {
        if (!said_.empty()) said_ += "; ";
        said_ += line_;
      }
      line_.clear();
    } else {
      line_ += c;
    }
  }
}

std::string MessageConsole::messages() const {
  if (line_.empty()) return said_;
  return said_.empty() ? line_ : said_ + "; " + line_;
}

void BatchProcess::exit(int code) {
  // If the hook returns, _exit ends the process without atexit handlers or stdio flushing, so the
  // hook must flush its own output.
  if (way_out_ != nullptr) way_out_(code, context_);
  ::_exit(code);
}

const char* BatchProcess::reason(int err) {
  if (explain_ != nullptr) {
    if (const char* own = explain_(err, explain_context_); own != nullptr) return own;
  }
  return std::strerror(err);
}

InputFile::~InputFile() {
  if (own_fd_) ::close(fd_);
}

OpenResult InputFile::open(const char* name) {
  if (std::strcmp(name, "-") == 0) {
    fd_ = STDIN_FILENO;
  } else {
    int fd = -1;
    const OpenResult result = posix::open_for_reading(name, true, &fd);
    if (result != OpenResult::kOpened) return result;
    fd_ = fd;
    own_fd_ = true;
  }
  // Standard input may be a file read from somewhere after its start.
  const off_t at = regular() ? ::lseek(fd_, 0, SEEK_CUR) : -1;
  seekable_ = at >= 0;
  // Base of later offsets: if 100 bytes of standard input were already consumed, the first held
  // byte lies at file offset 100.
  start_ = seekable_ ? static_cast<uint64_t>(at) : 0;
  return OpenResult::kOpened;
}

int InputFile::fill_head() {
  // A pipe may hand over fewer bytes per read than asked for.
  while (head_size_ < kHeadSize) {
    const ssize_t r = ::read(fd_, head_ + head_size_, kHeadSize - head_size_);
    if (r == 0) break;
    if (r < 0) {
      if (errno == EINTR) continue;
      error_ = errno;
      // Bytes read before the failure stay in the head, and read() gives them before it reports
      // error_.
      return error_;
    }
    head_size_ += static_cast<size_t>(r);
  }
  return 0;
}

int InputFile::read_head() { return fill_head(); }

int InputFile::move_head(size_t n) {
  if (n > head_size_) n = head_size_;
  // Must precede the memmove, which overwrites these bytes. head_pos_ is not adjusted, so the head
  // is moved only before reading starts.
  hold(head_, n);
  std::memmove(head_, head_ + n, head_size_ - n);
  head_size_ -= n;
  return fill_head();
}

void InputFile::hold(const uint8_t* b, size_t n) {
  held_bytes_ += n;
  if (seekable_) return;  // read again from the file
  for (size_t i = 0; i < n; ++i) {
    open_piece_ += static_cast<char>(b[i]);
    if (b[i] == '\n' || open_piece_.size() == kPiece) hold_piece();
  }
}

void InputFile::hold_piece() {
  if (runs_.empty() || (runs_.back().count > 0 && runs_.back().piece != open_piece_)) {
    runs_.emplace_back();
    tail_count_ = 0;
  }
  Run& run = runs_.back();
  if (run.count > 0) {
    ++run.count;
  } else {
    run.raw += open_piece_;
    tail_count_ = tail_count_ > 0 && tail_piece_ == open_piece_ ? tail_count_ + 1 : 1;
    if (tail_count_ == 1) tail_piece_ = open_piece_;
    // Of 300 equal pieces, the first 255 stay in raw; the 256th cuts all the copies off and sets
    // count to 256, and the other 44 only raise it to 300.
    if (tail_count_ == kRepeats) {  // from now on counted
      run.raw.resize(run.raw.size() - kRepeats * open_piece_.size());
      run.raw.shrink_to_fit();
      run.piece = open_piece_;
      run.count = kRepeats;
    }
  }
  open_piece_.clear();
}

long InputFile::read_held(uint8_t* buf, size_t n) {
  size_t out = 0;
  while (out < n && run_at_ <= runs_.size()) {
    const bool last = run_at_ == runs_.size();  // the piece under way
    const std::string& part = last ? open_piece_ : part_at_ == 0 ? runs_[run_at_].raw : runs_[run_at_].piece;
    const size_t take = std::min(n - out, part.size() - byte_at_);
    std::memcpy(buf + out, part.data() + byte_at_, take);
    out += take;
    byte_at_ += take;
    if (byte_at_ < part.size()) break;
    byte_at_ = 0;
    // Part 0 is raw and parts 1 to count are the repeats, so a run with count 0 ends after raw.
    // Passing open_piece_ takes run_at_ beyond runs_.size(), which marks the end.
    if (last || part_at_ == runs_[run_at_].count) {
      part_at_ = 0;
      ++run_at_;
    } else {
      ++part_at_;
    }
  }
  return static_cast<long>(out);
}

long InputFile::read_held_again(uint8_t* buf, size_t n) {
  const size_t want = static_cast<size_t>(std::min<uint64_t>(n, held_bytes_ - held_read_));
  for (;;) {
    // pread leaves the descriptor's own offset past the head, where the plain reads go on later.
    const ssize_t r = ::pread(fd_, buf, want, static_cast<off_t>(start_ + held_read_));
    if (r > 0) {
      held_read_ += static_cast<uint64_t>(r);
      return static_cast<long>(r);
    }
    if (r < 0 && errno == EINTR) continue;
    error_ = r < 0 ? errno : EIO;  // cut short since it was read
    return -error_;
  }
}

long InputFile::read_unchecked(uint8_t* buf, size_t n) {
  if (seekable_ && held_read_ < held_bytes_) return read_held_again(buf, n);
  if (!seekable_ && run_at_ <= runs_.size()) {
    if (const long got = read_held(buf, n); got > 0) return got;
    // Read again once: a pipe cannot be rewound, so they are not needed.
    std::vector<Run>().swap(runs_);
    // run_at_ now lies beyond the emptied list, so later calls skip this branch.
    std::string().swap(open_piece_);
  }
  if (head_pos_ < head_size_) return take_held(head_, head_size_, head_pos_, buf, n);
  if (error_ != 0) return -error_;
  for (;;) {
    const ssize_t r = ::read(fd_, buf, n);
    if (r >= 0) return static_cast<long>(r);
    if (errno != EINTR) {
      error_ = errno;
      return -error_;
    }
  }
}

long InputFile::read(uint8_t* buf, size_t n) {
  const long got = read_unchecked(buf, n);
  if (got <= 0 || !refuse_nul_) {
    if (got > 0) read_bytes_ += static_cast<uint64_t>(got);
    return got;
  }
  if (const void* nul = std::memchr(buf, 0, static_cast<size_t>(got)); nul != nullptr) {
    // read_bytes_ does not yet count this block: after 8192 bytes given, a NUL at index 10 has
    // offset 8202.
    nul_offset_ = read_bytes_ + static_cast<uint64_t>(static_cast<const uint8_t*>(nul) - buf);
    error_ = kNulByte;
    return -kNulByte;
  }
  read_bytes_ += static_cast<uint64_t>(got);
  return got;
}

bool InputFile::regular() const {
  struct stat st {};
  return ::fstat(fd_, &st) == 0 && S_ISREG(st.st_mode);
}

bool InputFile::rewind() {
  // The head and the bytes before it are held here; the file goes on
  // where the head ended.
  const off_t past_head = static_cast<off_t>(start_ + held_bytes_ + head_size_);
  // Both checks precede the resets, so a failed rewind keeps the reading position. With start_
  // 100, 5000 held bytes and a head of 4096, the descriptor is set to 9196.
  if (error_ != 0 || ::lseek(fd_, past_head, SEEK_SET) < 0) return false;
  run_at_ = 0;
  part_at_ = 0;
  byte_at_ = 0;
  held_read_ = 0;
  head_pos_ = 0;
  read_bytes_ = 0;
  return true;
}

}  // namespace kin::batch

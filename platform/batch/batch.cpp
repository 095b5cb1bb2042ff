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
    return OpenResult::kOpened;
  }
  int fd = -1;
  const OpenResult result = posix::open_for_reading(name, true, &fd);
  if (result != OpenResult::kOpened) return result;
  fd_ = fd;
  own_fd_ = true;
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
      return error_;
    }
    head_size_ += static_cast<size_t>(r);
  }
  return 0;
}

int InputFile::read_head() { return fill_head(); }

int InputFile::move_head(size_t n) {
  if (n > head_size_) n = head_size_;
  hold(head_, n);
  std::memmove(head_, head_ + n, head_size_ - n);
  head_size_ -= n;
  return fill_head();
}

void InputFile::hold(const uint8_t* b, size_t n) {
  held_bytes_ += n;
  for (size_t i = 0; i < n; ++i) {
    open_piece_ += static_cast<char>(b[i]);
    if (b[i] != '\n' && open_piece_.size() < kPiece) continue;
    if (runs_.empty() || runs_.back().piece != open_piece_) runs_.push_back(Run{open_piece_, 0});
    ++runs_.back().count;
    open_piece_.clear();
  }
}

long InputFile::read_held(uint8_t* buf, size_t n) {
  size_t out = 0;
  while (out < n && run_at_ <= runs_.size()) {
    const bool last = run_at_ == runs_.size();  // the piece under way
    const std::string& piece = last ? open_piece_ : runs_[run_at_].piece;
    const size_t take = std::min(n - out, piece.size() - byte_at_);
    std::memcpy(buf + out, piece.data() + byte_at_, take);
    out += take;
    byte_at_ += take;
    if (byte_at_ < piece.size()) break;
    byte_at_ = 0;
    if (last || ++repeat_at_ == runs_[run_at_].count) {
      repeat_at_ = 0;
      ++run_at_;
    }
  }
  return static_cast<long>(out);
}

long InputFile::read_unchecked(uint8_t* buf, size_t n) {
  if (run_at_ <= runs_.size()) {
    if (const long got = read_held(buf, n); got > 0) return got;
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
  const off_t past_head = static_cast<off_t>(held_bytes_ + head_size_);
  if (error_ != 0 || ::lseek(fd_, past_head, SEEK_SET) < 0) return false;
  run_at_ = 0;
  repeat_at_ = 0;
  byte_at_ = 0;
  head_pos_ = 0;
  read_bytes_ = 0;
  return true;
}

}  // namespace kin::batch

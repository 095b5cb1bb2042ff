#include "platform/batch/batch.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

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

const char* BatchProcess::reason(int err) { return std::strerror(err); }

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

int InputFile::read_head() {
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

long InputFile::read(uint8_t* buf, size_t n) {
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

bool InputFile::regular() const {
  struct stat st {};
  return ::fstat(fd_, &st) == 0 && S_ISREG(st.st_mode);
}

bool InputFile::rewind() {
  // The head is held here; the file goes on where it ended.
  if (error_ != 0 || ::lseek(fd_, static_cast<off_t>(head_size_), SEEK_SET) < 0) return false;
  head_pos_ = 0;
  return true;
}

}  // namespace kin::batch

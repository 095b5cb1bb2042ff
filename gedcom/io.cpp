#include "gedcom/io.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>

#include "gedcom/gedcom.h"
#include "platform/output/output_file.h"
#include "platform/threads/threads.h"

namespace kin::gedcom {

namespace {

constexpr size_t READ_PIECE = size_t{4} << 20;  // a thread's share at the least
constexpr size_t STREAM_STEP = size_t{1} << 20;

long long mtime_ns(const struct stat& st) {
  return static_cast<long long>(st.st_mtim.tv_sec) * 1000000000LL + st.st_mtim.tv_nsec;
}

}  // namespace

FileBytes::~FileBytes() {
  if (fd_ >= 0) close(fd_);
  if (data_ != nullptr) munmap(data_, capacity_);
}

int FileBytes::open(const std::string& path, size_t limit) {
  limit_ = limit;
  fd_ = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd_ < 0) return errno;
  struct stat st;
  if (fstat(fd_, &st) != 0) return errno;
  if (S_ISDIR(st.st_mode)) return EISDIR;
  regular_ = S_ISREG(st.st_mode);
  if (!regular_) return 0;
  if (static_cast<unsigned long long>(st.st_size) > limit_) return FILE_TOO_LARGE;
  expected_ = static_cast<size_t>(st.st_size);
  mtime_ns_ = mtime_ns(st);
  return 0;
}

// Memory of its own for `capacity` bytes, moved rather than copied when
// it grows.
bool FileBytes::reserve(size_t capacity) {
  if (capacity <= capacity_) return true;
  void* p = data_ == nullptr
                ? mmap(nullptr, capacity, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0)
                : mremap(data_, capacity_, capacity, MREMAP_MAYMOVE);
  if (p == MAP_FAILED) return false;
  data_ = static_cast<char*>(p);
  capacity_ = capacity;
  return true;
}

int FileBytes::read() {
  if (fd_ < 0) return EBADF;
  return regular_ ? read_regular() : read_stream();
}

int FileBytes::read_regular() {
  if (expected_ == 0) return read_stream();  // /proc files say 0 and hold more
  if (!reserve(expected_)) return ENOMEM;
  // Each piece read by one thread; a piece that ends early means the file
  // is shorter now than when it was opened.
  std::atomic<int> failure{0};
  threads::parallel_ranges(expected_, READ_PIECE, [&](size_t begin, size_t end) {
    while (begin < end && failure == 0) {
      ssize_t n = pread(fd_, data_ + begin, end - begin, static_cast<off_t>(begin));
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) failure = n < 0 ? errno : FILE_CHANGED;
      else begin += static_cast<size_t>(n);
    }
  });
  if (failure != 0) return failure;
  size_ = expected_;
  // Longer now, or written to since it was opened: what was read may mix
  // the old and the new.
  char more;
  ssize_t extra = pread(fd_, &more, 1, static_cast<off_t>(expected_));
  struct stat st;
  if (extra != 0 || fstat(fd_, &st) != 0 || static_cast<size_t>(st.st_size) != expected_ ||
      mtime_ns(st) != mtime_ns_)
    return FILE_CHANGED;
  return 0;
}

int FileBytes::read_stream() {
  for (;;) {
    if (size_ == capacity_ && !reserve(std::max(STREAM_STEP, std::min(capacity_ * 2, limit_ + 1))))
      return ENOMEM;
    ssize_t n = ::read(fd_, data_ + size_, capacity_ - size_);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return errno;
    if (n == 0) return 0;
    size_ += static_cast<size_t>(n);
    if (size_ > limit_) return FILE_TOO_LARGE;
    // A NUL makes it no text: the reader refuses it there, and an endless
    // device such as /dev/zero is not read to the limit first.
    if (find_nul(bytes(), size_ - static_cast<size_t>(n)) != std::string_view::npos) return 0;
  }
}

int write_whole_file(const std::string& path, std::string_view bytes, const std::string& protect) {
  if (!protect.empty() && output::same_file(protect, path)) return EEXIST;
  return output::write_whole(path, bytes);
}

}  // namespace kin::gedcom

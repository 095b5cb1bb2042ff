// Opening the report the user names.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "platform/posix/posix_layer.h"

namespace kin::posix {

namespace {

class FdSource : public ByteSource {
 public:
  int fd = -1;
  long read(uint8_t* buf, size_t n) override {
    for (;;) {
      ssize_t r = ::read(fd, buf, n);
      if (r >= 0) return static_cast<long>(r);
      if (errno != EINTR) return errno > 0 ? -errno : -EIO;
    }
  }
  bool rewind() override { return ::lseek(fd, 0, SEEK_SET) == 0; }
};

// Reports stay open until the program ends.
FdSource g_sources[PosixFiles::kMaxOpen];
int g_open_count = 0;

}  // namespace

bool is_open_report(const struct stat& st) {
  for (int i = 0; i < g_open_count; ++i) {
    struct stat r;
    if (::fstat(g_sources[i].fd, &r) == 0 && r.st_dev == st.st_dev && r.st_ino == st.st_ino) return true;
  }
  return false;
}

OpenResult open_for_reading(const char* name, bool room, int* fd_out) {
  struct stat st;
  if (::stat(name, &st) != 0) {
    return errno == ENOENT || errno == ENOTDIR ? OpenResult::kNotFound : OpenResult::kCannotOpen;
  }
  if (S_ISDIR(st.st_mode) || !room) return OpenResult::kCannotOpen;
  // A FIFO or device is read like a file; opening a FIFO waits for its writer.
  int fd;
  do {
    fd = ::open(name, O_RDONLY | O_CLOEXEC);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) return OpenResult::kCannotOpen;
  // The name may have become a directory since the stat.
  if (::fstat(fd, &st) != 0 || S_ISDIR(st.st_mode)) {
    ::close(fd);
    return OpenResult::kCannotOpen;
  }
  *fd_out = fd;
  return OpenResult::kOpened;
}

OpenResult PosixFiles::open_report(const char* name, ByteSource** out) {
  int fd = -1;
  const OpenResult result = open_for_reading(name, g_open_count < kMaxOpen, &fd);
  if (result != OpenResult::kOpened) return result;
  FdSource& source = g_sources[g_open_count++];
  source.fd = fd;
  *out = &source;
  return OpenResult::kOpened;
}

}  // namespace kin::posix

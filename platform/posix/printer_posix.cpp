// The printer: a device or a plain file named by KINPRINT_PRINTER, else
// kinprint.prn in the current directory.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

#include "platform/posix/posix_layer.h"

namespace kin::posix {

int PosixPrinter::open(const char** name) {
  const char* env = std::getenv("KINPRINT_PRINTER");
  const char* path = env != nullptr && env[0] != '\0' ? env : kDefaultName;
  *name = path;
  // Opened without truncating, so that the report is still whole when the
  // printer turns out to be the report itself (under any name or link).
  int fd;
  do {
    fd = ::open(path, O_WRONLY | O_CREAT | O_CLOEXEC, 0666);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) return errno;
  struct stat st;
  if (::fstat(fd, &st) != 0) {
    int err = errno;
    ::close(fd);
    return err;
  }
  if (is_open_report(st)) {
    ::close(fd);
    return kIsTheReport;
  }
  if (S_ISREG(st.st_mode) && ::ftruncate(fd, 0) != 0) {
    int err = errno;
    ::close(fd);
    return err;
  }
  fd_ = fd;
  return 0;
}

int PosixPrinter::write(const uint8_t* data, size_t n) {
  if (fd_ < 0) return EBADF;
  while (n > 0) {
    ssize_t w = ::write(fd_, data, n);
    if (w < 0) {
      if (errno == EINTR) continue;
      return errno;
    }
    // A device that takes nothing and reports no error would loop forever.
    if (w == 0) return EIO;
    data += w;
    n -= static_cast<size_t>(w);
  }
  return 0;
}

int PosixPrinter::close() {
  if (fd_ < 0) return EBADF;
  int rc = ::close(fd_);
  fd_ = -1;
  return rc == 0 ? 0 : errno;
}

}  // namespace kin::posix

// The printer: a device or a plain file named by KINPRINT_PRINTER, else
// kinprint.prn in the current directory.
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

#include "platform/posix/posix_layer.h"

namespace kin::posix {

int PosixPrinter::open(const char** name) {
  const char* env = std::getenv("KINPRINT_PRINTER");
  const char* path = env != nullptr && env[0] != '\0' ? env : kDefaultName;
  *name = path;
  int fd;
  do {
    fd = ::open(path, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) return errno;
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

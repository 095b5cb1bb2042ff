// The printer: a device or a plain file named by KINPRINT_PRINTER, else
// kinprint.prn in the current directory.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <time.h>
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
  // Written without blocking, so that waiting for a slow printer is a
  // poll that a signal can end at a known byte (see write()).
  int flags = ::fcntl(fd, F_GETFL);
  if (flags >= 0) ::fcntl(fd, F_SETFL, flags | O_NONBLOCK);
  fd_ = fd;
  return 0;
}

int PosixPrinter::write(const uint8_t* data, size_t n) {
  if (fd_ < 0) return EBADF;
  sigset_t hold, old;
  end_signals(&hold);
  sigprocmask(SIG_BLOCK, &hold, &old);
  size_t done = 0;
  int err = 0;
  while (done < n) {
    ssize_t w = ::write(fd_, data + done, n - done);
    if (w > 0) {
      done += static_cast<size_t>(w);
      taken_ = static_cast<sig_atomic_t>(done);
      continue;
    }
    if (w < 0 && errno == EINTR) continue;
    if (w < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
      // The one place an ending signal comes in while printing goes on.
      pollfd p{fd_, POLLOUT, 0};
      ppoll(&p, 1, nullptr, &old);
      continue;
    }
    // A device that takes nothing and reports no error would loop forever.
    err = w < 0 ? errno : EIO;
    break;
  }
  // Back to 0 before the signals come again: the buffer the stream sent
  // begins and ends with a whole command, and 0 stands for either end.
  taken_ = 0;
  sigprocmask(SIG_SETMASK, &old, nullptr);
  return err;
}

namespace {

timespec g_signal_start;
volatile sig_atomic_t g_have_start = 0;

long ms_since(const timespec& t) {
  timespec now;
  clock_gettime(CLOCK_MONOTONIC, &now);
  return (now.tv_sec - t.tv_sec) * 1000 + (now.tv_nsec - t.tv_nsec) / 1000000;
}

}  // namespace

size_t PosixPrinter::write_at_signal(const uint8_t* data, size_t n, int until_ms) {
  if (fd_ < 0) return 0;
  if (!g_have_start) {
    clock_gettime(CLOCK_MONOTONIC, &g_signal_start);
    g_have_start = 1;
  }
  size_t done = 0;
  while (done < n) {
    ssize_t w = ::write(fd_, data + done, n - done);
    if (w > 0) {
      done += static_cast<size_t>(w);
      continue;
    }
    if (w < 0 && errno == EINTR) continue;
    if (w < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
      long left = until_ms - ms_since(g_signal_start);
      if (left <= 0) break;
      pollfd p{fd_, POLLOUT, 0};
      ::poll(&p, 1, static_cast<int>(left));
      continue;
    }
    break;
  }
  return done;
}

int PosixPrinter::close() {
  if (fd_ < 0) return EBADF;
  int rc = ::close(fd_);
  fd_ = -1;
  return rc == 0 ? 0 : errno;
}

}  // namespace kin::posix

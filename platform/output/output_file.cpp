#include "platform/output/output_file.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>

namespace kin::output {

namespace {

constexpr size_t BUFFER_BYTES = size_t{64} << 10;

// The file this run created and has not yet completed, for the signal
// handler: it can only read plain memory, so the path is copied here.
char pending_path[PATH_MAX + 64];
std::atomic<bool> pending{false};
static_assert(std::atomic<bool>::is_always_lock_free);

void set_pending(const std::string& path) {
  if (path.size() >= sizeof pending_path) return;
  pending.store(false);
  std::memcpy(pending_path, path.c_str(), path.size() + 1);
  pending.store(true);
}

void clear_pending() { pending.store(false); }

extern "C" void remove_pending_and_end(int sig) {
  if (pending.load()) unlink(pending_path);
  signal(sig, SIG_DFL);
  raise(sig);
}

std::string folder_of(const std::string& path) {
  const size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

std::string base_of(const std::string& path) {
  const size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

mode_t current_umask() {
  const mode_t m = umask(0);
  umask(m);
  return m;
}

bool identity(const std::string& path, int fd_for_dash, struct stat* st) {
  return path == "-" ? fstat(fd_for_dash, st) == 0 : stat(path.c_str(), st) == 0;
}

}  // namespace

OutputFile::~OutputFile() {
  if (stream_ != nullptr || !temporary_.empty() || !created_.empty()) discard();
}

bool OutputFile::open(const std::string& path) {
  path_ = path;
  errno_ = 0;
  if (path == "-") {
    std::fflush(stdout);  // whatever the program printed there comes first
    fd_ = STDOUT_FILENO;
    own_fd_ = false;
  } else {
    struct stat st{};
    const bool exists = lstat(path.c_str(), &st) == 0;
    if (!exists && errno != ENOENT) {
      errno_ = errno;
      return false;
    }
    if (exists && S_ISDIR(st.st_mode)) {
      errno_ = EISDIR;
      return false;
    }
    if (!exists || S_ISREG(st.st_mode)) {
      // A file of its own beside the final one, renamed over it when complete.
      std::string base = base_of(path);
      if (base.size() > 200) base.resize(200);
      std::string name = folder_of(path) + "/." + base + ".XXXXXX";
      const int fd = mkostemp(name.data(), O_CLOEXEC);
      if (fd >= 0) {
        temporary_ = name;
        set_pending(temporary_);
        // The mode a new file would get, or the mode (and owner) of the file replaced.
        if (exists) {
          const bool owned = fchown(fd, st.st_uid, st.st_gid) == 0;
          fchmod(fd, st.st_mode & (owned ? 07777 : 0777));
        } else {
          fchmod(fd, 0666 & ~current_umask());
        }
        fd_ = fd;
        own_fd_ = true;
      } else if (!exists || (errno != EACCES && errno != EPERM)) {
        errno_ = errno;
        return false;
      }
      // else: a file that may be written in a folder that may not: written in place.
    }
    if (fd_ < 0) {
      // A device, a FIFO, a socket or what a symbolic link points to: written
      // where it is, never replaced or removed; only a file the link led
      // nowhere to, created now, is this run's own.
      struct stat target{};
      const bool target_exists = stat(path.c_str(), &target) == 0;
      const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
      if (fd < 0) {
        errno_ = errno;
        return false;
      }
      if (!target_exists) {
        char real[PATH_MAX];
        if (realpath(path.c_str(), real) != nullptr) {
          created_ = real;
          set_pending(created_);
        }
      }
      fd_ = fd;
      own_fd_ = true;
    }
  }
  static const cookie_io_functions_t IO = {nullptr, &OutputFile::write_cookie, nullptr,
                                           &OutputFile::close_cookie};
  stream_ = fopencookie(this, "w", IO);
  if (stream_ == nullptr) {
    errno_ = errno != 0 ? errno : ENOMEM;
    if (own_fd_) ::close(fd_);
    fd_ = -1;
    discard();
    return false;
  }
  std::setvbuf(stream_, nullptr, _IOFBF, BUFFER_BYTES);
  return true;
}

ssize_t OutputFile::write_cookie(void* cookie, const char* data, size_t n) {
  auto* self = static_cast<OutputFile*>(cookie);
  if (self->errno_ != 0) {
    errno = self->errno_;
    return -1;
  }
  size_t done = 0;
  while (done < n) {
    const ssize_t w = ::write(self->fd_, data + done, n - done);
    if (w < 0) {
      if (errno == EINTR) continue;
      self->errno_ = errno;
      return -1;
    }
    if (w == 0) {
      self->errno_ = EIO;
      errno = EIO;
      return -1;
    }
    done += static_cast<size_t>(w);
  }
  return static_cast<ssize_t>(n);
}

int OutputFile::close_cookie(void* cookie) {
  auto* self = static_cast<OutputFile*>(cookie);
  int result = 0;
  if (self->own_fd_ && self->fd_ >= 0 && ::close(self->fd_) != 0) {
    // A file system may report a failed write only now (NFS, quotas).
    if (self->errno_ == 0 && errno != EINTR) self->errno_ = errno;
    result = -1;
  }
  self->fd_ = -1;
  return result;
}

bool OutputFile::close_stream() {
  if (stream_ == nullptr) return errno_ == 0;
  const bool flushed = std::fflush(stream_) == 0 && std::ferror(stream_) == 0;
  const int flush_errno = errno;
  const bool closed = std::fclose(stream_) == 0;
  stream_ = nullptr;
  if (errno_ == 0 && (!flushed || !closed)) errno_ = flush_errno != 0 ? flush_errno : EIO;
  return errno_ == 0;
}

bool OutputFile::commit() {
  if (!close_stream()) {
    discard();
    return false;
  }
  if (!temporary_.empty()) {
    if (std::rename(temporary_.c_str(), path_.c_str()) != 0) {
      errno_ = errno;
      discard();
      return false;
    }
    temporary_.clear();
  }
  created_.clear();
  clear_pending();
  return true;
}

void OutputFile::discard() {
  if (stream_ != nullptr) {
    const int kept = errno_;
    close_stream();
    errno_ = kept;
  }
  if (!temporary_.empty()) unlink(temporary_.c_str());
  if (!created_.empty()) unlink(created_.c_str());
  temporary_.clear();
  created_.clear();
  clear_pending();
}

std::string OutputFile::error() const {
  if (errno_ == 0) return "";
  return "cannot write " + name() + ": " + std::strerror(errno_);
}

std::string OutputFile::name() const { return path_ == "-" ? "standard output" : path_; }

bool same_file(const std::string& stream, const std::string& output) {
  if (stream != "-" && stream == output) return true;
  struct stat a{};
  struct stat b{};
  if (!identity(stream, STDIN_FILENO, &a) || !identity(output, STDOUT_FILENO, &b)) return false;
  return S_ISREG(a.st_mode) && S_ISREG(b.st_mode) && a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

void guard_output_signals() {
  signal(SIGXFSZ, SIG_IGN);
  for (const int sig : {SIGHUP, SIGINT, SIGTERM}) {
    struct sigaction old{};
    if (sigaction(sig, nullptr, &old) != 0 || old.sa_handler != SIG_DFL) continue;  // ignored stays ignored
    struct sigaction sa{};
    sa.sa_handler = remove_pending_and_end;
    sigemptyset(&sa.sa_mask);
    sigaction(sig, &sa, nullptr);
  }
}

int write_whole(const std::string& path, std::string_view bytes) {
  OutputFile out;
  if (!out.open(path)) return out.errno_value();
  if (!bytes.empty()) std::fwrite(bytes.data(), 1, bytes.size(), out.stream());
  if (!out.commit()) return out.errno_value() != 0 ? out.errno_value() : EIO;
  return 0;
}

}  // namespace kin::output

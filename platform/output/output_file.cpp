#include "platform/output/output_file.h"

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>

#include "platform/output/paths.h"
#include "platform/output/pending.h"

namespace kin::output {

namespace {

constexpr size_t BUFFER_BYTES = size_t{64} << 10;

bool identity(const std::string& path, int fd_for_dash, struct stat* st) {
  return path == "-" ? fstat(fd_for_dash, st) == 0 : stat(path.c_str(), st) == 0;
}

// As the shell's `>` would find it: 0, or why the file may not be written.
// Root may write any file, but a file that nobody may write (mode 444) is
// refused to root too: it is the owner's plain wish to keep it.
int may_write(const std::string& path, const struct stat& st) {
  if ((st.st_mode & 0222) == 0) return EACCES;
  return faccessat(AT_FDCWD, path.c_str(), W_OK, AT_EACCESS) == 0 ? 0 : errno;
}

// An unnamed file in the temporary folder, for output that outgrows memory.
int unnamed_file() {
  const char* tmp = std::getenv("TMPDIR");
  for (const char* folder : {tmp, "/tmp"}) {
    if (folder == nullptr || *folder == '\0') continue;
    const int fd = ::open(folder, O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
    if (fd >= 0) return fd;
  }
  return -1;
}

// Writes N bytes at OFFSET of FD, whole. 0, or the errno value.
int write_at(int fd, const char* data, size_t n, off_t offset) {
  size_t done = 0;
  while (done < n) {
    const ssize_t w = pwrite(fd, data + done, n - done, offset + static_cast<off_t>(done));
    if (w < 0 && errno == EINTR) continue;
    if (w <= 0) return w < 0 ? errno : EIO;
    done += static_cast<size_t>(w);
  }
  return 0;
}

}  // namespace

OutputFile::~OutputFile() {
  if (stream_ != nullptr || !temporary_.empty() || held_fd_ >= 0) discard();
}

bool OutputFile::open(const std::string& path) {
  path_ = path;
  errno_ = 0;
  reason_.clear();
  if (path == "-") {
    std::fflush(stdout);  // whatever the program printed there comes first
    fd_ = STDOUT_FILENO;
    own_fd_ = false;
  } else if (!open_file(path)) {
    return false;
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

// A symbolic link is followed to what it points to, and that is written as
// if named itself: a regular file (new or replaced) through a temporary file
// beside it, renamed over it when complete; a device, a FIFO or a socket in
// place; a file in a folder that takes no new file held until complete.
bool OutputFile::open_file(const std::string& path) {
  if (const int e = follow_links(path, &target_); e != 0) return fail(e);
  struct stat st{};
  const bool exists = lstat(target_.c_str(), &st) == 0;
  if (!exists && errno != ENOENT) return fail(errno);
  if (exists && S_ISDIR(st.st_mode)) return fail(EISDIR);
  if (exists && !S_ISREG(st.st_mode)) {
    const int fd = ::open(target_.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC);
    if (fd < 0) return fail(errno);
    fd_ = fd;
    own_fd_ = true;
    return true;
  }
  if (exists) {
    if (const int e = may_write(target_, st); e != 0) return fail(e);
  }
  if (open_temporary(exists ? &st : nullptr)) return true;
  if (!exists || (errno != EACCES && errno != EPERM && errno != EROFS)) return fail(errno);
  // A file that may be written in a folder that may not: the output is held
  // (in memory, then in an unnamed temporary file) and written over the
  // file only once it is complete.
  held_fd_ = -1;
  held_.clear();
  holding_ = true;
  return true;
}

bool OutputFile::open_temporary(const struct stat* replaced) {
  std::string name;
  const int fd = make_pending(target_, false, &name, &pending_);
  if (fd < 0) return false;
  temporary_ = name;
  // The mode a new file would get, or the mode (and owner) of the file replaced.
  if (replaced != nullptr) {
    const bool owned = fchown(fd, replaced->st_uid, replaced->st_gid) == 0;
    fchmod(fd, replaced->st_mode & (owned ? 07777 : 0777));
  } else {
    fchmod(fd, masked(0666));
  }
  fd_ = fd;
  own_fd_ = true;
  return true;
}

bool OutputFile::fail(int e) {
  errno_ = e;
  return false;
}

ssize_t OutputFile::write_cookie(void* cookie, const char* data, size_t n) {
  auto* self = static_cast<OutputFile*>(cookie);
  if (self->errno_ == 0) self->errno_ = self->holding_ ? self->hold(data, n) : self->write_out(data, n);
  if (self->errno_ != 0) {
    errno = self->errno_;
    return -1;
  }
  return static_cast<ssize_t>(n);
}

int OutputFile::write_out(const char* data, size_t n) {
  size_t done = 0;
  while (done < n) {
    const ssize_t w = ::write(fd_, data + done, n - done);
    if (w < 0 && errno == EINTR) continue;
    if (w <= 0) return w < 0 ? errno : EIO;
    done += static_cast<size_t>(w);
  }
  return 0;
}

int OutputFile::hold(const char* data, size_t n) {
  if (held_fd_ < 0 && held_.size() + n <= HELD_IN_MEMORY) {
    held_.append(data, n);
    return 0;
  }
  if (held_fd_ < 0) {
    held_fd_ = unnamed_file();
    if (held_fd_ < 0) {
      reason_ = "its folder takes no temporary file, and the output is larger than " +
                std::to_string(HELD_IN_MEMORY >> 20) + " MiB";
      return EACCES;
    }
    if (const int e = write_at(held_fd_, held_.data(), held_.size(), 0); e != 0) return e;
    held_bytes_ = held_.size();
    std::string().swap(held_);
  }
  const int e = write_at(held_fd_, data, n, static_cast<off_t>(held_bytes_));
  if (e == 0) held_bytes_ += n;
  return e;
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

// The held output written over the file it replaces. The file-size limit
// and the room on the disk are checked first, so that the old file is
// touched only when the new one can be written whole.
int OutputFile::write_held() {
  const size_t size = held_fd_ >= 0 ? held_bytes_ : held_.size();
  struct rlimit limit{};
  if (getrlimit(RLIMIT_FSIZE, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY && size > limit.rlim_cur)
    return EFBIG;
  const int fd = ::open(target_.c_str(), O_WRONLY | O_CLOEXEC);
  if (fd < 0) return errno;
  const EndingSignalsHeld held;  // a signal waits until the old file is whole again
  int e = 0;
  if (size > 0 && fallocate(fd, FALLOC_FL_KEEP_SIZE, 0, static_cast<off_t>(size)) != 0 &&
      (errno == ENOSPC || errno == EDQUOT || errno == EFBIG))
    e = errno;
  if (e == 0 && held_fd_ < 0) e = write_at(fd, held_.data(), held_.size(), 0);
  for (off_t at = 0; e == 0 && held_fd_ >= 0 && static_cast<size_t>(at) < size;) {
    char piece[BUFFER_BYTES];
    const ssize_t r = pread(held_fd_, piece, sizeof piece, at);
    if (r < 0 && errno == EINTR) continue;
    if (r <= 0) e = r < 0 ? errno : EIO;
    else e = write_at(fd, piece, static_cast<size_t>(r), at);
    at += r > 0 ? r : 0;
  }
  if (e == 0 && ftruncate(fd, static_cast<off_t>(size)) != 0) e = errno;
  if (::close(fd) != 0 && e == 0 && errno != EINTR) e = errno;
  return e;
}

bool OutputFile::commit() {
  if (!close_stream()) {
    discard();
    return false;
  }
  if (holding_) {
    const int e = write_held();
    if (e != 0) errno_ = e;
    discard();
    return e == 0;
  }
  if (!temporary_.empty()) {
    if (std::rename(temporary_.c_str(), target_.c_str()) != 0) {
      errno_ = errno;
      discard();
      return false;
    }
    temporary_.clear();
  }
  drop_pending(pending_);
  pending_ = -1;
  return true;
}

void OutputFile::discard() {
  if (stream_ != nullptr) {
    const int kept = errno_;
    close_stream();
    errno_ = kept;
  }
  if (!temporary_.empty()) unlink(temporary_.c_str());
  temporary_.clear();
  drop_pending(pending_);
  pending_ = -1;
  if (held_fd_ >= 0) ::close(held_fd_);
  held_fd_ = -1;
  std::string().swap(held_);
  holding_ = false;
}

std::string OutputFile::error() const {
  if (errno_ == 0) return "";
  return "cannot write " + name() + ": " + (reason_.empty() ? std::strerror(errno_) : reason_);
}

std::string OutputFile::name() const { return path_ == "-" ? "standard output" : path_; }

bool same_file(const std::string& stream, const std::string& output) {
  if (stream != "-" && stream == output) return true;
  struct stat a{};
  struct stat b{};
  if (!identity(stream, STDIN_FILENO, &a) || !identity(output, STDOUT_FILENO, &b)) return false;
  return S_ISREG(a.st_mode) && S_ISREG(b.st_mode) && a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

int write_whole(const std::string& path, std::string_view bytes) {
  OutputFile out;
  if (!out.open(path)) return out.errno_value();
  if (!bytes.empty()) std::fwrite(bytes.data(), 1, bytes.size(), out.stream());
  if (!out.commit()) return out.errno_value() != 0 ? out.errno_value() : EIO;
  return 0;
}

}  // namespace kin::output

/*
 * Builds a set of files in a temporary folder and puts that folder at its final path only when the
 * set is complete. open() follows links, checks what already stands there and makes the temporary
 * folder; begin() and end(), or add() for both at once, pass the files one after another through a
 * single OutputFile. commit() checks the set against its index and renames or swaps the folder
 * into place. Failures after open() has made the folder discard the whole set and leave temporary_
 * empty, which is how later calls know that no set is open.
 */
#include "platform/output/output_folder.h"

#include <dirent.h>
#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>

#include "platform/output/paths.h"
#include "platform/output/pending.h"

namespace kin::output {

namespace {

// Ties one run to the next: commit() insists that this file names the others in the set, and
// check_earlier_set() later accepts only files it names.
constexpr const char* INDEX = "index.txt";

// Dots, hyphens and digits do not bound a name, so "1-I1.txt" is not found inside "01-I1.txt".
bool bounds_a_name(char c) {
  return c == '\n' || c == '\r' || c == ' ' || c == '\t' || std::strchr(":,;()[]", c) != nullptr;
}

// True when INDEX names NAME as a word of its own.
bool names(const std::string& index, const std::string& name) {
  // A hit inside a longer word is passed over and the search goes on one character later: for
  // "1.txt" in "11.txt, 1.txt" the hit at 1 follows a digit and fails, the one at 8 follows a
  // space and ends the text, so it counts.
  for (size_t at = index.find(name); at != std::string::npos; at = index.find(name, at + 1)) {
    const size_t after = at + name.size();
    if ((at == 0 || bounds_a_name(index[at - 1])) && (after == index.size() || bounds_a_name(index[after])))
      return true;
  }
  return false;
}

// Gives "" when the file cannot be opened or is a symbolic link; as an index that names nothing,
// so other files in the folder are then refused.
std::string read_small_file(int folder, const char* name) {
  std::string bytes;
  const int fd = openat(folder, name, O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
  if (fd < 0) return bytes;
  char buf[65536];
  for (ssize_t n; (n = read(fd, buf, sizeof buf)) != 0;) {
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) break;
    bytes.append(buf, static_cast<size_t>(n));
  }
  close(fd);
  return bytes;
}

bool is_plain_name(const std::string& name) {
  return !name.empty() && name != "." && name != ".." && name.find('/') == std::string::npos;
}

}  // namespace

OutputFolder::~OutputFolder() { discard(); }

// The errno value comes in as an argument because discard() makes system calls that may change
// errno; discard() leaves error_ alone, so the message survives it.
bool OutputFolder::refuse(const std::string& what, int e) {
  error_ = "cannot write " + what + ": " + std::strerror(e);
  discard();
  return false;
}

bool OutputFolder::open(const std::string& dir, const std::string& keep) {
  discard();
  error_.clear();
  dir_ = dir;
  // "set//" becomes "set" while "/" stays; dir_ keeps the caller's spelling for messages.
  std::string path = dir;
  while (path.size() > 1 && path.back() == '/') path.pop_back();
  if (const int e = follow_links(path, &target_); e != 0) return refuse(dir_, e);
  struct stat st{};
  replacing_ = lstat(target_.c_str(), &st) == 0;
  if (!replacing_ && errno != ENOENT) return refuse(dir_, errno);
  if (replacing_) {
    if (!S_ISDIR(st.st_mode)) return refuse(dir_, ENOTDIR);
    // "." and ".." have no name of their own to be replaced by.
    char real[PATH_MAX];
    if (realpath(target_.c_str(), real) == nullptr) return refuse(dir_, errno);
    target_ = real;
    mode_ = st.st_mode & 07777;
    uid_ = st.st_uid;
    gid_ = st.st_gid;
    if (!check_earlier_set(keep)) return false;
  }
  std::string name;
  if (make_pending(target_, true, &name, &pending_) < 0) return refuse(dir_, errno);
  temporary_ = name;
  return true;
}

// DIR may hold an earlier set and nothing else.
bool OutputFolder::check_earlier_set(const std::string& keep) {
  struct stat kept{};
  // "-" is standard input, which may be one of the folder's files too.
  const bool keeping = keep == "-" ? fstat(STDIN_FILENO, &kept) == 0 && S_ISREG(kept.st_mode)
                                   : !keep.empty() && stat(keep.c_str(), &kept) == 0;
  DIR* d = opendir(target_.c_str());
  if (d == nullptr) return refuse(dir_, errno);
  const std::string index = read_small_file(dirfd(d), INDEX);
  std::string refused, why;
  while (const dirent* e = readdir(d)) {
    const std::string name = e->d_name;
    if (name == "." || name == "..") continue;
    struct stat st{};
    // The entry itself is examined, not what a link leads to, so a link or a subfolder is refused
    // even when the index names it.
    const bool plain = fstatat(dirfd(d), e->d_name, &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(st.st_mode);
    // Tested before the index, so the input is protected even if an earlier set lists it; device
    // and inode also catch it under another hard link.
    if (plain && keeping && st.st_dev == kept.st_dev && st.st_ino == kept.st_ino) {
      refused = name;
      why = "the file being read";
      break;
    }
    if (plain && (name == INDEX || names(index, name))) {
      if (name != INDEX) earlier_.push_back(name);
      continue;
    }
    refused = name;
    why = "which no earlier split wrote (give a new or an empty folder)";
    break;
  }
  closedir(d);
  if (refused.empty()) return true;
  error_ = "cannot write " + dir_ + ": it holds " + refused + ", " + why;
  const std::string message = error_;
  discard();
  error_ = message;
  return false;
}

bool OutputFolder::add(const std::string& name, std::string_view bytes) {
  std::FILE* f = begin(name);
  if (f == nullptr) return false;
  // The result needs no check here: the OutputFile remembers a failed write, and end() reports it.
  if (!bytes.empty()) std::fwrite(bytes.data(), 1, bytes.size(), f);
  return end();
}

std::FILE* OutputFolder::begin(const std::string& name) {
  if (temporary_.empty()) {
    if (error_.empty()) error_ = "cannot write " + dir_ + ": the folder is not open";
    return nullptr;
  }
  // A file still open is finished first, so a caller may go from one begin() to the next without
  // end().
  if (!file_name_.empty() && !end()) return nullptr;
  // A repeated name is refused because the second file would be renamed over the first.
  if (!is_plain_name(name) || std::find(names_.begin(), names_.end(), name) != names_.end()) {
    error_ = "cannot write " + dir_ + "/" + name + ": no name for a file of the set, or a second file of that name";
    discard();
    return nullptr;
  }
  if (!file_.open(temporary_ + "/" + name)) {
    refuse(dir_ + "/" + name, file_.errno_value());
    return nullptr;
  }
  file_name_ = name;
  names_.push_back(name);
  return file_.stream();
}

bool OutputFolder::end() {
  if (file_name_.empty()) return temporary_.empty() ? false : true;
  const std::string name = file_name_;
  // Cleared before the commit so that, if it fails, the discard() inside refuse() does not discard
  // the file a second time.
  file_name_.clear();
  if (!file_.commit()) return refuse(dir_ + "/" + name, file_.errno_value() != 0 ? file_.errno_value() : EIO);
  return true;
}

bool OutputFolder::commit() {
  // end() comes first because the last file may be the index, which is under its own name only
  // once committed.
  if (!end() || temporary_.empty()) return false;
  const std::string index = std::find(names_.begin(), names_.end(), INDEX) == names_.end()
                                ? std::string()
                                : read_small_file(AT_FDCWD, (temporary_ + "/" + INDEX).c_str());
  for (const std::string& name : names_) {
    if (name == INDEX || names(index, name)) continue;
    error_ = "cannot write " + dir_ + ": its " + INDEX + " does not name " + name;
    discard();
    return false;
  }
  if (replacing_) {
    // Without the old owner, the set-id and sticky bits are dropped: 02755 becomes 0755.
    if (chown(temporary_.c_str(), uid_, gid_) != 0) mode_ &= 0777;
    chmod(temporary_.c_str(), mode_);
  } else {
    chmod(temporary_.c_str(), masked(0777));
  }
  if (!put_in_place()) return false;
  temporary_.clear();
  drop_pending(pending_);
  pending_ = -1;
  return true;
}

// The new set takes DIR's place in one step where the file system can swap
// two folders; elsewhere the earlier set is moved aside first, and moved
// back if the new one cannot take its place.
bool OutputFolder::put_in_place() {
  if (!replacing_) {
    if (rename(temporary_.c_str(), target_.c_str()) != 0) return refuse(dir_, errno);
    return true;
  }
  if (renameat2(AT_FDCWD, temporary_.c_str(), AT_FDCWD, target_.c_str(), RENAME_EXCHANGE) == 0) {
    remove_earlier_set(temporary_);  // the temporary folder now holds the earlier set
    return true;
  }
  // Only these errors are taken to mean that swapping is unsupported; others end the attempt with
  // the old folder in place.
  if (errno != EINVAL && errno != ENOSYS && errno != ENOTSUP) return refuse(dir_, errno);
  const EndingSignalsHeld held;  // DIR is never left moved aside
  std::string aside = hidden_beside(target_);
  // The empty folder made here reserves a unique name, and rename() may replace an empty folder
  // with another.
  if (mkdtemp(aside.data()) == nullptr) return refuse(dir_, errno);
  if (rename(target_.c_str(), aside.c_str()) != 0) {
    const int e = errno;
    rmdir(aside.c_str());
    return refuse(dir_, e);
  }
  if (rename(temporary_.c_str(), target_.c_str()) != 0) {
    const int e = errno;
    rename(aside.c_str(), target_.c_str());
    return refuse(dir_, e);
  }
  remove_earlier_set(aside);
  return true;
}

// Only the files the earlier set held: what another program put there
// meanwhile stays, in the hidden folder.
void OutputFolder::remove_earlier_set(const std::string& folder) {
  for (const std::string& name : earlier_) unlink((folder + "/" + name).c_str());
  unlink((folder + "/" + INDEX).c_str());
  // rmdir() removes only an empty folder, which is what spares files not listed in earlier_.
  rmdir(folder.c_str());
}

void OutputFolder::discard() {
  // The open file goes first, while its folder still exists, so its own temporary file and pending
  // slot are released before the folder is emptied.
  if (!file_name_.empty()) file_.discard();
  file_name_.clear();
  if (!temporary_.empty()) {
    const int fd = ::open(temporary_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
      empty_folder(fd);
      close(fd);
    }
    rmdir(temporary_.c_str());
    drop_pending(pending_);
    pending_ = -1;
  }
  temporary_.clear();
  earlier_.clear();
  names_.clear();
}

}  // namespace kin::output

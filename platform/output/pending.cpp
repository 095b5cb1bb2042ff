#include "platform/output/pending.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <climits>
#include <cstring>

#include "platform/output/output_file.h"
#include "platform/output/paths.h"

namespace kin::output {

namespace {

constexpr int SLOTS = 8;

struct Pending {
  char path[PATH_MAX + 64];
  bool folder;
  std::atomic<bool> taken{false};  // claimed by a writer
  std::atomic<bool> set{false};    // the path is whole: the handler may use it
};
static_assert(std::atomic<bool>::is_always_lock_free);

Pending g_pending[SLOTS];

void remove_folder(const char* path) {
  const int fd = ::open(path, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  empty_folder(fd);
  close(fd);
  rmdir(path);
}

extern "C" void remove_pending_and_end(int sig) {
  const int kept = errno;
  // Files first: a file begun may lie inside a folder of the table.
  for (const Pending& p : g_pending)
    if (p.set.load() && !p.folder) unlink(p.path);
  for (const Pending& p : g_pending)
    if (p.set.load() && p.folder) remove_folder(p.path);
  errno = kept;
  signal(sig, SIG_DFL);
  raise(sig);
}

// The signals whose default action ends the process, as the printing
// programs catch them all, and SIGPIPE: a standard output or error whose
// reader has gone still ends the run by it, as a pipe's writer is ended, but
// no longer leaves the temporary file. SIGXFSZ is not among them: it is
// ignored, so a write beyond `ulimit -f` fails and is reported.
constexpr int ENDING_SIGNALS[] = {SIGHUP,  SIGINT,  SIGQUIT, SIGTERM, SIGUSR1, SIGUSR2, SIGALRM,
                                  SIGVTALRM, SIGPROF, SIGXCPU, SIGPOLL, SIGPIPE};

// The signals of a crash (a library that reads through a pointer it never
// got when memory runs out, an abort): never held back, as a fault cannot
// wait, but the temporary file goes all the same, and the process then
// dies by the signal where it faulted. A handler already there (a
// sanitizer's) is left in place.
constexpr int FAULT_SIGNALS[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT};

void catch_signal(int sig) {
  struct sigaction old{};
  if (sigaction(sig, nullptr, &old) != 0 || old.sa_handler != SIG_DFL) return;  // ignored stays ignored
  struct sigaction sa{};
  sa.sa_handler = remove_pending_and_end;
  sigemptyset(&sa.sa_mask);
  for (const int other : ENDING_SIGNALS) sigaddset(&sa.sa_mask, other);
  sigaction(sig, &sa, nullptr);
}

}  // namespace

int add_pending(const std::string& path, bool folder) {
  if (path.size() >= sizeof g_pending[0].path) return -1;
  for (int i = 0; i < SLOTS; ++i) {
    Pending& p = g_pending[i];
    bool free = false;
    if (!p.taken.compare_exchange_strong(free, true)) continue;
    std::memcpy(p.path, path.c_str(), path.size() + 1);
    p.folder = folder;
    p.set.store(true);
    return i;
  }
  return -1;
}

void drop_pending(int slot) {
  if (slot < 0 || slot >= SLOTS) return;
  g_pending[slot].set.store(false);
  g_pending[slot].taken.store(false);
}

int make_pending(const std::string& path, bool folder, std::string* name, int* slot) {
  static constexpr char LETTERS[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
  std::string base = base_of(path);
  if (base.size() > 200) base.resize(200);
  for (int attempt = 0; attempt < 100; ++attempt) {
    unsigned char random[12];
    if (getrandom(random, sizeof random, 0) != static_cast<ssize_t>(sizeof random)) return -1;
    *name = folder_of(path) + "/." + base + ".";
    for (const unsigned char r : random) *name += LETTERS[r % (sizeof LETTERS - 1)];
    *slot = add_pending(*name, folder);
    const int fd = folder ? mkdir(name->c_str(), 0700) : ::open(name->c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd >= 0) return fd;
    const int e = errno;
    drop_pending(*slot);
    *slot = -1;
    errno = e;
    if (e != EEXIST) return -1;
  }
  errno = EEXIST;
  return -1;
}

EndingSignalsHeld::EndingSignalsHeld() {
  sigset_t held;
  sigemptyset(&held);
  for (const int sig : ENDING_SIGNALS) sigaddset(&held, sig);
  pthread_sigmask(SIG_BLOCK, &held, &old_);
}

EndingSignalsHeld::~EndingSignalsHeld() { pthread_sigmask(SIG_SETMASK, &old_, nullptr); }

bool empty_folder(int fd) {
  alignas(8) char buf[4096];
  bool all = true;
  for (;;) {
    // getdents64 rather than readdir: no heap, no lock.
    const long n = syscall(SYS_getdents64, fd, buf, sizeof buf);
    if (n <= 0) break;
    bool removed = false;
    for (long at = 0; at < n;) {
      const auto* e = reinterpret_cast<const struct dirent64*>(buf + at);
      at += e->d_reclen;
      if (std::strcmp(e->d_name, ".") == 0 || std::strcmp(e->d_name, "..") == 0) continue;
      if (unlinkat(fd, e->d_name, 0) == 0) removed = true;
      else all = false;
    }
    // Removing entries may move the rest: read the folder again from its start.
    if (removed) lseek(fd, 0, SEEK_SET);
    else break;
  }
  return all;
}

void guard_output_signals() {
  signal(SIGXFSZ, SIG_IGN);
  for (const int sig : ENDING_SIGNALS) catch_signal(sig);
  for (const int sig : FAULT_SIGNALS) catch_signal(sig);
}

}  // namespace kin::output

#include "testing/pty_run.h"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <stdexcept>

namespace kin::e2e {

namespace {

using Clock = std::chrono::steady_clock;

// Writes all of `bytes` to fd; false when an error stopped it first.
bool write_all(int fd, const std::string& bytes) {
  size_t done = 0;
  while (done < bytes.size()) {
    ssize_t w = write(fd, bytes.data() + done, bytes.size() - done);
    if (w < 0 && errno == EINTR) continue;
    if (w <= 0) return false;
    done += static_cast<size_t>(w);
  }
  return true;
}

void set_cloexec(int fd) { fcntl(fd, F_SETFD, FD_CLOEXEC); }

int ms_left(Clock::time_point deadline) {
  auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
  return left > 0 ? static_cast<int>(left) : 0;
}

}  // namespace

bool same_mode(const termios& a, const termios& b) {
  return a.c_iflag == b.c_iflag && a.c_oflag == b.c_oflag && a.c_cflag == b.c_cflag &&
         a.c_lflag == b.c_lflag && std::equal(a.c_cc, a.c_cc + NCCS, b.c_cc);
}

PtyRun::PtyRun(const std::string& program, const std::string& dir, std::initializer_list<int> ignored) {
  if (openpty(&master_, &slave_, nullptr, nullptr, nullptr) != 0) throw std::runtime_error("openpty");
  set_cloexec(master_);
  set_cloexec(slave_);
  const std::string fifo = dir + "/printer.fifo";
  if (mkfifo(fifo.c_str(), 0600) != 0) throw std::runtime_error("mkfifo");
  // Opened before the program starts, so that the program's open does not
  // wait for a reader.
  fifo_ = open(fifo.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fifo_ < 0) throw std::runtime_error("open fifo");
  pid_ = fork();
  if (pid_ < 0) throw std::runtime_error("fork");
  if (pid_ == 0) {
    // A process group of its own in this session, as a shell's job would
    // be: a stop signal then really stops it (the kernel discards stop
    // signals of an orphaned group, such as a new session's). The terminal
    // is its standard input and output without being its controlling
    // terminal, which is all the program needs.
    setpgid(0, 0);
    dup2(slave_, 0);
    dup2(slave_, 1);
    dup2(slave_, 2);
    if (chdir(dir.c_str()) != 0) _exit(127);
    setenv("KINPRINT_PRINTER", fifo.c_str(), 1);
    sigset_t none;
    sigemptyset(&none);
    sigprocmask(SIG_SETMASK, &none, nullptr);
    for (int sig : {SIGPIPE, SIGXFSZ, SIGHUP, SIGINT, SIGQUIT, SIGTERM, SIGUSR1, SIGUSR2, SIGALRM,
                    SIGVTALRM, SIGPROF, SIGXCPU, SIGPOLL, SIGTSTP, SIGTTIN, SIGTTOU, SIGCONT})
      signal(sig, SIG_DFL);
    for (int sig : ignored) signal(sig, SIG_IGN);
    execl(program.c_str(), program.c_str(), static_cast<char*>(nullptr));
    _exit(127);
  }
  running_ = true;
}

PtyRun::~PtyRun() {
  if (running_) {
    kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
  }
  close(master_);
  close(slave_);
  if (fifo_ >= 0) close(fifo_);
}

void PtyRun::type(const std::string& keys) { write_all(master_, keys); }

size_t PtyRun::typed_waiting() const {
  int n = 0;
  if (ioctl(slave_, FIONREAD, &n) != 0) return 0;
  return static_cast<size_t>(n);
}

size_t PtyRun::printer_waiting() const {
  int n = 0;
  if (fifo_ < 0 || ioctl(fifo_, FIONREAD, &n) != 0) return 0;
  return static_cast<size_t>(n);
}

void PtyRun::take_printer(size_t n) {
  char buf[4096];
  while (n > 0 && fifo_ >= 0) {
    ssize_t got = read(fifo_, buf, std::min(n, sizeof buf));
    if (got <= 0) return;
    printer_.append(buf, static_cast<size_t>(got));
    n -= static_cast<size_t>(got);
  }
}

void PtyRun::close_printer() {
  draining_ = false;
  if (fifo_ >= 0) close(fifo_);
  fifo_ = -1;
}

void PtyRun::read_printer() {
  char buf[65536];
  for (;;) {
    ssize_t n = read(fifo_, buf, sizeof buf);
    if (n <= 0) return;  // nothing now, or no writer (yet or any more)
    printer_.append(buf, static_cast<size_t>(n));
  }
}

// What a program wrote last crosses the terminal a moment after it is
// written, and may come after the program has ended (on a loaded machine it
// does). A mark written on the terminal behind it comes out after it: once
// the mark is read, so is everything the program wrote.
void PtyRun::take_last_output() {
  static const std::string mark = "\x1d" "end of the program's output" "\x1d";
  if (!write_all(slave_, mark)) return;
  auto deadline = Clock::now() + std::chrono::seconds(30);
  size_t at = std::string::npos;
  while ((at = console_.find(mark)) == std::string::npos && ms_left(deadline) > 0) {
    pollfd p{master_, POLLIN, 0};
    if (poll(&p, 1, std::min(ms_left(deadline), 20)) <= 0) continue;
    char buf[4096];
    ssize_t n = read(master_, buf, sizeof buf);
    if (n > 0) console_.append(buf, static_cast<size_t>(n));
  }
  if (at != std::string::npos) console_.erase(at, mark.size());
}

// One round: takes what the terminal and (when draining) the printer have,
// and notes whether the program stopped or ended.
void PtyRun::pump(int timeout_ms) {
  pollfd fds[2] = {{master_, POLLIN, 0}, {fifo_, POLLIN, 0}};
  int rc = poll(fds, draining_ ? 2 : 1, std::min(timeout_ms, 20));
  if (rc > 0) {
    if (fds[0].revents & POLLIN) {
      char buf[4096];
      ssize_t n = read(master_, buf, sizeof buf);
      if (n > 0) console_.append(buf, static_cast<size_t>(n));
    }
    if (draining_ && (fds[1].revents & POLLIN)) read_printer();
  }
  if (!running_) return;
  int status = 0;
  pid_t got = waitpid(pid_, &status, WNOHANG | WUNTRACED | WCONTINUED);
  if (got != pid_) return;
  if (WIFSTOPPED(status)) stopped_ = true;
  else if (WIFCONTINUED(status)) stopped_ = false;
  else {
    running_ = false;
    exit_code_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  }
}

bool PtyRun::wait_for_output(const std::string& text, int timeout_ms) {
  auto deadline = Clock::now() + std::chrono::milliseconds(timeout_ms);
  for (;;) {
    if (console().find(text) != std::string::npos) return true;
    if (!running_ || ms_left(deadline) == 0) {
      if (running_) pump(0);
      else take_last_output();
      return console().find(text) != std::string::npos;
    }
    pump(ms_left(deadline));
  }
}

bool PtyRun::wait_stopped(int timeout_ms) {
  auto deadline = Clock::now() + std::chrono::milliseconds(timeout_ms);
  while (running_ && !stopped_ && ms_left(deadline) > 0) pump(ms_left(deadline));
  return stopped_;
}

bool PtyRun::wait_until(const std::function<bool()>& done, int timeout_ms) {
  auto deadline = Clock::now() + std::chrono::milliseconds(timeout_ms);
  for (;;) {
    if (done()) return true;
    if (ms_left(deadline) == 0) return false;
    pump(ms_left(deadline));
  }
}

bool PtyRun::wait_exit(int timeout_ms, bool drain) {
  bool was = draining_;
  draining_ = drain;
  auto deadline = Clock::now() + std::chrono::milliseconds(timeout_ms);
  while (running_ && ms_left(deadline) > 0) pump(ms_left(deadline));
  if (!running_) {
    take_last_output();
    read_printer();
  }
  draining_ = was;
  return !running_;
}

termios PtyRun::mode() const {
  termios t{};
  tcgetattr(slave_, &t);
  return t;
}

void PtyRun::set_mode(const termios& t) { tcsetattr(slave_, TCSANOW, &t); }

bool PtyRun::key_mode() const { return (mode().c_lflag & (ICANON | ECHO)) == 0; }

std::string PtyRun::console() const {
  std::string s;
  for (size_t i = 0; i < console_.size(); ++i) {
    if (console_[i] == '\r' && i + 1 < console_.size() && console_[i + 1] == '\n') continue;
    s += console_[i];
  }
  return s;
}

}  // namespace kin::e2e

// The console on a Linux terminal, pipe or file, and the signal handlers
// that keep the terminal usable on every way out.
#include <poll.h>
#include <signal.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>

#include "platform/posix/posix_layer.h"

namespace kin::posix {

namespace {

// The terminal state lives outside the console object because the signal
// handlers need it. tcsetattr and tcgetattr are async-signal-safe.
volatile sig_atomic_t g_key_mode = 0;
int g_term_fd = -1;
termios g_saved_mode;

void make_key_mode(termios& t) {
  t.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO);
  t.c_cc[VMIN] = 1;
  t.c_cc[VTIME] = 0;
}

void set_mode(int fd, const termios& t) {
  while (tcsetattr(fd, TCSANOW, &t) != 0 && errno == EINTR) {
  }
}

// Waits until fd is readable (or at its end or in error, which the next
// read reports). wait_ms < 0 waits without limit. False on timeout.
bool wait_readable(int fd, int wait_ms) {
  using Clock = std::chrono::steady_clock;
  const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(wait_ms < 0 ? 0 : wait_ms);
  for (;;) {
    int timeout = -1;
    if (wait_ms >= 0) {
      auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
      timeout = left > 0 ? static_cast<int>(left) : 0;
    }
    pollfd p{fd, POLLIN, 0};
    int rc = ::poll(&p, 1, timeout);
    if (rc > 0) return true;
    if (rc == 0) return false;
    if (errno != EINTR) return true;
  }
}

void set_handler(int sig, void (*handler)(int)) {
  struct sigaction sa {};
  sa.sa_handler = handler;
  sigemptyset(&sa.sa_mask);
  sa.sa_flags = SA_RESTART;
  sigaction(sig, &sa, nullptr);
}

void unblock(int sig) {
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, sig);
  sigprocmask(SIG_UNBLOCK, &set, nullptr);
}

// SIGINT, SIGTERM, SIGHUP: give the terminal back, then end by the same
// signal so that the caller sees 128 + signal.
extern "C" void on_end_signal(int sig) {
  if (g_key_mode) tcsetattr(g_term_fd, TCSANOW, &g_saved_mode);
  set_handler(sig, SIG_DFL);
  unblock(sig);
  raise(sig);
}

// SIGTSTP: give the terminal back while stopped; on resumption take key mode
// again from the mode the terminal has then (the shell may have changed it).
extern "C" void on_stop_signal(int) {
  int saved_errno = errno;
  bool was_key_mode = g_key_mode != 0;
  if (was_key_mode) tcsetattr(g_term_fd, TCSANOW, &g_saved_mode);
  set_handler(SIGTSTP, SIG_DFL);
  unblock(SIGTSTP);
  raise(SIGTSTP);
  // Running again after SIGCONT.
  set_handler(SIGTSTP, on_stop_signal);
  termios t;
  if (was_key_mode && g_key_mode && tcgetattr(g_term_fd, &t) == 0) {
    g_saved_mode = t;
    make_key_mode(t);
    tcsetattr(g_term_fd, TCSANOW, &t);
  }
  errno = saved_errno;
}

}  // namespace

void install_signal_handlers() {
  struct sigaction ignore {};
  ignore.sa_handler = SIG_IGN;
  sigemptyset(&ignore.sa_mask);
  sigaction(SIGPIPE, &ignore, nullptr);
  // A signal ignored by whoever started us (nohup, a background job) stays
  // ignored.
  for (int sig : {SIGINT, SIGTERM, SIGHUP, SIGTSTP}) {
    struct sigaction old {};
    if (sigaction(sig, nullptr, &old) == 0 && old.sa_handler == SIG_IGN) continue;
    set_handler(sig, sig == SIGTSTP ? on_stop_signal : on_end_signal);
  }
}

PosixConsole::PosixConsole(int in_fd, int out_fd)
    : in_fd_(in_fd), out_fd_(out_fd), tty_(isatty(in_fd) == 1) {}

void PosixConsole::write(const char* text, size_t n) {
  while (n > 0) {
    ssize_t w = ::write(out_fd_, text, n);
    if (w < 0 && errno == EINTR) continue;
    if (w <= 0) return;  // nowhere left to show it
    text += w;
    n -= static_cast<size_t>(w);
  }
}

bool PosixConsole::fill(int wait_ms) {
  if (ended_) return false;
  if (head_ == tail_) {
    head_ = tail_ = 0;
  } else if (tail_ == kInputSize && head_ > 0) {
    std::memmove(input_, input_ + head_, tail_ - head_);
    tail_ -= head_;
    head_ = 0;
  }
  if (tail_ == kInputSize) return false;
  for (;;) {
    if (!wait_readable(in_fd_, wait_ms)) return false;
    ssize_t r = ::read(in_fd_, input_ + tail_, kInputSize - tail_);
    if (r > 0) {
      tail_ += static_cast<size_t>(r);
      return true;
    }
    if (r < 0 && (errno == EINTR || errno == EAGAIN)) {
      if (wait_ms == 0) return false;
      continue;
    }
    ended_ = true;
    return false;
  }
}

int PosixConsole::peek(size_t k, int wait_ms) {
  while (tail_ - head_ <= k) {
    if (!fill(wait_ms)) return -1;
  }
  return input_[head_ + k];
}

bool PosixConsole::read_line(char* buf, size_t cap, size_t* len, bool* complete) {
  size_t n = 0;
  bool done = false;
  for (;;) {
    int c = peek(0);
    if (c < 0) {
      if (n == 0 && !in_line_) {
        *len = 0;
        *complete = true;
        return false;
      }
      done = true;  // a last line without its line end
      break;
    }
    if (c == '\n') {
      consume(1);
      done = true;
      break;
    }
    if (c == '\r' && peek(1) == '\n') {
      consume(2);
      done = true;
      break;
    }
    if (n == cap) break;
    buf[n++] = static_cast<char>(c);
    consume(1);
  }
  *len = n;
  *complete = done;
  in_line_ = !done;
  return true;
}

void PosixConsole::enter_key_mode() {
  if (!tty_ || g_key_mode) return;
  termios t;
  if (tcgetattr(in_fd_, &t) != 0) return;
  g_saved_mode = t;
  g_term_fd = in_fd_;
  // Marked before the change: a signal in between restores a mode that is
  // still the saved one, which does no harm.
  g_key_mode = 1;
  make_key_mode(t);
  set_mode(in_fd_, t);
}

void PosixConsole::leave_key_mode() {
  if (!g_key_mode) return;
  set_mode(g_term_fd, g_saved_mode);
  g_key_mode = 0;
}

bool PosixConsole::key_waiting() {
  if (pending_key_ >= 0 || head_ < tail_) return true;
  return fill(0);
}

int PosixConsole::read_key() {
  if (pending_key_ >= 0) {
    int key = pending_key_;
    pending_key_ = -1;
    return key;
  }
  int c = peek(0);
  if (c < 0) return -1;
  consume(1);
  if (c != 27 || !tty_) return c;
  return read_escape();
}

// After an ESC on a terminal: a CSI (ESC [ parameters intermediates final)
// or SS3 (ESC O final) sequence arriving at once is one key, delivered as 0
// now and its final byte at the next read. A sequence cut short ends at its
// last byte; a byte that cannot belong to it stays for the next read.
int PosixConsole::read_escape() {
  int intro = peek(0, kEscapeWaitMs);
  if (intro != '[' && intro != 'O') return 27;
  consume(1);
  int last = intro;
  for (;;) {
    int b = peek(0, kEscapeWaitMs);
    bool is_final = b >= 0x40 && b <= 0x7E;
    bool is_middle = intro == '[' && b >= 0x20 && b <= 0x3F;
    if (!is_final && !is_middle) break;
    consume(1);
    last = b;
    if (is_final) break;
  }
  pending_key_ = last;
  return 0;
}

}  // namespace kin::posix

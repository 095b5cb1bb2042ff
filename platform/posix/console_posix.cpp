// The console on a Linux terminal, pipe or file, and the signal handlers
// that keep the terminal usable on every way out.
#include <poll.h>
#include <signal.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>

#include "platform/exit.h"
#include "platform/posix/posix_layer.h"

namespace kin::posix {

namespace {

// The terminal state lives outside the console object because the signal
// handlers need it. tcsetattr and tcgetattr are async-signal-safe.
volatile sig_atomic_t g_key_mode = 0;
int g_term_fd = -1;
termios g_saved_mode;  // the user's mode, put back on every way out
termios g_key_termios;  // the mode key mode set, to tell it from the user's

// A line begun and not ended: the last byte written to the console was a
// carriage return (the countdown). The handlers close it before the program
// ends.
volatile sig_atomic_t g_line_open = 0;
int g_out_fd = -1;

// Non-canonical, no echo, and no software flow control, so that Ctrl-S and
// Ctrl-Q are keys like any other; ISIG stays, so Ctrl-C, Ctrl-\ and Ctrl-Z
// keep their signals.
void make_key_mode(termios& t) {
  t.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO);
  t.c_iflag &= ~static_cast<tcflag_t>(IXON | IXOFF);
  t.c_cc[VMIN] = 1;
  t.c_cc[VTIME] = 0;
}

bool same_mode(const termios& a, const termios& b) {
  if (a.c_iflag != b.c_iflag || a.c_oflag != b.c_oflag || a.c_cflag != b.c_cflag ||
      a.c_lflag != b.c_lflag)
    return false;
  for (int i = 0; i < NCCS; ++i)
    if (a.c_cc[i] != b.c_cc[i]) return false;
  return true;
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

// Every signal whose default action ends the process. Each ends the program
// the same way: the open line closed, the printer brought to a whole end,
// the terminal restored, then the same signal again, so that the caller
// sees 128 + signal.
constexpr int kEndSignals[] = {SIGHUP,  SIGINT,    SIGQUIT, SIGTERM, SIGUSR1, SIGUSR2,
                               SIGALRM, SIGVTALRM, SIGPROF, SIGXCPU, SIGPOLL};
// The stops the program sees coming: the terminal is the user's while
// stopped.
constexpr int kStopSignals[] = {SIGTSTP, SIGTTIN, SIGTTOU};

void set_handler(int sig, void (*handler)(int)) {
  struct sigaction sa {};
  sa.sa_handler = handler;
  // No other of our signals runs in the middle of a handler.
  sigemptyset(&sa.sa_mask);
  for (int s : kEndSignals) sigaddset(&sa.sa_mask, s);
  for (int s : kStopSignals) sigaddset(&sa.sa_mask, s);
  sigaddset(&sa.sa_mask, SIGCONT);
  sa.sa_flags = SA_RESTART;
  sigaction(sig, &sa, nullptr);
}

void unblock(int sig) {
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, sig);
  sigprocmask(SIG_UNBLOCK, &set, nullptr);
}

void write_all(int fd, const char* text, size_t n) {
  while (n > 0) {
    ssize_t w = ::write(fd, text, n);
    if (w < 0 && errno == EINTR) continue;
    if (w <= 0) return;
    text += w;
    n -= static_cast<size_t>(w);
  }
}

extern "C" void on_end_signal(int sig) {
  if (g_line_open) {
    g_line_open = 0;
    write_all(g_out_fd, "\n", 1);
  }
  // The printer brought to a whole end (exit room hooks).
  finish_on_signal();
  if (g_key_mode) tcsetattr(g_term_fd, TCSANOW, &g_saved_mode);
  set_handler(sig, SIG_DFL);
  unblock(sig);
  raise(sig);
  _exit(128 + sig);  // not reached: the signal ends the process
}

// SIGTSTP, SIGTTIN, SIGTTOU: give the terminal back, then stop.
extern "C" void on_stop_signal(int sig) {
  int saved_errno = errno;
  if (g_key_mode) tcsetattr(g_term_fd, TCSANOW, &g_saved_mode);
  set_handler(sig, SIG_DFL);
  unblock(sig);
  raise(sig);
  // Running again after SIGCONT (whose handler takes key mode again).
  set_handler(sig, on_stop_signal);
  errno = saved_errno;
}

// SIGCONT, whatever stopped the program (also SIGSTOP, which it cannot see
// coming): take key mode again. The mode found now is the user's unless it
// is still our key mode (nobody touched the terminal while stopped).
extern "C" void on_continue_signal(int) {
  int saved_errno = errno;
  termios t;
  if (g_key_mode && tcgetattr(g_term_fd, &t) == 0 && !same_mode(t, g_key_termios)) {
    g_saved_mode = t;
    make_key_mode(t);
    g_key_termios = t;
    tcsetattr(g_term_fd, TCSANOW, &t);
  }
  errno = saved_errno;
}

}  // namespace

void install_signal_handlers() {
  struct sigaction ignore {};
  ignore.sa_handler = SIG_IGN;
  sigemptyset(&ignore.sa_mask);
  // A printer that goes away or a file size limit make the write fail
  // (EPIPE, EFBIG), which the program reports.
  sigaction(SIGPIPE, &ignore, nullptr);
  sigaction(SIGXFSZ, &ignore, nullptr);
  // A signal ignored by whoever started us (nohup, a background job) stays
  // ignored.
  auto install = [](int sig, void (*handler)(int)) {
    struct sigaction old {};
    if (sigaction(sig, nullptr, &old) == 0 && old.sa_handler == SIG_IGN) return;
    set_handler(sig, handler);
  };
  for (int sig : kEndSignals) install(sig, on_end_signal);
  for (int sig : kStopSignals) install(sig, on_stop_signal);
  set_handler(SIGCONT, on_continue_signal);
}

void end_signals(sigset_t* set) {
  sigemptyset(set);
  for (int sig : kEndSignals) sigaddset(set, sig);
}

PosixConsole::PosixConsole(int in_fd, int out_fd)
    : in_fd_(in_fd), out_fd_(out_fd), tty_(isatty(in_fd) == 1) {}

void PosixConsole::write(const char* text, size_t n) {
  if (n == 0) return;
  g_out_fd = out_fd_;
  // Marked before the bytes go out: a signal that comes once they are shown
  // (someone reacting to them) must see how they left the line.
  g_line_open = text[n - 1] == '\r' ? 1 : 0;
  write_all(out_fd_, text, n);  // a console that takes nothing: nowhere to show it
}

void PosixConsole::close_line() {
  if (g_line_open) write("\n", 1);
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
  make_key_mode(t);
  g_key_termios = t;
  g_key_mode = 1;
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
// last byte; a byte that cannot belong to it stays for the next read. Any
// other byte arriving at once is an Alt+key: 0, then that byte, so that it
// never reads as ESC.
int PosixConsole::read_escape() {
  int intro = peek(0, kEscapeWaitMs);
  if (intro < 0) return 27;
  consume(1);
  if (intro != '[' && intro != 'O') {
    pending_key_ = intro;
    return 0;
  }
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

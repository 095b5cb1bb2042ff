// Runs a built program with a pseudo-terminal as its console and a FIFO as
// its printer, so that a test can type keys, send signals, look at the
// terminal mode and decide when the printer takes bytes.
#pragma once

#include <sys/types.h>
#include <termios.h>

#include <functional>
#include <initializer_list>
#include <string>

namespace kin::e2e {

class PtyRun {
 public:
  // Starts program in dir with KINPRINT_PRINTER naming a FIFO made there.
  // The printer takes no bytes until drain_printer(true): the program then
  // stops in its printer write once the FIFO and its own buffer are full.
  // `ignored`: signals the program starts with ignored, as under nohup.
  PtyRun(const std::string& program, const std::string& dir, std::initializer_list<int> ignored = {});
  ~PtyRun();
  PtyRun(const PtyRun&) = delete;
  PtyRun& operator=(const PtyRun&) = delete;

  void type(const std::string& keys);
  // Bytes typed that wait on the program's side of the terminal for it to
  // read them. A key crosses the terminal a moment after it is typed, and
  // on a loaded machine that moment has no bound a test should guess.
  size_t typed_waiting() const;
  void drain_printer(bool on) { draining_ = on; }
  // Bytes waiting in the printer's FIFO; takes n of them (or all there are).
  size_t printer_waiting() const;
  void take_printer(size_t n);
  // The printer's reader goes away: the program's next write fails.
  void close_printer();
  // Each waits at most timeout_ms; false on timeout.
  bool wait_for_output(const std::string& text, int timeout_ms = 30000);
  bool wait_stopped(int timeout_ms = 30000);
  // Until done() holds, taking the program's output meanwhile.
  bool wait_until(const std::function<bool()>& done, int timeout_ms = 30000);
  // Drains the printer meanwhile unless told not to (a printer that takes
  // nothing more).
  bool wait_exit(int timeout_ms = 60000, bool drain = true);
  termios mode() const;
  void set_mode(const termios& t);  // as a shell does for its own prompt
  bool key_mode() const;  // the terminal is non-canonical, without echo

  pid_t pid() const { return pid_; }
  int exit_code() const { return exit_code_; }  // 128 + signal when killed
  // Everything the program wrote to the terminal, with the terminal's
  // CR LF for each line feed turned back into a line feed.
  std::string console() const;
  const std::string& printer() const { return printer_; }

 private:
  void pump(int timeout_ms);
  // Once the program has ended: all it wrote to the terminal.
  void take_last_output();
  void read_printer();

  int master_ = -1;
  int slave_ = -1;
  int fifo_ = -1;
  pid_t pid_ = -1;
  bool draining_ = false;
  bool running_ = false;
  bool stopped_ = false;
  int exit_code_ = -1;
  std::string console_;
  std::string printer_;
};

// Field by field: termios may hold padding and fields tcsetattr ignores.
bool same_mode(const termios& a, const termios& b);

}  // namespace kin::e2e

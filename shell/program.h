// The frame of a command-line program: its name and texts, the result every
// step returns, the one way to end with a message, and the boundary that
// turns lack of memory and a failed standard output into their messages.
//
//   constexpr kin::shell::Program PROGRAM = {"kinprint-x", SYNOPSIS, HELP, KINPRINT_VERSION};
//   kin::shell::Result run(int argc, char** argv) {
//     ...
//     if (bad) return kin::shell::fail(PROGRAM, kin::shell::EXIT_FILE, "cannot read " + path);
//     return kin::shell::Result::done();
//   }
//   int main(int argc, char** argv) { return kin::shell::program_main(PROGRAM, argc, argv, run); }
#pragma once

#include <string_view>

#include "shell/exit_codes.h"

namespace kin::shell {

// What --help, --version and every message of the program say.
struct Program {
  const char* name;      // "kinprint-chart": the first word of every message
  const char* synopsis;  // "usage: NAME ...\n" lines, shown with a wrong usage and atop --help
  const char* help;      // what --help says after the synopsis
  const char* version;   // "1.0"
};

// What a step of a program comes to: go on to the next step, or end the
// program with an exit code (the failure's message has been told).
class [[nodiscard]] Result {
 public:
  static constexpr Result go_on() { return Result(-1); }
  static constexpr Result done() { return Result(EXIT_OK); }
  static constexpr Result end(int exit_code) { return Result(exit_code); }

  bool ended() const { return code_ >= 0; }
  // The exit code; EXIT_OK for a result that goes on.
  int exit_code() const { return code_ < 0 ? EXIT_OK : code_; }

 private:
  constexpr explicit Result(int code) : code_(code) {}
  int code_;
};

// Tells `message` on standard error after "NAME: ", a newline added unless
// it ends in one (a message of several lines names the program only on its
// first): a note, or the summary of a run.
void tell(const Program& program, std::string_view message);

// Tells each line of `lines` as a message of its own ("NAME: " before
// every one): notes that do not end the run.
void tell_each_line(const Program& program, std::string_view lines);

// Tells `message` and returns the end with `exit_code`: the one way a
// program ends with a message.
Result fail(const Program& program, int exit_code, std::string_view message);

// A wrong usage: "NAME: WHAT", the synopsis and "Try 'NAME --help'." on
// standard error; ends with EXIT_USAGE.
Result usage_error(const Program& program, std::string_view what);

// Writes `text` to standard output for --help and --version; the end with
// EXIT_OK (program_main checks that it reached standard output).
Result print(std::string_view text);

// Flushes standard output, the end of a step whose output stands there:
// when any of what was written there was lost, says "cannot write
// standard output: REASON" and ends with EXIT_FILE.
Result flush_standard_output(const Program& program);

// Writes `bytes` to standard output and flushes it, as above.
Result write_standard_output(const Program& program, std::string_view bytes);

// The message of a run that ran out of memory (or of threads): "NAME: out of
// memory"; ends with EXIT_CANNOT_MAKE.
Result out_of_memory(const Program& program);

// Flushes standard output. When a run that was to succeed could not write
// all of it, says "cannot write standard output: REASON" and returns
// EXIT_FILE; else returns exit_code.
int close_standard_output(const Program& program, int exit_code);

// Runs the program's `run` and returns its exit code: lack of memory or of
// threads (std::bad_alloc, std::system_error) anywhere in it is "out of
// memory", and standard output is checked on the way out. A standard
// descriptor closed by the caller is held first, so no file the run opens
// takes its place.
int program_main(const Program& program, int argc, char** argv, Result (*run)(int argc, char** argv));

}  // namespace kin::shell

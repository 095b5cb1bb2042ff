// The ways out of the program.
#pragma once

namespace kin {

// Internal error: prints its message(s) and ends the program with exit code
// 100 + code.
[[noreturn]] void fatal_error(int code);

// Ends the program with exit_code: flushes and closes the printer stream if
// it is open (a failed flush is a printer error, exit code 2), restores the
// terminal, and exits.
[[noreturn]] void end_program(int exit_code);

// Exit codes beyond 100 + internal error code.
constexpr int EXIT_OK = 0;
constexpr int EXIT_NO_PERSON = 1;
constexpr int EXIT_PRINTER = 2;

}  // namespace kin

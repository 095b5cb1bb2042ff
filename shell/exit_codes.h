// The exit codes of the command-line programs (kinprint-report,
// kinprint-chart, kinprint-preview), one kind of outcome each, so that a
// script reads the same number the same way whichever program it ran.
// Each program's man page lists which of its failures falls under which.
#pragma once

namespace kin::shell {

inline constexpr int EXIT_OK = 0;
// Wrong usage: an unknown option, a wrong value, a missing operand; also
// what the input does not hold (no such person, a report with no person).
inline constexpr int EXIT_USAGE = 1;
// A file cannot be read or written (standard output too).
inline constexpr int EXIT_FILE = 2;
// The input is not what the program reads: not a GEDCOM file, a report
// that cannot be read to its end, an invalid printer stream.
inline constexpr int EXIT_INVALID = 3;
// What was asked cannot be made: the descendants do not fit one chart, the
// picture cannot be made, or memory ran out ("out of memory").
inline constexpr int EXIT_CANNOT_MAKE = 4;

}  // namespace kin::shell

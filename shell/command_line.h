// The command line of kinprint-report, kinprint-chart and kinprint-preview,
// read by one parser from each program's table of options, so that an
// option means the same and is spelled the same in every program that takes
// it, and a wrong one is told in the same words:
//
//   --name VALUE, --name=VALUE   an option that takes a value
//   --name                       one that takes none (--name=VALUE is refused)
//   -o VALUE                     a one-letter option
//   --                           every word after it is an operand
//   -                            an operand (standard input or output)
//   --help, --version            print the program's texts and end
//
//   std::vector<kin::shell::Option> options = {
//       kin::shell::whole_number("generations", 1, 7, &o.generations),
//       kin::shell::flag("ibm", &o.ibm),
//   };
//   std::vector<std::string> operands;
//   if (Result r = parse_command_line(PROGRAM, options, argc, argv, &operands); r.ended()) return r;
#pragma once

#include <functional>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

#include "shell/program.h"

namespace kin::shell {

enum class Takes : unsigned char { kNothing, kValue };

// One option of a program's table.
struct Option {
  const char* name;      // without dashes: "generations" is --generations, "o" is -o
  Takes takes;
  // Takes the value (nullptr for an option that takes none); returns the
  // message for the user when the value is wrong (no program name, no
  // newline), "" when it is taken.
  std::function<std::string(const char* value)> take;
};

// "--NAME" or, for a one-letter name, "-N".
std::string option_word(const char* name);
// The message of a wrong value: "--NAME is EXPECTED, not 'VALUE'".
std::string wrong_value(const char* name, const char* expected, const char* value);

// The values an option takes as its messages list them: "a, b, c or d".
std::string listed(const std::vector<std::string>& values);

// An option that takes no value and sets *target to `value`.
Option flag(const char* name, bool* target, bool value = true);
// One of `names` (exactly as spelled), into *target.
Option choice(const char* name, std::initializer_list<const char*> names, std::string* target);
// A whole number in decimal digits from lo to hi, into *target:
// "--generations 3.0" and "--generations +3" are refused.
Option whole_number(const char* name, int lo, int hi, int* target);
// Any finite number from lo to hi, into *target; `expected` says what it is
// in the message ("a number of inches from 0 to 2").
Option number(const char* name, double lo, double hi, const char* expected, double* target);
// A word that must not be empty, into *target; `expected` says what it is
// ("a file name").
Option word(const char* name, const char* expected, std::string* target);

// A number: the whole of text, in decimal (no blank before it, no hex),
// finite, from lo to hi. Sets *out and returns true, or returns false and
// leaves *out alone.
bool parse_number(const char* text, double lo, double hi, double* out);

// Reads argv[1..] against `options`, in order: every option's value goes to
// its take, every operand into *operands. Returns go_on, or the end: a wrong
// usage told (unknown option, a value missing, wrong or given to an option
// that takes none), or --help or --version printed.
Result parse_command_line(const Program& program, const std::vector<Option>& options, int argc, char** argv,
                          std::vector<std::string>* operands);

}  // namespace kin::shell

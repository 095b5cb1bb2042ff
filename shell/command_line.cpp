/*
 * Walks argv from left to right, hands each option word to its entry in the table and gathers the
 * other words as operands. The functions that build entries put the check and the store into one
 * closure, which returns an error text, empty on success; the parser turns a text into a usage
 * error and stops. Values are stored as their words are met, so a repeated option overwrites the
 * earlier value, and what was stored before a wrong word stays stored. Targets are held by pointer
 * and must outlive the parse.
 */
#include "shell/command_line.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>

namespace kin::shell {

namespace {

const Option* find_option(const std::vector<Option>& options, std::string_view name) {
  for (const Option& o : options) {
    if (name == o.name) return &o;
  }
  return nullptr;
}

// One option word at argv[*i] (its dashes already known); takes its value
// from the word or the next one.
Result take_option(const Program& program, const std::vector<Option>& options, int argc, char** argv, int* i) {
  const char* word = argv[*i];
  const bool is_long = word[1] == '-';
  std::string_view name = word + (is_long ? 2 : 1);
  const char* value = nullptr;
  // Only a two-dash word is split, at its first '=': --living=a=b gives the value "a=b", while
  // -o=x is looked up as "o=x". The value runs to the end of the word because name still points
  // into argv.
  if (const size_t eq = name.find('='); is_long && eq != std::string_view::npos) {
    value = name.data() + eq + 1;
    name = name.substr(0, eq);
  }
  const Option* o = find_option(options, name);
  // A one-letter option is spelled with one dash, every other with two.
  if (o == nullptr || is_long != (std::strlen(o->name) > 1)) {
    // value - 1 is the '=', so --frobnicate=3 is shown as --frobnicate.
    const std::string shown = value == nullptr ? word : std::string(word, static_cast<size_t>(value - 1 - word));
    return usage_error(program, "unknown option '" + shown + "'");
  }
  if (o->takes == Takes::kNothing && value != nullptr) {
    return usage_error(program, "option '" + std::string(word) + "' takes no value");
  }
  if (o->takes == Takes::kValue && value == nullptr) {
    if (*i + 1 == argc) return usage_error(program, "option '" + option_word(o->name) + "' needs a value");
    // The next word is the value whatever it looks like, so "-o --help" stores "--help". Moving *i
    // makes the caller's loop pass over it.
    value = argv[++*i];
  }
  if (const std::string error = o->take(value); !error.empty()) return usage_error(program, error);
  return Result::go_on();
}

}  // namespace

std::string option_word(const char* name) { return (std::strlen(name) == 1 ? "-" : "--") + std::string(name); }

std::string wrong_value(const char* name, const char* expected, const char* value) {
  return option_word(name) + " is " + expected + ", not '" + value + "'";
}

std::string listed(const std::vector<std::string>& values) {
  std::string out;
  for (size_t i = 0; i < values.size(); ++i) {
    // Joins before each value but the first; with two values only " or " is used, and an empty
    // list gives "".
    if (i > 0) out += i + 1 == values.size() ? " or " : ", ";
    out += values[i];
  }
  return out;
}

Option flag(const char* name, bool* target, bool value) {
  return {name, Takes::kNothing, [target, value](const char*) {
            *target = value;
            return std::string();
          }};
}

Option choice(const char* name, std::initializer_list<const char*> names, std::string* target) {
  // The array behind names does not outlast the call, but the closure does, so the strings are
  // copied. name itself stays a pointer.
  std::vector<std::string> accepted(names.begin(), names.end());
  return {name, Takes::kValue, [name, accepted, expected = listed(accepted), target](const char* v) {
            for (const std::string& a : accepted) {
              if (a == v) {
                *target = a;
                return std::string();
              }
            }
            return wrong_value(name, expected.c_str(), v);
          }};
}

Option whole_number(const char* name, int lo, int hi, int* target) {
  const std::string expected = "a number from " + std::to_string(lo) + " to " + std::to_string(hi);
  return {name, Takes::kValue, [name, lo, hi, expected, target](const char* v) {
            long n = 0;
            const size_t len = std::strlen(v);
            // Nine digits reach at most 999999999, which fits even a 32-bit long, so n cannot
            // overflow before the range test. Leading zeros count towards the nine.
            bool ok = len > 0 && len <= 9;
            for (size_t k = 0; ok && k < len; ++k) {
              ok = v[k] >= '0' && v[k] <= '9';
              n = n * 10 + (v[k] - '0');
            }
            if (!ok || n < lo || n > hi) return wrong_value(name, expected.c_str(), v);
            *target = static_cast<int>(n);
            return std::string();
          }};
}

Option number(const char* name, double lo, double hi, const char* expected, double* target) {
  return {name, Takes::kValue, [name, lo, hi, expected, target](const char* v) {
            return parse_number(v, lo, hi, target) ? std::string() : wrong_value(name, expected, v);
          }};
}

Option word(const char* name, const char* expected, std::string* target) {
  return {name, Takes::kValue, [name, expected, target](const char* v) {
            if (*v == '\0') return wrong_value(name, expected, v);
            *target = v;
            return std::string();
          }};
}

bool parse_number(const char* text, double lo, double hi, double* out) {
  // Written in decimal: strtod would also take leading blanks and hex.
  const bool decimal = (*text >= '0' && *text <= '9') || *text == '.' || *text == '+' || *text == '-';
  // The first character turns away "", "nan" and "inf"; "-inf" gets past it and is stopped by
  // isfinite below.
  if (!decimal || std::strpbrk(text, "xX") != nullptr) return false;
  char* end = nullptr;
  // strtod sets errno on a range error but never clears it, so an old error would refuse a good
  // number.
  errno = 0;
  const double v = std::strtod(text, &end);
  // end == text means no digits were found, as in "-"; *end is not the terminator when something
  // follows, as in "1x".
  if (end == text || *end != '\0' || errno != 0 || !std::isfinite(v) || v < lo || v > hi) return false;
  *out = v;
  return true;
}

Result parse_command_line(const Program& program, const std::vector<Option>& options, int argc, char** argv,
                          std::vector<std::string>* operands) {
  bool only_operands = false;
  for (int i = 1; i < argc; ++i) {
    const char* a = argv[i];
    // An empty word is an operand; a[1] is read only after a '-', so never past the terminator.
    if (only_operands || a[0] != '-' || a[1] == '\0') {
      operands->push_back(a);
      continue;
    }
    if (std::strcmp(a, "--") == 0) {
      only_operands = true;
    } else if (std::strcmp(a, "--help") == 0) {
      return print(std::string(program.synopsis) + "\n" + program.help);
    } else if (std::strcmp(a, "--version") == 0) {
      return print(std::string(program.name) + " " + program.version + "\n");
    } else if (std::strncmp(a, "--help=", 7) == 0 || std::strncmp(a, "--version=", 10) == 0) {
      // Caught before the table is searched, so that --help=me is told as taking no value and not
      // as unknown.
      return usage_error(program, "option '" + std::string(a) + "' takes no value");
    } else if (Result r = take_option(program, options, argc, argv, &i); r.ended()) {
      return r;
    }
  }
  return Result::go_on();
}

}  // namespace kin::shell

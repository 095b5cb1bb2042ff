// The printing programs under test, run as child processes, and what the
// end-to-end tests check their output with.
#pragma once

#include <string>

#include "testing/child_process.h"
#include "testing/console_text.h"
#include "testing/reports.h"

namespace kin::e2e {

// The texts and reports every end-to-end test uses.
using fakes::family;
using fakes::kCancelled;
using fakes::kIbmBanner;
using fakes::kLqBanner;
using fakes::kNotice;
using fakes::kPause;
using fakes::kPrinting;
using fakes::kPrompt;
using fakes::kReady;
using fakes::kTooMany;
using fakes::kWorkedExample;
using fakes::people;

inline const std::string kIbm = KINPRINT_IBM;
inline const std::string kLq = KINPRINT_LQ;

// Printer bytes of the print run and of one unit of each build.
inline const std::string kSetup = "\x1b" "3\x18";
inline const std::string kFinish = "\x1b" "2\x0c";
constexpr size_t kIbmUnitBytes = 117987;
constexpr size_t kLqUnitBytes = 40074;

inline size_t count(const std::string& text, const std::string& part) {
  size_t n = 0;
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
  return n;
}

inline bool ends_with(const std::string& s, const std::string& end) {
  return s.size() >= end.size() && s.compare(s.size() - end.size(), end.size(), end) == 0;
}

// Runs a program in dir with the printer variable set (an empty value
// unsets it, so the default file in dir is used).
inline fakes::RunResult run_in(const std::string& program, const fakes::TempDir& dir,
                                 const std::string& input, const std::string& printer = "") {
  fakes::RunOptions options;
  options.input = input;
  options.cwd = dir.path();
  options.env = {{"KINPRINT_PRINTER", printer}};
  options.timeout_seconds = 60;
  return fakes::run_built_program(program, options);
}

}  // namespace kin::e2e

// Shared pieces of the end-to-end tests: the programs under test, the
// console texts they answer with, and small reports.
#pragma once

#include <string>

#include "testing/child_process.h"

namespace kin::e2e {

inline const std::string kIbm = KINPRINT_IBM;
inline const std::string kLq = KINPRINT_LQ;

inline const std::string kNotice = "Copyright (c) 2026 the KINPRINT developers";
inline const std::string kIbmBanner = "KINPRINT.A01 - IBM Version - " + kNotice + "\n";
inline const std::string kLqBanner = "KINPRINT.A01 - LQ Version - " + kNotice + "\n";
inline const std::string kReady = "Please make printer ready\n";
inline const std::string kPrompt = "Input file name or q to quit: ";
inline const std::string kPrinting = "Press any key to abort printing\n";
inline const std::string kPause = "Press ESC to quit, any other key to resume:\n";
inline const std::string kCancelled = "Printing cancelled\n";

// Printer bytes of the print run and of one unit of each build.
inline const std::string kSetup = "\x1b" "3\x18";
inline const std::string kFinish = "\x1b" "2\x0c";
constexpr size_t kIbmUnitBytes = 117987;
constexpr size_t kLqUnitBytes = 40074;

// A root, its spouse and `leaves` childless children: a chart of `leaves`
// units.
inline std::string family(int leaves) {
  std::string s =
      "        HEARTH LINE  Descendants of Anna MILLER\r\n"
      "        ==========================================\r\n"
      "\r\n"
      " MILLER, Anna (#1) b. 1801; d. 1870.\r\n"
      " sp-HOLT, Jacob (#2) b. 1798.\r\n";
  for (int i = 0; i < leaves; ++i) {
    s += " |  1-HOLT, Child" + std::string(1, static_cast<char>('A' + i % 26)) + " (#" +
         std::to_string(i + 3) + ") b. " + std::to_string(1825 + i) + ".\r\n";
  }
  return s;
}

// n person lines: a root and n - 1 children.
inline std::string people(int n) {
  std::string s = " ROOT, Anna (#1) b. 1801.\n";
  for (int i = 1; i < n; ++i) s += " |  1-CHILD, Ann (#2) b. 1830.\n";
  return s;
}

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

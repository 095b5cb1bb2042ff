// kinprint-preview run as a child process, for the preview's tests, and a
// printer stream to give it. Header-only; the test program defines
// KINPRINT_PREVIEW, KINPRINT_LQ and KINPRINT_EXAMPLES.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "testing/child_process.h"

// PREVIEW_UNDER_ASAN: the tests run under AddressSanitizer, whose shadow
// memory and slower runs the limits on memory and time must allow for.
#if defined(__SANITIZE_ADDRESS__)
#define PREVIEW_UNDER_ASAN
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define PREVIEW_UNDER_ASAN
#endif
#endif

namespace kin::fakes {

inline bool has(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// The last line of a text (the preview's summary line on standard error).
inline std::string last_line(const std::string& text) {
  std::string s = text;
  if (!s.empty() && s.back() == '\n') s.pop_back();
  const size_t nl = s.rfind('\n');
  return nl == std::string::npos ? s : s.substr(nl + 1);
}

// Runs kinprint-preview with the arguments, standard input and environment.
inline RunResult preview(const std::vector<std::string>& args, const std::string& input = "",
                         const std::vector<std::pair<std::string, std::string>>& env = {}) {
  RunOptions o;
  o.args = args;
  o.input = input;
  o.env = env;
  o.timeout_seconds = 240;
  return run_built_program(KINPRINT_PREVIEW, o);
}

// The small example family printed by `program` (kinprint-lq: 7 units on
// two sheets) into chart.prn in dir; returns that file's path.
inline std::string small_chart(const TempDir& dir, const char* program = KINPRINT_LQ) {
  RunOptions o;
  o.input = KINPRINT_EXAMPLES "/small.txt\n";
  o.env = {{"KINPRINT_PRINTER", dir.file("chart.prn")}};
  const RunResult r = run_built_program(program, o);
  EXPECT_EQ(r.exit_code, 0) << r.err;
  return dir.file("chart.prn");
}

}  // namespace kin::fakes

// The preview's tests live in kin::preview and use these by their names.
namespace kin::preview {
using ::kin::fakes::has;
using ::kin::fakes::last_line;
using ::kin::fakes::preview;
using ::kin::fakes::read_file;
using ::kin::fakes::run_built_program;
using ::kin::fakes::RunOptions;
using ::kin::fakes::RunResult;
using ::kin::fakes::small_chart;
using ::kin::fakes::TempDir;
}  // namespace kin::preview

// The boundary every command-line program ends through.
#include "shell/program.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <new>
#include <string>
#include <system_error>

namespace kin::shell {
namespace {

constexpr Program PROGRAM = {"kinprint-x", "usage: kinprint-x FILE\n", "Does x.\n", "9.9"};

TEST(ProgramMain, LackOfMemoryOrThreadsAnywhereIsOutOfMemory) {
  struct Case {
    const char* what;
    Result (*run)(int, char**);
    int exit_code;
    std::string err;
  };
  const Case cases[] = {
      {"done", [](int, char**) { return Result::done(); }, 0, ""},
      {"a failure told", [](int, char**) { return fail(PROGRAM, 3, "x is not y"); }, 3, "kinprint-x: x is not y\n"},
      {"bad_alloc", [](int, char**) -> Result { throw std::bad_alloc(); }, 4, "kinprint-x: out of memory\n"},
      {"no thread",
       [](int, char**) -> Result { throw std::system_error(std::make_error_code(std::errc::resource_unavailable_try_again)); },
       4, "kinprint-x: out of memory\n"},
  };
  for (const Case& c : cases) {
    testing::internal::CaptureStderr();
    const int code = program_main(PROGRAM, 0, nullptr, c.run);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), c.err) << c.what;
    EXPECT_EQ(code, c.exit_code) << c.what;
  }
}

TEST(ProgramMain, AMessageNamesTheProgramOnceAndEndsItsLine) {
  testing::internal::CaptureStderr();
  tell(PROGRAM, "one");
  tell(PROGRAM, "two\n  and more\n");
  tell_each_line(PROGRAM, "a note\nanother\n");
  tell_each_line(PROGRAM, "");
  EXPECT_EQ(usage_error(PROGRAM, "no FILE given").exit_code(), EXIT_USAGE);
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "kinprint-x: one\nkinprint-x: two\n  and more\nkinprint-x: a note\nkinprint-x: another\nkinprint-x: no FILE given\nusage: kinprint-x FILE\n"
            "Try 'kinprint-x --help'.\n");
}

}  // namespace
}  // namespace kin::shell

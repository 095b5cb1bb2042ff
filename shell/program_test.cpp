// The boundary every command-line program ends through.
#include "shell/program.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <stdio_ext.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <new>
#include <string>
#include <system_error>

namespace kin::shell {
namespace {

// Drives the program frame with a made-up program and compares exit codes and the exact text on
// standard error. Small run functions go through program_main, the message functions are called
// directly, and for lost output descriptor 1 is swapped for a device while the stdio stream stays
// the same.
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
  // Empty text holds no line, so this adds nothing to the expected output; likewise the final
  // newline of the call before starts no third message.
  tell_each_line(PROGRAM, "");
  EXPECT_EQ(usage_error(PROGRAM, "no FILE given").exit_code(), EXIT_USAGE);
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "kinprint-x: one\nkinprint-x: two\n  and more\nkinprint-x: a note\nkinprint-x: another\nkinprint-x: no FILE given\nusage: kinprint-x FILE\n"
            "Try 'kinprint-x --help'.\n");
}

// The report, a --find list and a chart's text end a run on standard
// output: what does not reach it is a failure told as such, not success.
TEST(StandardOutput, WhatDoesNotReachItIsAFileError) {
  struct Case {
    const char* device;
    int exit_code;  // -1: goes on
    std::string err;
  };
  const Case cases[] = {
      {"/dev/null", -1, ""},
      {"/dev/full", EXIT_FILE, "kinprint-x: cannot write standard output: " + std::string(std::strerror(ENOSPC)) + "\n"},
  };
  for (const Case& c : cases) {
    for (const bool with_bytes : {true, false}) {
      // Empties the buffer while descriptor 1 is still the real output, so that earlier text does
      // not end up in the device.
      std::fflush(stdout);
      const int saved = dup(1);
      const int device = open(c.device, O_WRONLY);
      ASSERT_GE(device, 0) << c.device;
      dup2(device, 1);
      testing::internal::CaptureStderr();
      // These bytes may wait in the stdio buffer until the flush, and there /dev/full refuses them
      // with ENOSPC. The other round lets write_standard_output do both the writing and the
      // flushing.
      if (!with_bytes) std::fputs("the report\n", stdout);
      errno = 0;
      const Result r = with_bytes ? write_standard_output(PROGRAM, "the report\n") : flush_standard_output(PROGRAM);
      const std::string err = testing::internal::GetCapturedStderr();
      // Drops what the device refused and clears the stream's error flag before descriptor 1 is
      // restored. Otherwise the refused text could come out on the real output, and a later ferror
      // check would still report this failure.
      __fpurge(stdout);
      std::clearerr(stdout);
      dup2(saved, 1);
      close(saved);
      close(device);
      // A result that goes on also has exit_code() 0, as done() has, so ended() is asked first and
      // -1 stands for going on.
      EXPECT_EQ(r.ended() ? r.exit_code() : -1, c.exit_code) << c.device << with_bytes;
      EXPECT_EQ(err, c.err) << c.device << with_bytes;
    }
  }
}

}  // namespace
}  // namespace kin::shell

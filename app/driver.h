// The program flow of the printing programs: banner, file dialogue, then
// the report printed (print/print_report.h).
#pragma once

#include "platform/platform.h"
#include "print/build.h"
#include "print/print_run.h"

namespace kin {

// The file dialogue on the platform's console and files. Returns the opened
// report and sets *reply to the name typed (valid until the program ends);
// ends the program with exit code 0 on "q", "Q", an empty reply or the end
// of standard input.
ByteSource& open_report(const Platform& platform, const char** reply);

// Runs the whole program on the platform; returns only through end_program
// (the normal end included). The way out (platform/exit.h) must be set.
[[noreturn]] void run_program(const Build& build, const Platform& platform);

}  // namespace kin

// The program flow: banner, file dialogue and the phases in order.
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

// The phases after the dialogue, in order: reads the report (named `name`
// in messages) into the run's tables, lays the chart out and prints it on
// the run's platform. A report with no person ends the program: "Sorry, I
// found no person in %s\n", exit code 1. Returns when the chart is printed,
// the printer stream still open (end_program or its finish() closes it).
void print_report(Run& run, ByteSource& report, const char* name, const Build& build);

// Runs the whole program on the platform; returns only through end_program
// (the normal end included). The way out (platform/exit.h) must be set.
[[noreturn]] void run_program(const Build& build, const Platform& platform);

}  // namespace kin

// kinprint-preview's command line: options, the run, messages and exit codes.
#pragma once

#include "shell/exit_codes.h"

namespace kin::preview {

// Exit codes, one per kind of outcome (shell/exit_codes.h).
using shell::EXIT_FILE;     // a file cannot be read or written
using shell::EXIT_INVALID;  // the stream is not one the printing programs send
using shell::EXIT_OK;
using shell::EXIT_USAGE;    // a wrong option or argument
constexpr int EXIT_RENDER = shell::EXIT_CANNOT_MAKE;  // the picture cannot be made (too large, no memory)

// The whole program; returns its exit code.
int run_preview(int argc, char** argv);

}  // namespace kin::preview

// The POSIX (Linux console) implementation of the platform contract.
#pragma once

#include "platform/platform.h"

namespace kin::posix {

// Makes the POSIX layer the platform in use and installs the signal
// handlers (SIGINT, SIGTERM, SIGHUP end the program by their signal after
// restoring the terminal; SIGTSTP/SIGCONT restore and re-enter key mode;
// SIGPIPE is ignored so a vanished printer reader is a failed write).
void install();

}  // namespace kin::posix

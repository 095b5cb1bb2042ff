// The POSIX (Linux console) implementation of the platform contract.
#pragma once

#include "platform/platform.h"

namespace kin::posix {

// Returns the POSIX layer as the program's platform, makes its console and
// process the way out (platform/exit.h) and installs the signal handlers (SIGINT, SIGTERM, SIGHUP end the program by their signal after
// restoring the terminal; SIGTSTP/SIGCONT restore and re-enter key mode;
// SIGPIPE is ignored so a vanished printer reader is a failed write).
Platform install();

}  // namespace kin::posix

// Ending the program, the system's texts, and installing the POSIX layer.
#include <unistd.h>

#include <cstring>

#include "platform/exit.h"
#include "platform/posix/posix.h"
#include "platform/posix/posix_layer.h"

namespace kin::posix {

// The driver has flushed the printer and restored the terminal, and console
// output is never buffered, so nothing is left for exit handlers to do.
void PosixProcess::exit(int code) { ::_exit(code); }

const char* PosixProcess::reason(int err) { return std::strerror(err); }

namespace {
PosixConsole g_console(STDIN_FILENO, STDOUT_FILENO);
PosixFiles g_files;
PosixPrinter g_printer;
PosixProcess g_process;
}  // namespace

Platform install() {
  set_way_out(WayOut{&g_console, &g_process});
  install_signal_handlers();
  return Platform{&g_console, &g_files, &g_printer, &g_process};
}

}  // namespace kin::posix

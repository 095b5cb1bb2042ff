#include "app/fatal_error.h"

#include <cstdlib>

#include "platform/platform.h"
#include "print/printer_stream.h"
#include "report/person_table.h"

namespace kin {

void fatal_error(int code) {
  platform().console->close_line();
  if (code == 1) say("Sorry, I can't handle more than %i people\n", MAX_PEOPLE);
  say("Sorry, I can't continue. Internal error %i\n", code);
  end_program(100 + code);
}

void end_program(int exit_code) {
  Platform& p = platform();
  // The last count stays visible, and whatever follows starts on a line of
  // its own.
  p.console->close_line();
  p.console->leave_key_mode();
  PrinterStream& out = printer_stream();
  if (out.is_open()) {
    // The last buffered bytes count like every other write: a failure here
    // must not end in a success code.
    int err = out.finish();
    if (err != 0) {
      p.console->close_line();
      say("Sorry, the printer stopped: %s\n", p.process->reason(err));
      if (exit_code == EXIT_OK) exit_code = EXIT_PRINTER;
    }
  }
  p.process->exit(exit_code);
  std::abort();  // Process::exit never returns; make sure of it
}

}  // namespace kin

#include "print/pause.h"

#include "platform/exit.h"

namespace kin {

constexpr int KEY_ESC = 27;

void check_pause(Console& con, PrinterStream& out, const uint8_t* cancel, size_t cancel_size) {
  if (!con.key_waiting()) return;
  say(con, "Press ESC to quit, any other key to resume:\n");
  con.read_key();             // the key that interrupted
  int answer = con.read_key();  // -1 at the end of input: resume
  if (answer != KEY_ESC) return;
  out.put(cancel, cancel_size);
  say(con, "Printing cancelled\n");
  end_program(EXIT_OK);
}

}  // namespace kin

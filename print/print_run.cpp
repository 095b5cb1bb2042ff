/*
 * Composes each unit into the run's one grid and gap row and prints it from there before composing
 * the next.
 */
#include "print/print_run.h"

namespace kin {

void print_run(Run& run, const Build& build) {
  Console& con = *run.platform.console;
  const SlotTable& s = run.slots;
  PrinterStream& out = run.printer;
  out.open(run.platform);
  out.set_cancel_bytes(build.cancel_bytes, build.cancel_size);
  con.enter_key_mode();
  // Counts the units still to follow the current one: last_unit 2 shows 2, 1, 0.
  int16_t countdown = s.last_unit;
  out.put(SETUP_BYTES);
  for (int16_t u = 0; u <= s.last_unit; ++u) {
    // "%3i", not "%3.i": the count 0 must show as "  0", not as blanks.
    say(con, "Units to print: %3i\r", countdown);
    --countdown;
    compose_unit(run.grid, run.gap, run.people, s, build.gap_shape, u);
    build.print_unit(run.grid, run.gap, out, con);
  }
  out.put(FINISH_BYTES);
  con.leave_key_mode();
}

}  // namespace kin

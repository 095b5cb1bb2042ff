#include "print/print_run.h"

#include "compose/person_box.h"

namespace kin {

void compose_unit(UnitGrid& grid, GapRow& gap, PersonTable& t, const SlotTable& s,
                  const GapShape& shape, int16_t u) {
  clear_unit_grid(grid, gap);
  for (int16_t g = 0; g < GENERATIONS; ++g) {
    const Slot& slot = s.slot[g][u];
    if (slot.person != EMPTY) compose_person_box(grid, t, g, slot.person);
    if (slot.kind != NO_CONNECTOR) draw_connector(grid, gap, shape, g, slot.kind);
  }
}

void print_run(Run& run, const Build& build) {
  Console& con = *run.platform.console;
  const SlotTable& s = run.slots;
  PrinterStream& out = run.printer;
  out.open(run.platform);
  con.enter_key_mode();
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

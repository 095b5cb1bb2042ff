/*
 * Turns a report into a printed chart through the run's shared tables: people are read and checked
 * first, slots are assigned from them, connectors are worked out on the slots, and print_run comes
 * last.
 */
#include "print/print_report.h"

#include "compose/text_line.h"
#include "layout/connectors.h"
#include "layout/slot_table.h"
#include "platform/exit.h"
#include "report/read_report.h"

namespace kin {

void print_report(Run& run, ByteSource& report, const char* name, const Build& build) {
  Console& con = *run.platform.console;
  // A report that cannot be read to its end is not printed in part.
  if (int err = read_report(report, run.people); err != 0) {
    say(con, "Sorry, I can't read %s: %s\n", name, run.platform.process->reason(err));
    end_program(EXIT_UNREADABLE_REPORT);
  }
  // last_person is an index, not a count: one person gives 0 and passes.
  if (run.people.last_person < 0) {
    say(con, "Sorry, I found no person in %s\n", name);
    end_program(EXIT_NO_PERSON);
  }
  cut_event_texts(run.people);
  clear_slot_table(run.slots);
  assign_slots(run.people, run.slots, run.roots);
  classify_connectors(run.people, run.slots);
  extend_connectors(run.slots);
  say(con, "Press any key to abort printing\n");
  print_run(run, build);
}

}  // namespace kin

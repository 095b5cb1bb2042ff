// The print run: every unit of the chart, composed and sent to the printer.
#pragma once

#include "compose/compose_unit.h"
#include "compose/unit_grid.h"
#include "layout/slot_table.h"
#include "platform/platform.h"
#include "print/build.h"
#include "print/printer_stream.h"
#include "report/person_table.h"

namespace kin {

inline constexpr uint8_t SETUP_BYTES[] = {0x1B, 0x33, 0x18};   // ESC 3 24
inline constexpr uint8_t FINISH_BYTES[] = {0x1B, 0x32, 0x0C};  // ESC 2, FF

// What one run of a printing program works with: the platform, the tables
// and the printer stream. The driver owns the program's one instance and
// hands it down; a test makes its own.
struct Run {
  Platform platform;
  PersonTable people;
  SlotTable slots;
  UnitGrid grid;
  GapRow gap;
  PrinterStream printer;
  // The lines the chart holds: kinprint-chart's books lay out every
  // descendant of generation 0 of the report, the printing programs the
  // first person's line.
  Roots roots = Roots::kFirst;
};

// Opens the run's printer, sends the set-up bytes, prints units
// 0..last_unit of the run's tables with the countdown "Units to print: %3i\r",
// and sends the finish bytes. The console is in key mode for the duration.
void print_run(Run& run, const Build& build);

}  // namespace kin

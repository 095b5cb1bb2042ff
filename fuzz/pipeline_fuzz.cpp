// The whole chart on arbitrary report bytes: reader, layout, the composition
// of every unit and both builds' band printers into memory. On the way it
// checks that every slot stays in its table, every cell holds a glyph code,
// every unit has the exact size and command framing of its build, and the
// run is framed by the set-up and finish bytes.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <initializer_list>

#include "compose/text_line.h"
#include "compose/unit_grid.h"
#include "fuzz/fuzz_platform.h"
#include "layout/connectors.h"
#include "layout/slot_table.h"
#include "platform/exit.h"
#include "platform/memory_source.h"
#include "print/ibm8/band_printer.h"
#include "print/lq24/band_printer.h"
#include "print/print_run.h"
#include "print/printer_stream.h"
#include "report/read_report.h"

namespace {

using namespace kin;
using fuzz::ProgramEnded;

fuzz::FuzzPlatform g_platform;
Run g_run;
const SlotTable& g_slots = g_run.slots;

const Build* g_real = nullptr;  // the build whose band printer is checked
int g_units = 0;                // units printed in this run

constexpr uint8_t ESC = 0x1B;
constexpr uint8_t LF = 0x0A;

bool bytes_at(const uint8_t* at, std::initializer_list<uint8_t> expected) {
  size_t i = 0;
  for (uint8_t b : expected)
    if (at[i++] != b) return false;
  return true;
}

void check_slots(const PersonTable& t, const SlotTable& s) {
  FUZZ_CHECK(s.last_unit >= 0 && s.last_unit < MAX_PEOPLE);
  for (int g = 0; g < GENERATIONS; ++g) {
    for (int u = 0; u < MAX_PEOPLE; ++u) {
      const Slot& slot = s.slot[g][u];
      if (u > s.last_unit) {
        // Never printed. A sibling line that a malformed report leaves open
        // (a deep line under no parent) runs on to the end of the column.
        FUZZ_CHECK(slot.person == EMPTY && (slot.kind == NO_CONNECTOR || slot.kind == PASS_THROUGH));
        continue;
      }
      FUZZ_CHECK(slot.person == EMPTY || (slot.person >= 0 && slot.person <= t.last_person));
      FUZZ_CHECK(slot.kind == NO_CONNECTOR || (slot.kind >= JOIN_MIDDLE && slot.kind <= LINE_END));
      FUZZ_CHECK(g != 0 || slot.kind == NO_CONNECTOR);
    }
  }
}

void check_cells(const UnitGrid& grid, const GapRow& gap) {
  for (const auto& column : grid.cell)
    for (const auto& sub : column)
      for (TileCode c : sub) FUZZ_CHECK(is_cell_code(c));
  for (const auto& column : gap.cell)
    for (TileCode c : column) FUZZ_CHECK(is_cell_code(c));
}

// 39 bands of ESC 3 1, three passes of ESC L 952 columns and LF, and
// ESC 3 7 LF; then the gap row: ESC 3 1 and six passes. No pin above the
// fifth fires, and bit 01 only in pass 0.
void check_ibm_unit(const uint8_t* b) {
  constexpr size_t PASS = 4 + 952 + 1;
  constexpr size_t BAND = 3 + 3 * PASS + 4;
  auto check_pass = [](const uint8_t* p, int pass) {
    FUZZ_CHECK(bytes_at(p, {ESC, 0x4C, 0xB8, 0x03}));
    for (size_t i = 4; i < 4 + 952; ++i) {
      FUZZ_CHECK((p[i] & 0xF0) == 0);
      FUZZ_CHECK(pass == 0 || (p[i] & 0x01) == 0);
    }
    FUZZ_CHECK(p[PASS - 1] == LF);
  };
  for (int band = 0; band < CELL_ROWS; ++band) {
    const uint8_t* at = b + band * BAND;
    FUZZ_CHECK(bytes_at(at, {ESC, 0x33, 0x01}));
    for (int pass = 0; pass < 3; ++pass) check_pass(at + 3 + pass * PASS, pass);
    FUZZ_CHECK(bytes_at(at + 3 + 3 * PASS, {ESC, 0x33, 0x07, LF}));
  }
  const uint8_t* gap = b + CELL_ROWS * BAND;
  FUZZ_CHECK(bytes_at(gap, {ESC, 0x33, 0x01}));
  for (int pass = 0; pass < 6; ++pass) check_pass(gap + 3 + pass * PASS, pass % 3);
  static_assert(CELL_ROWS * BAND + 3 + 6 * PASS == ibm8::UNIT_BYTES);
}

// ESC 3 24, 13 lines of ESC * 33 952 columns of three bytes and LF, then the
// gap row: ESC 3 18 and one such line.
void check_lq_unit(const uint8_t* b) {
  constexpr size_t LINE = 5 + 3 * 952 + 1;
  auto check_line = [](const uint8_t* p) {
    FUZZ_CHECK(bytes_at(p, {ESC, 0x2A, 0x21, 0xB8, 0x03}));
    FUZZ_CHECK(p[LINE - 1] == LF);
  };
  FUZZ_CHECK(bytes_at(b, {ESC, 0x33, 0x18}));
  for (int line = 0; line < GRID_LINES; ++line) check_line(b + 3 + line * LINE);
  const uint8_t* gap = b + 3 + GRID_LINES * LINE;
  FUZZ_CHECK(bytes_at(gap, {ESC, 0x33, 0x12}));
  check_line(gap + 3);
  static_assert(3 + GRID_LINES * LINE + 3 + LINE == lq24::UNIT_BYTES);
}

// Stands in for the build's band printer inside the real print run.
void checked_print_unit(const UnitGrid& grid, const GapRow& gap, PrinterStream& out, Console& keys) {
  fuzz::WindowPrinter& printer = g_platform.printer;
  out.flush();
  if (g_units == 0) {
    FUZZ_CHECK(printer.used == sizeof SETUP_BYTES &&
               std::memcmp(printer.window, SETUP_BYTES, sizeof SETUP_BYTES) == 0);
  } else {
    FUZZ_CHECK(printer.used == 0);
  }
  printer.take();
  FUZZ_CHECK(g_platform.console.key_mode == 1);
  check_cells(grid, gap);

  g_real->print_unit(grid, gap, out, keys);
  out.flush();
  FUZZ_CHECK(!printer.overflow && printer.used == g_real->unit_bytes);
  if (g_real == &ibm8::BUILD) check_ibm_unit(printer.window);
  else check_lq_unit(printer.window);
  printer.take();
  ++g_units;
}

void print_chart(const Build& build) {
  g_real = &build;
  g_units = 0;
  Build checked = build;
  checked.print_unit = checked_print_unit;
  int code = -1;
  try {
    print_run(g_run, checked);
    end_program(EXIT_OK);
  } catch (const ProgramEnded& e) {
    code = e.code;
  }
  FUZZ_CHECK(code == EXIT_OK);
  FUZZ_CHECK(g_units == g_slots.last_unit + 1);
  fuzz::WindowPrinter& printer = g_platform.printer;
  FUZZ_CHECK(printer.closed);
  FUZZ_CHECK(printer.used == sizeof FINISH_BYTES &&
             std::memcmp(printer.window, FINISH_BYTES, sizeof FINISH_BYTES) == 0);
  FUZZ_CHECK(g_platform.console.key_mode == 0);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  g_run.platform = g_platform.install();
  SpanSource source(data, size);
  try {
    FUZZ_CHECK(read_report(source, g_run.people) == 0);  // memory never fails
  } catch (const ProgramEnded& e) {
    FUZZ_CHECK(e.code == 101);  // more than 300 people
    return 0;
  }
  PersonTable& people = g_run.people;
  if (people.last_person < 0) return 0;  // the program ends with exit code 1 here
  cut_event_texts(people);

  // With at most 300 people every slot the layout asks for exists, so no
  // internal error may stop it.
  clear_slot_table(g_run.slots);
  assign_slots(people, g_run.slots);
  classify_connectors(people, g_run.slots);
  extend_connectors(g_run.slots);
  check_slots(people, g_slots);

  print_chart(ibm8::BUILD);
  print_chart(lq24::BUILD);
  return 0;
}

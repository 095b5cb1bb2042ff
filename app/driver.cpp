#include "app/driver.h"

#include <cstring>

#include "app/fatal_error.h"
#include "layout/connectors.h"
#include "layout/slot_table.h"
#include "print/print_run.h"
#include "report/read_report.h"

namespace kin {

namespace {

// The program's tables: fixed size, static storage, alive until exit.
PersonTable g_people;
SlotTable g_slots;
UnitGrid g_grid;
GapRow g_gap;

constexpr size_t REPLY_MAX = 131;
char g_reply[REPLY_MAX + 1];

constexpr char AUTHORSHIP[] = "Copyright (c) 2026 the KINPRINT developers";

void write_raw(const char* text, size_t n) { platform().console->write(text, n); }

// A reply longer than REPLY_MAX: answered "I can't find" with the whole
// reply as typed, read and echoed piece by piece so that nothing overruns.
void refuse_long_reply(size_t len) {
  Console& con = *platform().console;
  say("I can't find ");
  write_raw(g_reply, len);
  bool complete = false;
  while (!complete) {
    if (!con.read_line(g_reply, REPLY_MAX, &len, &complete)) break;
    write_raw(g_reply, len);
  }
  say("\n");
}

}  // namespace

ByteSource& open_report(const char** reply) {
  Platform& p = platform();
  for (;;) {
    say("Input file name or q to quit: ");
    size_t len = 0;
    bool complete = false;
    if (!p.console->read_line(g_reply, REPLY_MAX, &len, &complete)) end_program(EXIT_OK);
    if (!complete) {
      refuse_long_reply(len);
      continue;
    }
    g_reply[len] = '\0';
    if (len == 0 || (len == 1 && (g_reply[0] == 'q' || g_reply[0] == 'Q'))) end_program(EXIT_OK);

    OpenResult result = OpenResult::kNotFound;
    ByteSource* source = nullptr;
    // A name with a NUL byte in it names no file.
    if (std::memchr(g_reply, '\0', len) == nullptr) result = p.files->open_report(g_reply, &source);
    if (result == OpenResult::kOpened) {
      *reply = g_reply;
      return *source;
    }
    say(result == OpenResult::kNotFound ? "I can't find " : "I can't open ");
    write_raw(g_reply, len);
    say("\n");
  }
}

void run_program(const Build& build) {
  say("%s%s\n", build.banner, AUTHORSHIP);
  say("Please make printer ready\n");
  const char* name = nullptr;
  ByteSource& report = open_report(&name);
  read_report(report, g_people);
  if (g_people.last_person < 0) {
    say("Sorry, I found no person in %s\n", name);
    end_program(EXIT_NO_PERSON);
  }
  clear_slot_table(g_slots);
  assign_slots(g_people, g_slots);
  classify_connectors(g_people, g_slots);
  extend_connectors(g_slots);
  print_run(g_people, g_slots, g_grid, g_gap, build);
  end_program(EXIT_OK);
}

}  // namespace kin

#include "app/driver.h"

#include <cstring>

#include "platform/exit.h"
#include "print/print_report.h"
#include "print/print_run.h"

namespace kin {

namespace {

// The program's run: its tables and printer stream, fixed size, static
// storage, alive until exit.
Run g_run;

constexpr size_t REPLY_MAX = 131;
char g_reply[REPLY_MAX + 1];

constexpr char AUTHORSHIP[] = "Copyright (c) 2026 the KINPRINT developers";

// A reply longer than REPLY_MAX: answered "I can't find" with the whole
// reply as typed, read and echoed piece by piece so that nothing overruns.
void refuse_long_reply(Console& con, size_t len) {
  say(con, "I can't find ");
  con.write(g_reply, len);
  bool complete = false;
  while (!complete) {
    if (!con.read_line(g_reply, REPLY_MAX, &len, &complete)) break;
    con.write(g_reply, len);
  }
  say(con, "\n");
}

}  // namespace

ByteSource& open_report(const Platform& p, const char** reply) {
  Console& con = *p.console;
  for (;;) {
    say(con, "Input file name or q to quit: ");
    size_t len = 0;
    bool complete = false;
    if (!con.read_line(g_reply, REPLY_MAX, &len, &complete)) end_program(EXIT_OK);
    if (!complete) {
      refuse_long_reply(con, len);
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
    say(con, result == OpenResult::kNotFound ? "I can't find " : "I can't open ");
    con.write(g_reply, len);
    say(con, "\n");
  }
}

void run_program(const Build& build, const Platform& platform) {
  Run& run = g_run;
  run.platform = platform;
  Console& con = *platform.console;
  say(con, "%s%s\n", build.banner, AUTHORSHIP);
  say(con, "Please make printer ready\n");
  const char* name = nullptr;
  ByteSource& report = open_report(platform, &name);
  print_report(run, report, name, build);
  end_program(EXIT_OK);
}

}  // namespace kin

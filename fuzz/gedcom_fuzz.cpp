// GEDCOM files of any bytes: either a clear exit-3 message or a file whose
// reports all fit the report reader: at most 300 people, lines the reader
// takes whole, every person line read back as one record.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "fuzz/fuzz_platform.h"
#include "gedcom/gedcom.h"
#include "platform/memory_source.h"
#include "report/read_report.h"

namespace {

kin::PersonTable g_table;

void check_report(const std::string& report) {
  size_t lines = 0, person_lines = 0;
  for (size_t at = 0; at < report.size();) {
    size_t end = report.find('\n', at);
    FUZZ_CHECK(end != std::string::npos);  // every line ends
    FUZZ_CHECK(end - at <= 130);           // the reader takes it as one line
    ++lines;
    if (lines > 3) {
      FUZZ_CHECK(report[at] == ' ');
      ++person_lines;
      std::string line = report.substr(at, end - at);
      FUZZ_CHECK(line.find("HEARTH LINE") == std::string::npos);
      FUZZ_CHECK(line.find("====") == std::string::npos);
      FUZZ_CHECK(line.find('\r') == std::string::npos);
      FUZZ_CHECK(line.find('\x1A') == std::string::npos);
    }
    at = end + 1;
  }
  FUZZ_CHECK(person_lines >= 1 && person_lines <= 300);
  kin::SpanSource in(reinterpret_cast<const uint8_t*>(report.data()), report.size());
  FUZZ_CHECK(kin::read_report(in, g_table) == 0);
  FUZZ_CHECK(static_cast<size_t>(g_table.last_person + 1) == person_lines);
  FUZZ_CHECK(g_table.person[0].generation == 0 && g_table.person[0].is_spouse != kin::SPOUSE_FLAG);
  // Each name fits the box's line of 27 whole: the given names (the blank
  // after them kept by the reader) and the surname with a blank between,
  // in 25 characters or exactly 27, never leaving two blanks in a row; with
  // no surname (its field one blank) the given names have 25.
  for (int i = 0; i <= g_table.last_person; ++i) {
    const kin::Person& p = g_table.person[i];
    size_t given = std::strlen(p.given_names), surname = std::strlen(p.surname);
    if (given > 0 && p.given_names[given - 1] == ' ') --given;
    if (std::strcmp(p.given_names, "Living ") == 0) continue;
    if (std::strcmp(p.surname, " ") == 0) FUZZ_CHECK(given <= 25);
    else FUZZ_CHECK(given + 1 + surname <= 25 || given + 1 + surname == 27);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace kin::gedcom;
  File file;
  Result r = file.parse(std::string(reinterpret_cast<const char*>(data), size), "f.ged");
  if (!r.ok()) {
    FUZZ_CHECK(r.exit_code == EXIT_NOT_GEDCOM);
    FUZZ_CHECK(r.message.rfind("f.ged ", 0) == 0 && r.message.back() == '\n');
    return 0;
  }
  Options options;
  options.this_year = 2026;
  for (int p = 0; p < file.people() && p < 4; ++p) {
    std::string out, notes;
    options.living = static_cast<Living>(p % 4);
    Result rr = file.report(p, options, out, notes);
    if (rr.ok()) check_report(out);
    else FUZZ_CHECK(rr.exit_code == EXIT_TOO_LARGE || rr.exit_code == EXIT_USAGE);
    std::vector<File::Part> parts;
    std::string index;
    if (file.split(p, options, parts, index, notes).ok())
      for (const File::Part& part : parts) check_report(part.report);
    int found = -1;
    (void)file.resolve(file.display_name(p), &found);
    (void)file.find("a", options);
  }
  return 0;
}

// The report reader on arbitrary bytes: it must end with a table that keeps
// its invariants, or through internal error 1, and nothing else.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "fuzz/fuzz_platform.h"
#include "platform/memory_source.h"
#include "report/read_report.h"

namespace {

kin::fuzz::FuzzPlatform g_platform;
kin::PersonTable g_table;

bool terminated(const char* text, size_t size) { return std::memchr(text, '\0', size) != nullptr; }

void check_table(const kin::PersonTable& t) {
  using namespace kin;
  FUZZ_CHECK(t.last_person >= -1 && t.last_person < MAX_PEOPLE);
  for (int16_t i = 0; i <= t.last_person; ++i) {
    const Person& p = t.person[i];
    FUZZ_CHECK(p.generation >= 0 && p.generation < GENERATIONS);
    FUZZ_CHECK(terminated(p.surname, sizeof p.surname));
    FUZZ_CHECK(terminated(p.given_names, sizeof p.given_names));
    FUZZ_CHECK(terminated(p.events, sizeof p.events));
    if (is_spouse_record(p)) {
      FUZZ_CHECK(p.parent == 0);
    } else if (p.generation == 0) {
      FUZZ_CHECK(p.parent == EMPTY);
    } else {
      // An earlier descendant one generation up, or 0 when there was none
      // (also for a first line of a later generation, which is record 0).
      if (p.parent != 0) {
        FUZZ_CHECK(p.parent > 0 && p.parent < i);
        const Person& up = t.person[p.parent];
        FUZZ_CHECK(!is_spouse_record(up) && up.generation == p.generation - 1);
      }
    }
  }
  // Records past the last one stay empty.
  for (int i = t.last_person + 1; i < MAX_PEOPLE; ++i) {
    const Person& p = t.person[i];
    FUZZ_CHECK(p.generation == 0 && p.parent == 0 && p.is_spouse == 0 && p.surname[0] == 0 &&
               p.given_names[0] == 0 && p.events[0] == 0);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  g_platform.install();
  kin::SpanSource source(data, size);
  try {
    FUZZ_CHECK(kin::read_report(source, g_table) == 0);  // memory never fails
  } catch (const kin::fuzz::ProgramEnded& e) {
    // Only the 301st person line stops the reader.
    FUZZ_CHECK(e.code == 101);
    FUZZ_CHECK(g_table.last_person == kin::MAX_PEOPLE - 1);
    return 0;
  }
  check_table(g_table);
  return 0;
}

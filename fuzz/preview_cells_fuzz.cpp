// The chart's cells read back from any stream the stream reader accepts:
// never a crash; a refusal only as a fault of the stream, at an offset
// within it; every box's lines made of the font's characters. The same
// bytes also go to the paper-size parser of --paper.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "fuzz/fuzz_platform.h"
#include "preview/chart.h"
#include "preview/page_size.h"

namespace {

using namespace kin::preview;

void check_line(const char* line) {
  const size_t n = std::strlen(line);
  FUZZ_CHECK(n <= 27);
  FUZZ_CHECK(n == 0 || (line[0] != ' ' && line[n - 1] != ' '));
  for (size_t k = 0; k < n; ++k) FUZZ_CHECK(line[k] >= 32 && line[k] < 127);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  {
    Printout printout;
    if (printout.feed(data, size) && printout.finish()) {
      std::vector<ChartBox> boxes;
      OutputError e;
      if (read_boxes(printout, &boxes, &e)) {
        int64_t unit = 0;
        for (const ChartBox& b : boxes) {
          FUZZ_CHECK(b.unit >= 1 && b.unit >= unit);
          FUZZ_CHECK(b.generation >= 0 && b.generation <= 6);
          unit = b.unit;
          for (int k = 0; k < 5; ++k) {
            check_line(b.lines[k]);
            FUZZ_CHECK(b.first[k] >= 3 && b.first[k] <= 30);
          }
        }
      } else {
        FUZZ_CHECK(e.kind == OutputError::kStream);
        FUZZ_CHECK(e.offset <= size);
        FUZZ_CHECK(std::strlen(e.message) > 0);
      }
    }
  }
  const std::string text(reinterpret_cast<const char*>(data), size < 64 ? size : 64);
  PageSize page;
  if (parse_page_size(text.c_str(), &page)) {
    FUZZ_CHECK(page.width >= 1 && page.width <= 200);
    FUZZ_CHECK(page.height >= 1 && page.height <= 200);
  }
  return 0;
}

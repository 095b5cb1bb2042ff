/*
 * Reads all the boxes before it prints the first, so a failed read leaves out untouched; the
 * result covers that read, not the fprintf calls.
 */
#include "preview/text_out.h"

#include <vector>

namespace kin::preview {

bool write_text(const Printout& printout, std::FILE* out, OutputError* error) {
  std::vector<ChartBox> boxes;
  if (!read_boxes(printout, &boxes, error)) return false;
  for (const ChartBox& b : boxes) {
    std::fprintf(out, "%lld\t%d\t%s\t%s\t%s\t%s\t%s\n", static_cast<long long>(b.unit), b.generation,
                 b.lines[0], b.lines[1], b.lines[2], b.lines[3], b.lines[4]);
  }
  return true;
}

}  // namespace kin::preview

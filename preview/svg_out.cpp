#include "preview/svg_out.h"

namespace kin::preview {

bool write_svg(const Paper&, const StreamStats&, const std::vector<ChartBox>&, std::FILE*, char* error,
               size_t error_size) {
  std::snprintf(error, error_size, "SVG output is not available yet");
  return false;
}

}  // namespace kin::preview

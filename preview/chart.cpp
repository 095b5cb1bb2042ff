/*
 * Turns a finished printout into one output format by handing its paper, statistics and boxes to
 * that format's writer. PNG is assembled here as a chain of row sources, from the renderer through
 * optional grey averaging to an optional crop. PDF and SVG first collect boxes when a text layer
 * is wanted. Failures, including exhausted memory, come back as false with the error filled in.
 */
#include "preview/chart.h"

#include <algorithm>
#include <cstdio>
#include <new>
#include <vector>

#include "preview/paper.h"
#include "preview/pdf_out.h"
#include "preview/png_out.h"
#include "preview/render.h"
#include "preview/svg_out.h"
#include "preview/text_out.h"

namespace kin::preview {

namespace {

constexpr double PNG_DPI = 150;
constexpr double TRIM_MARGIN = 0.1;  // inches of paper kept around the ink
constexpr double PDF_DPI = 300;

}  // namespace

bool write_chart(const Printout& printout, const OutputOptions& opts, std::FILE* out, OutputError* error) {
  *error = OutputError{};
  const StreamStats& stats = printout.stats();
  try {
    switch (opts.format) {
      case OutputFormat::kText:
        return write_text(printout, out, error);
      case OutputFormat::kPng: {
        RenderOptions rs;
        rs.family = stats.family;
        rs.dpi = opts.dpi > 0 ? opts.dpi : PNG_DPI;
        rs.crisp = opts.crisp;
        rs.upright = opts.upright;
        rs.first_row = 0;
        rs.end_row = stats.picture_rows();
        // Round dots as grey levels: each pixel the share of its samples
        // that hold ink. --crisp keeps one square a dot.
        const bool grey = !opts.crisp;
        // Rendered finer by this factor because the averaging shrinks it again, so the PNG ends at
        // the requested dpi.
        if (grey) rs.dpi *= GreyRows::SAMPLES;
        const Renderer r(printout.paper(), rs);
        const GreyRows greys(r);
        const ImageRows& whole = grey ? static_cast<const ImageRows&>(greys) : r;
        int64_t x = 0;
        int64_t y = 0;
        int64_t w = whole.width();
        int64_t h = whole.height();
        // The box is measured on the fine renderer, so only grey output needs it converted.
        if (opts.trim && ink_box(printout.paper(), r, TRIM_MARGIN, &x, &y, &w, &h) && grey) {
          // The box in the fine image's pixels, widened to whole grey pixels.
          const int64_t s = GreyRows::SAMPLES;
          // Far edges round up, and before x and y are divided. With s = 4, x = 10 and w = 9 give
          // x1 = 5, then x = 2 and w = 3.
          const int64_t x1 = (x + w + s - 1) / s;
          const int64_t y1 = (y + h + s - 1) / s;
          x /= s;
          y /= s;
          // Rounding up can pass the last whole grey pixel, hence the clamp.
          w = std::min(x1, whole.width()) - x;
          h = std::min(y1, whole.height()) - y;
        }
        const CroppedRows cropped(whole, x, y, w, h);
        return write_png(opts.trim ? static_cast<const ImageRows&>(cropped) : whole, out, error->message,
                         sizeof error->message);
      }
      case OutputFormat::kPdf: {
        std::vector<ChartBox> boxes;
        if (opts.text_layer && !read_boxes(printout, &boxes, error)) return false;
        OutputOptions o = opts;
        if (o.dpi <= 0) o.dpi = PDF_DPI;
        return write_pdf(printout.paper(), stats, boxes, o, out, error->message, sizeof error->message);
      }
      case OutputFormat::kSvg: {
        std::vector<ChartBox> boxes;
        if (opts.text_layer && !read_boxes(printout, &boxes, error)) return false;
        return write_svg(printout, boxes, out, error);
      }
      case OutputFormat::kPrn:
      case OutputFormat::kNone:
        std::snprintf(error->message, sizeof error->message, "%s is no picture format", format_name(opts.format));
        return false;
    }
  } catch (const std::bad_alloc&) {
    // Not kStream, which the command line would report as a stream fault with an offset.
    error->kind = OutputError::kRender;
    std::snprintf(error->message, sizeof error->message, "out of memory");
    return false;
  }
  return false;
}

}  // namespace kin::preview

#include "preview/pdf_out.h"

#include <cairo-pdf.h>
#include <cairo.h>
#include <fontconfig/fontconfig.h>

#include <algorithm>
#include <bit>
#include <cstring>
#include <memory>

#include "preview/render.h"

namespace kin::preview {

namespace {

cairo_status_t write_to(void* closure, const unsigned char* data, unsigned int length) {
  auto* out = static_cast<std::FILE*>(closure);
  return std::fwrite(data, 1, length, out) == length ? CAIRO_STATUS_SUCCESS : CAIRO_STATUS_WRITE_ERROR;
}

// Cairo's 1-bit images keep the first pixel in the lowest bit of a 32-bit
// word; the renderer's rows keep it in the highest bit of the first byte.
uint8_t reversed(uint8_t b) {
  b = static_cast<uint8_t>((b & 0xF0) >> 4 | (b & 0x0F) << 4);
  b = static_cast<uint8_t>((b & 0xCC) >> 2 | (b & 0x33) << 2);
  return static_cast<uint8_t>((b & 0xAA) >> 1 | (b & 0x55) << 1);
}

void copy_row(const uint8_t* from, size_t n, uint8_t* to) {
  if constexpr (std::endian::native == std::endian::little) {
    for (size_t k = 0; k < n; ++k) to[k] = reversed(from[k]);
  } else {
    std::memcpy(to, from, n);
  }
}

// What failed, in words: cairo's status texts tell memory running out as
// "out of memory" too, but under cairo's name.
void describe(cairo_status_t status, char* error, size_t error_size) {
  if (status == CAIRO_STATUS_NO_MEMORY) {
    std::snprintf(error, error_size, "out of memory");
  } else {
    std::snprintf(error, error_size, "cairo: %s", cairo_status_to_string(status));
  }
}

struct SurfaceDeleter {
  void operator()(cairo_surface_t* s) const { cairo_surface_destroy(s); }
};
struct ContextDeleter {
  void operator()(cairo_t* c) const { cairo_destroy(c); }
};
using Surface = std::unique_ptr<cairo_surface_t, SurfaceDeleter>;
using Context = std::unique_ptr<cairo_t, ContextDeleter>;

// After a failure the document is left as it is, not finished or freed:
// finishing it writes the rest of the file, which is removed anyway, and
// cairo can crash freeing a document whose pages it ran out of memory for.
// The program ends right after.
void abandon(Surface& pdf, Context& cr) {
  (void)cr.release();
  (void)pdf.release();
}

}  // namespace

bool units_on_sheet(const StreamStats& stats, int64_t sheet, int64_t* first, int64_t* last) {
  const FamilyGeometry& g = geometry(stats.family);
  const int64_t sheet_rows = int64_t{SHEET_INCHES} * g.rows_per_inch;
  const int64_t units = (stats.chart_rows + g.unit_rows - 1) / g.unit_rows;
  const int64_t a = (sheet * sheet_rows + g.unit_rows - 1) / g.unit_rows;
  const int64_t b = std::min(units, ((sheet + 1) * sheet_rows + g.unit_rows - 1) / g.unit_rows) - 1;
  *first = a + 1;
  *last = b + 1;
  return a <= b;
}

bool write_pdf(const Paper& paper, const StreamStats& stats, const PdfOptions& opts, std::FILE* out,
               char* error, size_t error_size) {
  const FamilyGeometry& g = geometry(stats.family);
  const int64_t sheet_rows = int64_t{SHEET_INCHES} * g.rows_per_inch;
  const int64_t sheets = std::max<int64_t>(1, (stats.paper_rows() + sheet_rows - 1) / sheet_rows);
  const double across = static_cast<double>(paper.columns()) / COLUMNS_PER_INCH * 72;
  const double along = SHEET_INCHES * 72.0;
  const double page_w = opts.upright ? along : across;
  const double page_h = opts.upright ? across : along;

  std::unique_ptr<cairo_surface_t, SurfaceDeleter> pdf(
      cairo_pdf_surface_create_for_stream(write_to, out, page_w, page_h));
  // A fixed creation date keeps the same stream giving the same file.
  cairo_pdf_surface_set_metadata(pdf.get(), CAIRO_PDF_METADATA_CREATE_DATE, "");
  cairo_pdf_surface_set_metadata(pdf.get(), CAIRO_PDF_METADATA_TITLE, "Descendant chart");
  std::unique_ptr<cairo_t, ContextDeleter> cr(cairo_create(pdf.get()));

  for (int64_t s = 0; s < sheets; ++s) {
    RenderOptions rs;
    rs.family = stats.family;
    rs.dpi = opts.dpi;
    rs.crisp = opts.crisp;
    rs.upright = opts.upright;
    rs.first_row = s * sheet_rows;
    rs.end_row = (s + 1) * sheet_rows;
    const Renderer r(paper, rs);
    std::unique_ptr<cairo_surface_t, SurfaceDeleter> image(cairo_image_surface_create(
        CAIRO_FORMAT_A1, static_cast<int>(r.width()), static_cast<int>(r.height())));
    if (cairo_surface_status(image.get()) != CAIRO_STATUS_SUCCESS) {
      describe(cairo_surface_status(image.get()), error, error_size);
      abandon(pdf, cr);
      return false;
    }
    cairo_surface_flush(image.get());
    uint8_t* data = cairo_image_surface_get_data(image.get());
    const size_t stride = static_cast<size_t>(cairo_image_surface_get_stride(image.get()));
    const size_t rb = r.row_bytes();
    constexpr int STRIP = 256;
    auto strip = std::make_unique<uint8_t[]>(rb * STRIP);
    for (int64_t first = 0; first < r.height(); first += STRIP) {
      const int rows = static_cast<int>(std::min<int64_t>(STRIP, r.height() - first));
      r.render(first, rows, strip.get());
      for (int k = 0; k < rows; ++k) {
        copy_row(strip.get() + static_cast<size_t>(k) * rb, rb,
                 data + static_cast<size_t>(first + k) * stride);
      }
    }
    cairo_surface_mark_dirty(image.get());

    cairo_save(cr.get());
    cairo_scale(cr.get(), 72.0 / opts.dpi, 72.0 / opts.dpi);
    cairo_set_source_rgb(cr.get(), 0, 0, 0);
    cairo_mask_surface(cr.get(), image.get(), 0, 0);
    cairo_restore(cr.get());

    // The label sits in the margin beyond the print line: the top of an
    // upright page, the right-hand strip of a page as printed.
    char label[120];
    int64_t a = 0;
    int64_t b = 0;
    if (units_on_sheet(stats, s, &a, &b)) {
      if (a == b) {
        std::snprintf(label, sizeof label, "Sheet %lld of %lld: unit %lld", static_cast<long long>(s + 1),
                      static_cast<long long>(sheets), static_cast<long long>(a));
      } else {
        std::snprintf(label, sizeof label, "Sheet %lld of %lld: units %lld to %lld",
                      static_cast<long long>(s + 1), static_cast<long long>(sheets),
                      static_cast<long long>(a), static_cast<long long>(b));
      }
    } else {
      std::snprintf(label, sizeof label, "Sheet %lld of %lld", static_cast<long long>(s + 1),
                    static_cast<long long>(sheets));
    }
    cairo_save(cr.get());
    cairo_select_font_face(cr.get(), "sans-serif", CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_NORMAL);
    cairo_set_font_size(cr.get(), 8);
    cairo_set_source_rgb(cr.get(), 0.3, 0.3, 0.3);
    if (opts.upright) {
      cairo_move_to(cr.get(), 18, 14);
    } else {
      cairo_move_to(cr.get(), page_w - 16, 18);
      cairo_rotate(cr.get(), 1.5707963267948966);
    }
    cairo_show_text(cr.get(), label);
    cairo_restore(cr.get());
    cairo_show_page(cr.get());
    if (cairo_status(cr.get()) != CAIRO_STATUS_SUCCESS) {
      describe(cairo_status(cr.get()), error, error_size);
      (void)image.release();  // still a source of the page the document holds
      abandon(pdf, cr);
      return false;
    }
  }
  cr.reset();
  cairo_surface_finish(pdf.get());
  const cairo_status_t status = cairo_surface_status(pdf.get());
  pdf.reset();
  // Cairo and fontconfig keep their caches until told to let go.
  cairo_debug_reset_static_data();
  FcFini();
  if (status != CAIRO_STATUS_SUCCESS) {
    describe(status, error, error_size);
    return false;
  }
  return true;
}

}  // namespace kin::preview

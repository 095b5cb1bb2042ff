/*
 * Builds one PDF from several printouts on a single cairo surface. The constructor opens the
 * surface, each drawing step appends pages, and finish closes it and reports what went wrong in
 * writing. pages_ and the document's units grow together, one unit for each page. Posters are
 * gathered in memory because their UserUnits are set in the complete PDF; other layouts go out
 * through the sink as cairo writes.
 */
#include "preview/book.h"

#include <cairo-pdf.h>
#include <cairo.h>
#include <fontconfig/fontconfig.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "preview/book_pages.h"
#include "preview/pdf_out.h"

namespace kin::preview {

int64_t pdf_pages(const Printout& printout, const OutputOptions& options) {
  return pdf_page_count(printout.paper(), printout.stats(), options);
}

std::string tile_of_box(PrinterFamily family, double paper_inches, int64_t units, const OutputOptions& options,
                        int64_t unit, int generation) {
  return pdf_tile_of_box(family, paper_inches, units, options, unit, generation);
}

std::string page_name(const PageSize& p) {
  struct Named {
    const char* name;
    double w, h;
  };
  static constexpr Named NAMES[] = {{"Letter", 8.5, 11}, {"A4", 8.27, 11.69}, {"Legal", 8.5, 14},
                                    {"A3", 11.69, 16.54}, {"Tabloid", 11, 17}};
  // Comparing the short side with the short side makes orientation irrelevant: 11 x 8.5 is Letter
  // too. The tolerance of 0.03 inches takes in sizes converted from millimetres, such as A4's 210
  // mm, which is 8.268 inches.
  const double w = std::min(p.width, p.height);
  const double h = std::max(p.width, p.height);
  for (const Named& n : NAMES) {
    if (std::abs(w - n.w) < 0.03 && std::abs(h - n.h) < 0.03) return n.name;
  }
  char s[64];
  std::snprintf(s, sizeof s, "%.2f x %.2f inches", w, h);
  return s;
}

// Cairo keeps the address of bytes or sink for as long as the surface lives, so this stays in one
// place on the heap, owned by the book.
struct PdfBook::Document {
  cairo_surface_t* surface = nullptr;
  cairo_t* cr = nullptr;
  std::FILE* out = nullptr;
  PdfSink sink{nullptr};
  // Posters: the file is held until its long pages are given their
  // UserUnit, each page's unit in order.
  bool held = false;
  std::string bytes;
  std::vector<double> units;
  PdfDocument pages() const { return PdfDocument{surface, cr}; }
};

PdfBook::PdfBook(const OutputOptions& options, std::FILE* out) : doc_(std::make_unique<Document>()), options_(options) {
  if (options_.dpi <= 0) options_.dpi = 300;
  doc_->out = out;
  doc_->sink.out = out;
  doc_->held = options_.layout == PdfLayout::kPoster;
  // The 72 x 72 points are only a starting size; the overview and index pages set their own before
  // they draw.
  doc_->surface = doc_->held ? cairo_pdf_surface_create_for_stream(pdf_write_to_string, &doc_->bytes, 72, 72)
                             : cairo_pdf_surface_create_for_stream(pdf_write_to, &doc_->sink, 72, 72);
  // A fixed creation date keeps the same family giving the same file.
  cairo_pdf_surface_set_metadata(doc_->surface, CAIRO_PDF_METADATA_CREATE_DATE, "");
  cairo_pdf_surface_set_metadata(doc_->surface, CAIRO_PDF_METADATA_TITLE, "Descendant charts");
  doc_->cr = cairo_create(doc_->surface);
}

PdfBook::~PdfBook() {
  // After a failure of cairo's the document is left as it is (as a single
  // chart's is): the program ends right after and removes the file.
  if (broken_ || doc_->cr == nullptr) return;
  // Reached when the book is dropped without finish, which sets cr to null. Destroying the surface
  // may still write, and doc_ is alive until this body ends.
  cairo_destroy(doc_->cr);
  cairo_surface_destroy(doc_->surface);
}

// Always returns false, so that a step can return its result directly. A cairo context keeps its
// first error, so the status read here still tells what stopped the drawing.
bool PdfBook::failed(OutputError* error, const char* what) {
  const cairo_status_t s = cairo_status(doc_->cr);
  if (s != CAIRO_STATUS_SUCCESS) {
    broken_ = true;
    std::snprintf(error->message, sizeof error->message, "%s",
                  s == CAIRO_STATUS_NO_MEMORY ? "out of memory" : cairo_status_to_string(s));
  } else if (what != nullptr) {
    std::snprintf(error->message, sizeof error->message, "%s", what);
  }
  error->kind = OutputError::kRender;
  return false;
}

bool PdfBook::overview(const BookContents& contents, OutputError* error) {
  const bool ok = draw_overview(doc_->cr, doc_->surface, contents, options_.page, options_.margin, &pages_);
  // Only the new pages get this value, as resize leaves the earlier entries alone: two overview
  // pages and then three chart pages of unit 2 give 1, 1, 2, 2, 2.
  doc_->units.resize(static_cast<size_t>(pages_), 1);
  return ok || failed(error, nullptr);
}

bool PdfBook::chart(const Printout& printout, const std::vector<ChartBox>& boxes, const std::vector<PageNote>& notes,
                    OutputError* error) {
  bool cairo_failed = false;
  double unit = 1;
  const bool ok = add_pdf_pages(doc_->pages(), printout.paper(), printout.stats(), boxes, notes, options_,
                                error->message, sizeof error->message, &cairo_failed, &pages_, &unit);
  doc_->units.resize(static_cast<size_t>(pages_), unit);
  if (ok) return true;
  // Only a failure of cairo's marks the book broken; after any other, the destructor still
  // releases the context and the surface.
  broken_ = broken_ || cairo_failed;
  error->kind = OutputError::kRender;
  return false;
}

bool PdfBook::index(const std::vector<IndexEntry>& index, OutputError* error) {
  const bool ok = draw_index(doc_->cr, doc_->surface, index, options_.page, options_.margin, &pages_);
  doc_->units.resize(static_cast<size_t>(pages_), 1);
  return ok || failed(error, nullptr);
}

bool PdfBook::finish(OutputError* error) {
  // The step that broke the book has already filled in its error, so this one is left untouched.
  if (broken_) return false;
  cairo_destroy(doc_->cr);
  doc_->cr = nullptr;
  // Finishing writes out the rest of the PDF, so the status is read after it, and before the
  // surface is released. No page can be added from here on.
  cairo_surface_finish(doc_->surface);
  const cairo_status_t status = cairo_surface_status(doc_->surface);
  cairo_surface_destroy(doc_->surface);
  // Cairo and fontconfig keep their caches until told to let go.
  cairo_debug_reset_static_data();
  // Fontconfig is shut down after cairo has dropped its caches, which hold fontconfig's objects.
  FcFini();
  error->kind = OutputError::kRender;
  // Asked before cairo's own status, because the errno value names the cause more closely.
  if (doc_->sink.error != 0) {
    std::snprintf(error->message, sizeof error->message, "cannot write the PDF: %s", std::strerror(doc_->sink.error));
    errno = doc_->sink.error;  // for the caller's message about its stream
    return false;
  }
  if (status != CAIRO_STATUS_SUCCESS) {
    std::snprintf(error->message, sizeof error->message, "%s",
                  status == CAIRO_STATUS_NO_MEMORY ? "out of memory" : cairo_status_to_string(status));
    return false;
  }
  // Without holding, the bytes have already gone to the sink.
  if (!doc_->held) return true;
  if (!set_user_units(&doc_->bytes, doc_->units)) {
    std::snprintf(error->message, sizeof error->message, "cairo: the posters' pages could not be given their UserUnit");
    return false;
  }
  if (std::fwrite(doc_->bytes.data(), 1, doc_->bytes.size(), doc_->out) == doc_->bytes.size()) return true;
  std::snprintf(error->message, sizeof error->message, "cannot write the PDF");
  return false;
}

}  // namespace kin::preview

// The kinpreview library's face for a book: several printouts in one PDF,
// an overview of the charts first, each chart's pages with notes in their
// margins (outside the picture of the paper), and the name index last.
//
//   kin::preview::PdfBook book(options, out);     // options.format is kPdf
//   book.overview(contents, &e);                  // optional
//   for each chart: book.chart(printout, boxes, notes, &e);
//   book.index(contents.index, &e);               // optional
//   book.finish(&e);                              // then check `out`
//
// Any step that fails leaves the book unfinished: the caller removes the file.
#pragma once

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "preview/book_contents.h"
#include "preview/output_options.h"
#include "preview/printout.h"

namespace kin::preview {

// The pages write_chart makes of a printout as a PDF; -1 when they cannot
// be laid out.
int64_t pdf_pages(const Printout& printout, const OutputOptions& options);

// The tile (--tiles) that holds the middle of the box of `generation` in
// `unit` (from 1) of a chart of `units` units, as the tiles' labels name
// it: "B4"; empty when the tiles cannot be laid out.
std::string tile_of_box(PrinterFamily family, double paper_inches, int64_t units, const OutputOptions& options,
                        int64_t unit, int generation);

// "Letter", "A4", "Legal", "A3", "Tabloid", or "8.00 x 10.00 inches".
std::string page_name(const PageSize& page);

class PdfBook {
 public:
  PdfBook(const OutputOptions& options, std::FILE* out);
  ~PdfBook();
  PdfBook(const PdfBook&) = delete;
  PdfBook& operator=(const PdfBook&) = delete;

  bool overview(const BookContents& contents, OutputError* error);
  // The chart's pages as write_chart lays them (`boxes` its text layer, as
  // read_boxes gives them; empty for none).
  bool chart(const Printout& printout, const std::vector<ChartBox>& boxes, const std::vector<PageNote>& notes,
             OutputError* error);
  bool index(const std::vector<IndexEntry>& index, OutputError* error);
  bool finish(OutputError* error);
  int pages() const { return pages_; }

 private:
  struct Document;
  bool failed(OutputError* error, const char* what);
  std::unique_ptr<Document> doc_;
  OutputOptions options_;
  bool broken_ = false;  // cairo failed: the document is never finished
  int pages_ = 0;
};

}  // namespace kin::preview

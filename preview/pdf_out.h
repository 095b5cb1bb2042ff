// The PDF writer: the chart on pages for any printer. Each page's ink is an
// image of the paper at the page's resolution; the boxes' text lies under
// it as white text, so a viewer finds and copies the names. Layouts:
// - fit (the default): each 11-inch sheet scaled to fit inside the
//   page's margins, centred, its label and scale above it;
// - actual size: each sheet at full size on a page of its own size;
// - tiles: the chart at a scale over as many pages as it needs, with
//   overlap, crop and alignment marks, after an overview page;
// - poster: the whole chart on one long page (PDF UserUnit past 200 inches).
#pragma once

#include <cairo.h>

#include <cstddef>
#include <cstdio>
#include <string>
#include <vector>

#include "preview/output_options.h"
#include "preview/paper.h"
#include "preview/stream_stats.h"

namespace kin::preview {

// `boxes` holds the text to lay under the ink (empty: none).
bool write_pdf(const Paper& paper, const StreamStats& stats, const std::vector<ChartBox>& boxes,
               const OutputOptions& opts, std::FILE* out, char* error, size_t error_size);

// Where cairo's bytes go. A failed write is kept here and not told to
// cairo: a document whose writing failed cairo leaves unfinished and holds
// on to, so it is let finish into nothing, and the writer fails with the
// write's own errno once it is freed.
struct PdfSink {
  std::FILE* out;
  int error = 0;
};
// Cairo's write functions: into a PdfSink, and into a std::string held
// until the file is mended (a poster's UserUnit).
cairo_status_t pdf_write_to(void* sink, const unsigned char* data, unsigned int length);
cairo_status_t pdf_write_to_string(void* text, const unsigned char* data, unsigned int length);

// A PDF document open for pages (a book's).
struct PdfDocument {
  cairo_surface_t* surface = nullptr;
  cairo_t* cr = nullptr;
};

// As write_pdf, the chart's pages after those `doc` has, each with the
// notes of the units it shows in a band at its foot; *pages counts them on,
// and *user_unit is the UserUnit its pages need (a long poster's; else 1).
// *cairo_failed tells a failure of cairo's, after which the document must
// not be finished.
bool add_pdf_pages(const PdfDocument& doc, const Paper& paper, const StreamStats& stats,
                   const std::vector<ChartBox>& boxes, const std::vector<PageNote>& notes, const OutputOptions& opts,
                   char* error, size_t error_size, bool* cairo_failed, int* pages, double* user_unit);

// As set_user_unit, each page (in the file's order) its own unit; a unit of
// 1 is left unwritten. False when the pages are not as many as the units.
bool set_user_units(std::string* pdf, const std::vector<double>& units);

// The tile (--tiles) that holds the middle of the box of `generation` in
// `unit` (from 1) of a chart of `units` units: "B4"; empty when the tiles
// cannot be laid out.
std::string pdf_tile_of_box(PrinterFamily family, double paper_inches, int64_t units, const OutputOptions& opts,
                            int64_t unit, int generation);

// The pages write_pdf makes of the chart; -1 when they cannot be laid out.
int64_t pdf_page_count(const Paper& paper, const StreamStats& stats, const OutputOptions& opts);

// The units (counted from 1) that start on sheet `sheet` (from 0): false
// when none does.
bool units_on_sheet(const StreamStats& stats, int64_t sheet, int64_t* first, int64_t* last);

// The units (from 1) whose strips reach into paper rows [first_row, end_row).
bool units_in_rows(const StreamStats& stats, int64_t first_row, int64_t end_row, int64_t* first, int64_t* last);

// Inserts "/UserUnit u" into the page dictionaries of a PDF that cairo
// wrote, and moves the cross-reference table's offsets to match. False
// when the file is not laid out as expected.
bool set_user_unit(std::string* pdf, double unit);

}  // namespace kin::preview

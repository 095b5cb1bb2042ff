// The pages of a book that are not a chart's: the overview of its charts,
// the name index, and the notes in a chart's page margins. Text in a clear
// typeface, real text a viewer selects and finds.
#pragma once

#include <cairo.h>

#include <vector>

#include "preview/book_contents.h"
#include "preview/output_options.h"

namespace kin::preview {

// Inches kept at the foot of a chart's page for its notes.
constexpr double NOTES_BAND = 0.45;

// The notes in the band at (x, y), w wide and h high, in the user space of
// the page (72 a unit, or 72 / UserUnit), a line each, in columns.
void draw_notes(cairo_t* cr, const std::vector<const char*>& lines, double x, double y, double w, double h);

// The overview page(s): the title, the charts and a tree of how they join.
// Each begins a page of `page` (portrait) itself and counts it in *pages;
// false when cairo failed.
bool draw_overview(cairo_t* cr, cairo_surface_t* pdf, const BookContents& book, const PageSize& page,
                   double margin, int* pages);

// The name index in columns, on as many pages as it takes.
bool draw_index(cairo_t* cr, cairo_surface_t* pdf, const std::vector<IndexEntry>& index, const PageSize& page,
                double margin, int* pages);

}  // namespace kin::preview

// What a picture of a chart is asked to be, and what comes back: the
// output formats and PDF layouts, the options every writer takes, the
// person boxes read back from the paper, and the error a writer reports.
#pragma once

#include <cstdint>
#include <string>

#include "shell/output_format.h"

namespace kin::preview {

// The formats are the shell's one list (shell/output_format.h); the writers
// write kPng, kPdf, kSvg and kText, the last one line per person box, in
// unit order (generation 0 first in a unit): the unit (from 1), the
// generation and the five text lines, separated by tabs, each line without
// the blanks around it.
using OutputFormat = shell::OutputFormat;

// How a PDF lays the chart on its pages.
enum class PdfLayout : uint8_t {
  kFit,         // each 11-inch sheet scaled to fit inside the page's margins, centred
  kActualSize,  // each sheet at full size on a page of its own size
  kTiles,       // the chart at `scale` across as many pages as it needs, and an overview page
  kPoster,      // the whole chart on one long page
};

// A page, in inches, as it is named (portrait: width <= height for the
// named sizes; the writers turn it as the chart needs).
struct PageSize {
  double width = 8.5;
  double height = 11;
};

struct OutputOptions {
  OutputFormat format = OutputFormat::kPng;
  // PNG: pixels per inch; PDF: resolution of the pages' images. 0 is the
  // format's default (PNG 150, PDF 300). SVG is vectors and ignores it.
  double dpi = 0;
  bool crisp = false;    // PNG and PDF: one square per dot position; no grey levels in a PNG
  bool trim = false;     // PNG: cropped to the ink plus a small margin
  bool upright = true;   // PNG and an actual-size PDF: false keeps the printer's orientation

  // PDF only.
  PageSize page;                          // the size of the pages
  double margin = 0.25;                   // inches kept clear on every side of a page
  PdfLayout layout = PdfLayout::kFit;
  double scale = 1;                       // kTiles: the chart's size, 1 full size
  double overlap = 0.5;                   // kTiles: inches each page repeats of its neighbour
  double poster_height = 0;               // kPoster: the chart's height, inches; 0 its own

  // PDF and SVG: the boxes' text as invisible text at its place, so that
  // a viewer finds a name and copying gives it. The text is read back from
  // the printed cells; a cell that is no glyph of the family is a fault.
  bool text_layer = true;
};

struct OutputError {
  enum Kind : uint8_t {
    kStream,  // the stream holds a cell that is no glyph: `offset` tells where
    kRender,  // the picture cannot be made (too large, no memory, a library failed)
  };
  Kind kind = kRender;
  uint64_t offset = 0;
  char message[256] = {};
};

// A note beside the pages of a chart, outside its picture (a book's: where
// a branch goes on, where the chart hangs): it stands on every page that
// shows its unit.
struct PageNote {
  int64_t unit;  // from 1
  std::string text;
};

// One person box read back from the paper.
struct ChartBox {
  int64_t unit;        // from 1, as the PDF's sheet labels count
  int generation;      // 0 .. 6
  char lines[5][56];   // the five text lines (UTF-8), without the blanks around them
  int8_t first[5];     // the cell row (3 .. 29) of each line's first character
  int8_t count[5];     // the characters (cells) of each line
};

}  // namespace kin::preview

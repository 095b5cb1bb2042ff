// The kinpreview library's face for the programs that make pictures of a
// chart (kinprint-preview, kinprint-chart): a printer stream read into
// paper, and that paper written as PDF, SVG, PNG or plain text.
//
//   kin::preview::Printout printout;                // family found from the stream
//   if (!printout.feed(bytes, n) || !printout.finish()) { ... printout.error() ... }
//   kin::preview::OutputOptions o;
//   o.format = kin::preview::OutputFormat::kPdf;
//   o.page = kin::preview::system_page_size();      // what the user's system prints on
//   kin::preview::OutputError e;
//   if (!kin::preview::write_chart(printout, o, out, &e)) { ... e.kind, e.offset, e.message ... }
//
// Every writer streams to `out`; none holds the whole picture. Writing the
// bytes is the caller's concern: check ferror/fclose of `out` afterwards.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <vector>

#include "preview/paper.h"
#include "preview/stream.h"

namespace kin::preview {

enum class OutputFormat : uint8_t {
  kPng,
  kPdf,
  kSvg,
  // One line per person box, in unit order (generation 0 first in a
  // unit): the unit (from 1), the generation and the five text lines,
  // separated by tabs, each line without the blanks around it.
  kText,
};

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

// "letter", "a4", "legal", "a3", "tabloid" (any case), or "WxH" in inches,
// or with a unit: "210x297mm", "21x29.7cm", "8.5x11in". False for anything
// else, or a side under 1 or over 200 inches.
bool parse_page_size(const char* text, PageSize* out);
// The page size the system prints on, found as Debian's tools find it
// (PAPERSIZE, then the system's papersize file, then the locale's
// LC_PAPER), else Letter.
PageSize system_page_size();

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

// Where each bit image of the stream lay, so that a fault found on the
// paper can be told by its byte offset.
class ImageLog;

// A printer stream played into paper: what the printer put out, and
// where each bit image of the stream landed on it.
class Printout {
 public:
  // `forced`: the family, or kUnknown to find it from the stream;
  // `paper_inches`: the fanfold paper's width; `draw` false only checks the
  // stream and leaves the paper white.
  explicit Printout(PrinterFamily forced = PrinterFamily::kUnknown,
                    double paper_inches = DEFAULT_PAPER_INCHES, bool draw = true);
  ~Printout();
  Printout(const Printout&) = delete;
  Printout& operator=(const Printout&) = delete;

  // As StreamReader's: the next piece of the stream, then its end.
  bool feed(const uint8_t* data, size_t n);
  bool finish();

  const StreamStats& stats() const;
  const StreamError& error() const;
  uint64_t offset() const;  // bytes read so far
  const Paper& paper() const { return *paper_; }
  const ImageLog& log() const { return *log_; }

 private:
  std::unique_ptr<Paper> paper_;
  std::unique_ptr<ImageLog> log_;
  std::unique_ptr<StreamReader> reader_;
};

// Writes the chart (after a successful finish()) in opts.format to out.
// PDF, SVG and text read the boxes back from the cells first (PDF and SVG
// only with text_layer), so a cell that is no glyph fails them with kStream
// before a byte is written.
bool write_chart(const Printout& printout, const OutputOptions& opts, std::FILE* out, OutputError* error);

// One person box read back from the paper.
struct ChartBox {
  int64_t unit;        // from 1, as the PDF's sheet labels count
  int generation;      // 0 .. 6
  char lines[5][56];   // the five text lines (UTF-8), without the blanks around them
  int8_t first[5];     // the cell row (3 .. 29) of each line's first character
  int8_t count[5];     // the characters (cells) of each line
};

// Every box of the chart in order (unit by unit, generation 0 first).
// False at the first cell that is no glyph, with `error` telling it.
bool read_boxes(const Printout& printout, std::vector<ChartBox>* boxes, OutputError* error);

}  // namespace kin::preview

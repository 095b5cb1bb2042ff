// A printer stream played into paper, and the person boxes read back from
// its cells (each matched against the glyph set the printing programs print
// from), so that a writer can lay the text where it was printed.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "preview/output_options.h"
#include "preview/stream_stats.h"

namespace kin::preview {

class Paper;
class StreamReader;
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
  const Paper& paper() const;
  const ImageLog& log() const;
  size_t paper_bytes() const;  // memory the paper's raster holds

 private:
  std::unique_ptr<Paper> paper_;
  std::unique_ptr<ImageLog> log_;
  std::unique_ptr<StreamReader> reader_;
};

// Every box of the chart in order (unit by unit, generation 0 first).
// False at the first cell that is no glyph, with `error` telling it.
bool read_boxes(const Printout& printout, std::vector<ChartBox>* boxes, OutputError* error);

}  // namespace kin::preview

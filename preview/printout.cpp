/*
 * Chains a stream reader to an image log and the log to the paper, then forwards each call to one
 * of the three.
 */
#include "preview/printout.h"

#include <cmath>

#include "preview/image_log.h"
#include "preview/paper.h"
#include "preview/stream.h"

namespace kin::preview {

Printout::Printout(PrinterFamily forced, double paper_inches, bool draw) {
  const int32_t columns = static_cast<int32_t>(std::lround(paper_inches * COLUMNS_PER_INCH));
  paper_ = std::make_unique<Paper>(columns);
  log_ = std::make_unique<ImageLog>(paper_.get());
  reader_ = std::make_unique<StreamReader>(forced, paper_->line_columns(), draw ? log_.get() : nullptr);
  // The reader takes the log's pointer when it is built, so the log can be given the reader only
  // afterwards.
  log_->attach(reader_.get());
}

// Defaulted here because unique_ptr needs complete types to delete, and the header only
// forward-declares these classes.
Printout::~Printout() = default;

bool Printout::feed(const uint8_t* data, size_t n) { return reader_->feed(data, n); }
bool Printout::finish() { return reader_->finish(); }
const StreamStats& Printout::stats() const { return reader_->stats(); }
const StreamError& Printout::error() const { return reader_->error(); }
uint64_t Printout::offset() const { return reader_->offset(); }
const Paper& Printout::paper() const { return *paper_; }
const ImageLog& Printout::log() const { return *log_; }
size_t Printout::paper_bytes() const { return paper_->bytes(); }

}  // namespace kin::preview

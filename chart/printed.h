// The printer's bytes of kinprint-chart's runs, as the printing core hands
// them to its printer.
#pragma once

#include <cerrno>
#include <cstdio>
#include <memory>

#include "platform/batch/batch.h"
#include "preview/printout.h"

namespace kin::chart {

// The printer's bytes: into the output file for a printer file, and always
// through kinprint-preview's reader, which checks them and counts the paper
// (the summary's figures) and, for a picture, lays the dots on the paper.
class Printed : public batch::ByteSink {
 public:
  // With a file, the bytes go there too and the paper stays white.
  // `quiet`: a failed write to the file is left for the file's owner to
  // tell (a --split folder's), not told to the printing core.
  void start(preview::PrinterFamily family, std::FILE* file, double paper_inches, bool quiet = false) {
    file_ = file;
    quiet_ = quiet;
    ok_ = true;
    printout_.reset();
    printout_ = std::make_unique<preview::Printout>(family, paper_inches, file == nullptr);
  }
  // Lets the paper go (a book's charts are printed one at a time).
  void release() { printout_.reset(); }

  int put(const uint8_t* data, size_t n) override {
    if (ok_) ok_ = printout_->feed(data, n);
    if (file_ != nullptr && std::fwrite(data, 1, n, file_) != n && !quiet_) return errno != 0 ? errno : EIO;
    return 0;
  }
  bool finish() { return ok_ && printout_->finish(); }
  const preview::Printout& printout() const { return *printout_; }

 private:
  std::unique_ptr<preview::Printout> printout_;
  std::FILE* file_ = nullptr;
  bool quiet_ = false;
  bool ok_ = true;
};

}  // namespace kin::chart

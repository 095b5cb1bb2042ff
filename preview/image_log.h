// The log of where every bit image of a stream landed on the paper, so
// that a cell read back as no glyph can be told by the byte offset of the
// bit image that printed it.
#pragma once

#include <algorithm>
#include <cstdint>
#include <vector>

#include "preview/stream.h"

namespace kin::preview {

// Every bit image of the stream, in stream order (so by row, as the paper
// only moves down): its row, its columns and the offset of its first data
// byte. It passes the dots on to the paper.
class ImageLog : public DotSink {
 public:
  struct Image {
    int64_t row;
    int32_t first_column;
    int32_t end_column;
    uint64_t offset;
  };

  ImageLog(DotSink* next) : next_(next) {}
  void attach(const StreamReader* reader) { reader_ = reader; }

  void image(PrinterFamily f, int64_t row, int32_t column, const uint8_t* data, int32_t count) override {
    family_ = f;
    const uint64_t at = reader_->image_offset();
    if (!images_.empty() && images_.back().offset == at) {
      images_.back().end_column = column + count;
    } else {
      // The programs send one bit image a row. Of more, the first
      // IMAGES_PER_ROW are kept, so that no stream makes the log larger
      // than a few entries for each row of the longest paper.
      same_row_ = !images_.empty() && images_.back().row == row ? same_row_ + 1 : 0;
      if (same_row_ < IMAGES_PER_ROW) images_.push_back({row, reader_->image_column(), column + count, at});
    }
    next_->image(f, row, column, data, count);
  }

  // The offset of the cell's first byte: in the bit image at `row` (the
  // band or line that prints the cell's first dot row), byte `byte` of its
  // column `first`; else in the earliest image whose pins reach dot rows
  // top .. top + rows - 1 there; else `otherwise`.
  uint64_t offset_of(int64_t row, int byte, int64_t top, int rows, int32_t first, uint64_t otherwise) const {
    const PrinterGeometry& g = geometry(family_);
    const int64_t span = int64_t{g.pins - 1} * g.pin_pitch + 1;
    auto covers = [&](const Image& i) { return i.first_column <= first && i.end_column > first; };
    auto at = [&](const Image& i, int b) {
      return i.offset + static_cast<uint64_t>(first - i.first_column) * static_cast<uint64_t>(g.bytes_per_column) +
             static_cast<uint64_t>(b);
    };
    auto by_row = [](const Image& i, int64_t r) { return i.row < r; };
    for (auto it = std::lower_bound(images_.begin(), images_.end(), row, by_row);
         it != images_.end() && it->row == row; ++it) {
      if (covers(*it)) return at(*it, byte);
    }
    for (auto it = std::lower_bound(images_.begin(), images_.end(), top - span + 1, by_row);
         it != images_.end() && it->row < top + rows; ++it) {
      if (covers(*it)) return at(*it, 0);
    }
    return otherwise;
  }

 private:
  static constexpr int IMAGES_PER_ROW = 2;
  DotSink* next_;
  const StreamReader* reader_ = nullptr;
  int same_row_ = 0;
  PrinterFamily family_ = PrinterFamily::kIbm8;
  std::vector<Image> images_;
};

}  // namespace kin::preview

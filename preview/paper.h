// The paper as the printer left it: one bit per dot position, black where a
// pin fired. Rows are the family's native steps down the paper (1/216 or
// 1/180 inch), columns 1/120 inch across, counted from the paper's left
// edge. Only stretches of paper that hold ink take memory.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "preview/stream.h"

namespace kin::preview {

constexpr double DEFAULT_PAPER_INCHES = 8.5;
// The print line starts this far from the paper's left edge.
constexpr int32_t LEFT_MARGIN_COLUMNS = COLUMNS_PER_INCH / 4;

class Paper : public DotSink {
 public:
  // Each block holds BLOCK_ROWS rows of every column; a column's bits lie
  // together, so a strip of columns down the whole paper reads memory in order.
  static constexpr int BLOCK_ROWS = 2048;
  static constexpr int WORDS_PER_COLUMN = BLOCK_ROWS / 64;

  explicit Paper(int32_t columns, int32_t margin = LEFT_MARGIN_COLUMNS);

  void image(Family f, int64_t row, int32_t column, const uint8_t* data, int32_t count) override;

  int32_t columns() const { return columns_; }
  int32_t margin() const { return margin_; }
  // Columns of the print line, from the margin to the paper's right edge.
  int32_t line_columns() const { return columns_ - margin_; }
  bool dot(int32_t column, int64_t row) const;
  void set(int32_t column, int64_t row);

  int64_t block_count() const { return static_cast<int64_t>(blocks_.size()); }
  // The WORDS_PER_COLUMN words of one column in one block (bit k of word w is
  // row block * BLOCK_ROWS + 64 w + k), or nullptr where the block holds no ink.
  const uint64_t* column_words(int64_t block, int32_t column) const {
    const auto& b = blocks_[static_cast<size_t>(block)];
    return b ? b.get() + static_cast<size_t>(column) * WORDS_PER_COLUMN : nullptr;
  }
  // Bytes held by the raster.
  size_t bytes() const { return held_ * block_bytes(); }

 private:
  uint64_t* block_for(int64_t row);
  size_t block_bytes() const { return static_cast<size_t>(columns_) * WORDS_PER_COLUMN * 8; }

  int32_t columns_;
  int32_t margin_;
  std::vector<std::unique_ptr<uint64_t[]>> blocks_;
  size_t held_ = 0;
};

}  // namespace kin::preview

// The paper as the printer left it: one bit per dot position, black where a
// pin fired. Rows are the family's native steps down the paper (1/216 or
// 1/180 inch), columns 1/120 inch across, counted from the paper's left
// edge. Only stretches of paper that hold ink take memory.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "preview/stream.h"

namespace kin::preview {

// The print line starts this far from the paper's left edge.
constexpr int32_t LEFT_MARGIN_COLUMNS = COLUMNS_PER_INCH / 4;

class Paper : public DotSink {
 public:
  // Each block holds BLOCK_ROWS rows of every column, in tiles of
  // TILE_COLUMNS columns that take memory only once they hold ink (most of
  // a chart is white). A column's bits lie together, so a strip of columns
  // down the whole paper reads memory in order.
  static constexpr int BLOCK_ROWS = 2048;
  static constexpr int WORDS_PER_COLUMN = BLOCK_ROWS / 64;
  static constexpr int TILE_COLUMNS = 64;

  explicit Paper(int32_t columns, int32_t margin = LEFT_MARGIN_COLUMNS);
  ~Paper();
  Paper(const Paper&) = delete;
  Paper& operator=(const Paper&) = delete;

  void image(PrinterFamily f, int64_t row, int32_t column, const uint8_t* data, int32_t count) override;

  int32_t columns() const { return columns_; }
  int32_t margin() const { return margin_; }
  // Columns of the print line, from the margin to the paper's right edge.
  int32_t line_columns() const { return columns_ - margin_; }
  bool dot(int32_t column, int64_t row) const;
  void set(int32_t column, int64_t row);

  int64_t block_count() const { return block_count_; }
  // The WORDS_PER_COLUMN words of one column in one block (bit k of word w is
  // row block * BLOCK_ROWS + 64 w + k), or nullptr where the column's tile
  // of the block holds no ink.
  const uint64_t* column_words(int64_t block, int32_t column) const {
    const uint64_t* t = tiles_[static_cast<size_t>(block) * tiles_per_block_ +
                               static_cast<size_t>(column / TILE_COLUMNS)];
    return t != nullptr ? t + static_cast<size_t>(column % TILE_COLUMNS) * WORDS_PER_COLUMN : nullptr;
  }
  // Bytes held by the raster.
  size_t bytes() const { return held_ * TILE_BYTES; }

 private:
  static constexpr size_t TILE_BYTES = size_t{TILE_COLUMNS} * WORDS_PER_COLUMN * 8;

  // A region of memory mapped for tiles, handed out a tile at a time.
  struct Slab {
    void* base;
    size_t bytes;
  };

  // The words of the tile of `column` in the block of `row`, made on first use.
  uint64_t* tile_for(int64_t row, int32_t column);
  uint64_t* new_tile();
  template <PrinterFamily F>
  void fill(int64_t row, int32_t column, const uint8_t* data, int32_t count);
  void place(int32_t column, int64_t row, uint32_t pins, int span);

  int32_t columns_;
  int32_t margin_;
  size_t tiles_per_block_;
  int64_t block_count_ = 0;
  std::vector<uint64_t*> tiles_;  // block by block; nullptr: white paper, no memory
  std::vector<Slab> slabs_;
  size_t slab_used_ = 0;  // bytes handed out of the latest slab
  size_t held_ = 0;       // tiles
};

}  // namespace kin::preview

#include "preview/paper.h"

#include <cstring>

namespace kin::preview {

Paper::Paper(int32_t columns, int32_t margin) : columns_(columns), margin_(margin) {}

uint64_t* Paper::block_for(int64_t row) {
  const size_t b = static_cast<size_t>(row / BLOCK_ROWS);
  if (b >= blocks_.size()) blocks_.resize(b + 1);
  if (!blocks_[b]) {
    blocks_[b] = std::make_unique<uint64_t[]>(block_bytes() / 8);  // zeroed: white paper
    ++held_;
  }
  return blocks_[b].get();
}

void Paper::set(int32_t column, int64_t row) {
  uint64_t* block = block_for(row);
  const int r = static_cast<int>(row % BLOCK_ROWS);
  block[static_cast<size_t>(column) * WORDS_PER_COLUMN + static_cast<size_t>(r >> 6)] |=
      uint64_t{1} << (r & 63);
}

bool Paper::dot(int32_t column, int64_t row) const {
  if (column < 0 || column >= columns_ || row < 0) return false;
  const int64_t b = row / BLOCK_ROWS;
  if (b >= block_count()) return false;
  const uint64_t* words = column_words(b, column);
  if (words == nullptr) return false;
  const int r = static_cast<int>(row % BLOCK_ROWS);
  return (words[r >> 6] >> (r & 63)) & 1;
}

void Paper::image(Family f, int64_t row, int32_t column, const uint8_t* data, int32_t count) {
  const FamilyGeometry& g = geometry(f);
  const int bpc = g.bytes_per_column;
  const size_t bytes = static_cast<size_t>(count) * static_cast<size_t>(bpc);
  const int64_t lowest = row + int64_t{g.pins - 1} * g.pin_pitch;
  // Nearly always every pin lands in one block, found at the first dot.
  const bool one_block = row / BLOCK_ROWS == lowest / BLOCK_ROWS;
  uint64_t* block = nullptr;
  const int64_t block_start = row / BLOCK_ROWS * BLOCK_ROWS;
  for (size_t at = 0; at < bytes;) {
    // Most of a chart is white paper: skip eight zero bytes at a time.
    if (at + 8 <= bytes) {
      uint64_t eight;
      std::memcpy(&eight, data + at, 8);
      if (eight == 0) {
        at += 8;
        continue;
      }
    }
    const uint8_t v = data[at];
    if (v != 0) {
      const int32_t col = margin_ + column + static_cast<int32_t>(at / static_cast<size_t>(bpc));
      const int b = static_cast<int>(at % static_cast<size_t>(bpc));
      if (one_block && block == nullptr) block = block_for(row);
      for (int bit = 0; bit < 8; ++bit) {
        if ((v & (0x80 >> bit)) == 0) continue;
        const int64_t r = row + int64_t{8 * b + bit} * g.pin_pitch;  // pin 0 is the top pin
        if (block == nullptr) {
          set(col, r);
          continue;
        }
        const int64_t in = r - block_start;
        block[static_cast<size_t>(col) * WORDS_PER_COLUMN + static_cast<size_t>(in >> 6)] |=
            uint64_t{1} << (in & 63);
      }
    }
    ++at;
  }
}

}  // namespace kin::preview

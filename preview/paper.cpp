#include "preview/paper.h"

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
  int32_t col = margin_ + column;
  for (int32_t k = 0; k < count; ++k, ++col) {
    for (int b = 0; b < bpc; ++b) {
      const uint8_t v = data[k * bpc + b];
      if (v == 0) continue;
      for (int bit = 0; bit < 8; ++bit) {
        if ((v & (0x80 >> bit)) == 0) continue;
        const int pin = 8 * b + bit;  // 0 is the top pin
        set(col, row + int64_t{pin} * g.pin_pitch);
      }
    }
  }
}

}  // namespace kin::preview

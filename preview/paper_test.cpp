#include "preview/paper.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <set>
#include <utility>
#include <vector>

namespace kin::preview {
namespace {

constexpr int32_t COLUMNS = 1020;

// Columns of a bit image with a few inked stretches between long white
// ones, so that every way of skipping white paper is taken.
std::vector<uint8_t> sparse_image(int bytes_per_column, int32_t count, uint32_t seed) {
  std::mt19937 random(seed);
  std::vector<uint8_t> data(static_cast<size_t>(count * bytes_per_column), 0);
  for (int32_t c = 0; c < count;) {
    const int32_t inked = 1 + static_cast<int32_t>(random() % 12);
    const int32_t white = static_cast<int32_t>(random() % 70);
    for (int32_t k = c; k < c + inked && k < count; ++k)
      for (int b = 0; b < bytes_per_column; ++b)
        data[static_cast<size_t>(k * bytes_per_column + b)] = static_cast<uint8_t>(random() % 3 == 0 ? 0 : random() | 1);
    c += inked + white;
  }
  return data;
}

// Every pin of each image lands at its own dot, wherever the image stands
// against the edges of the raster's blocks and tiles, and nowhere else.
TEST(Paper, PutsEveryFiredPinAtItsDot) {
  struct Case {
    PrinterFamily family;
    int64_t row;
    int32_t column;
    int32_t count;
  };
  constexpr int64_t B = Paper::BLOCK_ROWS;
  const Case cases[] = {
      {PrinterFamily::kIbm8, 0, 0, 990},          // the whole print line
      {PrinterFamily::kIbm8, 61, 5, 300},         // pins across two words of a column
      {PrinterFamily::kIbm8, B - 10, 33, 200},    // pins across two blocks
      {PrinterFamily::kIbm8, 3 * B - 22, 0, 97},  // the lowest pin on a block's last row
      {PrinterFamily::kIbm8, 3 * B - 21, 0, 97},  // the lowest pin alone in the next block
      {PrinterFamily::kLq24, 0, 0, 990},
      {PrinterFamily::kLq24, 62, 1, 333},          // pins across two words
      {PrinterFamily::kLq24, 5 * B - 24, 38, 64},  // the lowest pin on a block's last row
      {PrinterFamily::kLq24, 5 * B - 23, 38, 64},  // the lowest pin alone in the next block
      {PrinterFamily::kLq24, 7 * B - 1, 700, 290},
  };
  for (const Case& c : cases) {
    const PrinterGeometry& g = geometry(c.family);
    const std::vector<uint8_t> data = sparse_image(g.bytes_per_column, c.count, static_cast<uint32_t>(c.row));
    Paper paper(COLUMNS);
    paper.image(c.family, c.row, c.column, data.data(), c.count);

    std::set<std::pair<int32_t, int64_t>> want;
    for (int32_t k = 0; k < c.count; ++k)
      for (int b = 0; b < g.bytes_per_column; ++b)
        for (int bit = 0; bit < 8; ++bit)
          if (data[static_cast<size_t>(k * g.bytes_per_column + b)] & (0x80 >> bit))
            want.insert({paper.margin() + c.column + k, c.row + int64_t{8 * b + bit} * g.pin_pitch});
    ASSERT_FALSE(want.empty());
    int wrong = 0;
    for (int32_t col = 0; col < COLUMNS; ++col)
      for (int64_t row = c.row - 70; row < c.row + 70; ++row)
        wrong += paper.dot(col, row) != (want.count({col, row}) == 1);
    EXPECT_EQ(wrong, 0) << family_name(c.family) << " image at row " << c.row << ", column " << c.column;
  }
}

// White paper takes no memory: a white image holds nothing, and ink takes
// only the tiles it falls in.
TEST(Paper, HoldsOnlyTheTilesWithInk) {
  Paper paper(COLUMNS);
  const std::vector<uint8_t> white(990, 0);
  paper.image(PrinterFamily::kIbm8, 0, 0, white.data(), 990);
  EXPECT_EQ(paper.bytes(), 0u);
  EXPECT_FALSE(paper.dot(paper.margin(), 0));

  std::vector<uint8_t> two(990, 0);
  two[0] = 0x80;    // the first column of the line, in the first tile
  two[900] = 0x01;  // a tile further along
  paper.image(PrinterFamily::kIbm8, 5 * Paper::BLOCK_ROWS, 0, two.data(), 990);
  const size_t tile = size_t{Paper::TILE_COLUMNS} * Paper::WORDS_PER_COLUMN * 8;
  EXPECT_EQ(paper.bytes(), 2 * tile);
  EXPECT_EQ(paper.block_count(), 6);
  EXPECT_EQ(paper.column_words(0, paper.margin()), nullptr);
  EXPECT_NE(paper.column_words(5, paper.margin()), nullptr);
  EXPECT_EQ(paper.column_words(5, paper.margin() + 200), nullptr);
  EXPECT_TRUE(paper.dot(paper.margin(), 5 * Paper::BLOCK_ROWS));
  EXPECT_TRUE(paper.dot(paper.margin() + 900, 5 * Paper::BLOCK_ROWS + 21));
}

}  // namespace
}  // namespace kin::preview

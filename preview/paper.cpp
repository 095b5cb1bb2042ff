#include "preview/paper.h"

#include <sys/mman.h>

#include <bit>
#include <cstring>
#include <new>

namespace kin::preview {

namespace {

// Tiles are handed out from mappings of this size, in 2 MiB pages where the
// system offers them: faulting in the raster a small page at a time would
// cost more than all the rest of reading the stream.
constexpr size_t SLAB_BYTES = size_t{8} << 20;
constexpr size_t HUGE_PAGE = size_t{2} << 20;

// A column's fired pins as bits of a word, the top pin in bit 0 and each
// pin at its distance in rows from the top pin.
struct PinTables {
  uint32_t ibm8[256];      // pin k (from the high bit) at bit 3k: pins lie 3 rows apart
  uint32_t reversed[256];  // pin k at bit k: the 24-pin family's pins lie on adjacent rows
};

constexpr PinTables make_pin_tables() {
  PinTables t{};
  for (int v = 0; v < 256; ++v) {
    for (int k = 0; k < 8; ++k) {
      if ((v & (0x80 >> k)) == 0) continue;
      t.ibm8[v] |= uint32_t{1} << (3 * k);
      t.reversed[v] |= uint32_t{1} << k;
    }
  }
  return t;
}

constexpr PinTables PINS = make_pin_tables();

template <PrinterFamily F>
inline uint32_t pins_of(const uint8_t* column) {
  if constexpr (F == PrinterFamily::kIbm8) {
    return PINS.ibm8[column[0]];
  } else {
    return PINS.reversed[column[0]] | PINS.reversed[column[1]] << 8 | PINS.reversed[column[2]] << 16;
  }
}

// True when the WORDS eight-byte words at `data` are all zero.
template <int WORDS>
inline bool white(const uint8_t* data) {
  uint64_t any = 0;
  for (int k = 0; k < WORDS; ++k) {
    uint64_t eight;
    std::memcpy(&eight, data + 8 * k, 8);
    any |= eight;
  }
  return any == 0;
}

}  // namespace

Paper::Paper(int32_t columns, int32_t margin)
    : columns_(columns),
      margin_(margin),
      tiles_per_block_(static_cast<size_t>((columns + TILE_COLUMNS - 1) / TILE_COLUMNS)) {}

Paper::~Paper() {
  for (const Slab& s : slabs_) munmap(s.base, s.bytes);
}

uint64_t* Paper::new_tile() {
  if (slabs_.empty() || slab_used_ == slabs_.back().bytes) {
    slabs_.reserve(slabs_.size() + 1);
    // Mapped a huge page larger, then trimmed to start on a huge page.
    void* p = mmap(nullptr, SLAB_BYTES + HUGE_PAGE, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (p == MAP_FAILED) throw std::bad_alloc();
    const uintptr_t start = reinterpret_cast<uintptr_t>(p);
    const uintptr_t aligned = (start + HUGE_PAGE - 1) / HUGE_PAGE * HUGE_PAGE;
    if (aligned > start) munmap(p, aligned - start);
    if (start + HUGE_PAGE > aligned) {
      munmap(reinterpret_cast<void*>(aligned + SLAB_BYTES), start + HUGE_PAGE - aligned);
    }
    void* base = reinterpret_cast<void*>(aligned);
    madvise(base, SLAB_BYTES, MADV_HUGEPAGE);  // only a hint: small pages work too
    slabs_.push_back({base, SLAB_BYTES});
    slab_used_ = 0;
  }
  // Fresh anonymous memory reads as zeros: white paper.
  auto* tile = reinterpret_cast<uint64_t*>(static_cast<uint8_t*>(slabs_.back().base) + slab_used_);
  slab_used_ += TILE_BYTES;
  ++held_;
  return tile;
}

uint64_t* Paper::tile_for(int64_t row, int32_t column) {
  const int64_t b = row / BLOCK_ROWS;
  if (b >= block_count_) {
    tiles_.resize(static_cast<size_t>(b + 1) * tiles_per_block_, nullptr);
    block_count_ = b + 1;
  }
  uint64_t*& t = tiles_[static_cast<size_t>(b) * tiles_per_block_ + static_cast<size_t>(column / TILE_COLUMNS)];
  if (t == nullptr) t = new_tile();
  return t;
}

void Paper::set(int32_t column, int64_t row) {
  uint64_t* tile = tile_for(row, column);
  const int r = static_cast<int>(row % BLOCK_ROWS);
  tile[static_cast<size_t>(column % TILE_COLUMNS) * WORDS_PER_COLUMN + static_cast<size_t>(r >> 6)] |=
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

void Paper::place(int32_t column, int64_t row, uint32_t pins, int span) {
  for (int k = 0; k < span; ++k) {
    if ((pins >> k) & 1) set(column, row + k);
  }
}

template <PrinterFamily F>
void Paper::fill(int64_t row, int32_t column, const uint8_t* data, int32_t count) {
  constexpr int BPC = F == PrinterFamily::kIbm8 ? 1 : 3;
  constexpr int SPAN = F == PrinterFamily::kIbm8 ? 22 : 24;  // rows from the top pin to the lowest
  const int64_t in = row % BLOCK_ROWS;
  // Nearly always every pin lands in one block, in one or two words of a column.
  const bool one_block = in + SPAN <= BLOCK_ROWS;
  const size_t word = static_cast<size_t>(in >> 6);
  const int shift = static_cast<int>(in & 63);
  const bool two_words = shift + SPAN > 64;
  uint64_t* tile = nullptr;
  int32_t tile_start = 0;  // the first column of `tile`
  auto put = [&](int32_t c) {
    const uint32_t pins = pins_of<F>(data + static_cast<size_t>(c) * BPC);
    if (pins == 0) return;
    const int32_t col = margin_ + column + c;
    if (!one_block) {
      place(col, row, pins, SPAN);
      return;
    }
    if (tile == nullptr || col - tile_start >= TILE_COLUMNS) {
      tile = tile_for(row, col);
      tile_start = col / TILE_COLUMNS * TILE_COLUMNS;
    }
    uint64_t* words = tile + static_cast<size_t>(col - tile_start) * WORDS_PER_COLUMN + word;
    words[0] |= uint64_t{pins} << shift;
    if (two_words) words[1] |= uint64_t{pins} >> (64 - shift);
  };
  // Most of a chart is white paper: look at 32 columns at a time, then at
  // 8, and only at the columns of those that hold ink.
  int32_t c = 0;
  for (; c + 32 <= count; c += 32) {
    const uint8_t* group = data + static_cast<size_t>(c) * BPC;
    if (white<BPC * 4>(group)) continue;
    for (int32_t e = c; e < c + 32; e += 8) {
      if constexpr (BPC == 1) {
        // One byte a column: visit only the bytes that are not zero.
        uint64_t eight;
        std::memcpy(&eight, data + e, 8);
        while (eight != 0) {
          const int at = __builtin_ctzll(eight) >> 3;
          if constexpr (std::endian::native == std::endian::little) {
            put(e + at);
          } else {
            put(e + 7 - at);
          }
          eight &= ~(uint64_t{0xFF} << (8 * at));
        }
      } else {
        if (white<BPC>(data + static_cast<size_t>(e) * BPC)) continue;
        for (int32_t k = e; k < e + 8; ++k) put(k);
      }
    }
  }
  for (; c < count; ++c) put(c);
}

void Paper::image(PrinterFamily f, int64_t row, int32_t column, const uint8_t* data, int32_t count) {
  if (f == PrinterFamily::kLq24) {
    fill<PrinterFamily::kLq24>(row, column, data, count);
  } else {
    fill<PrinterFamily::kIbm8>(row, column, data, count);
  }
}

}  // namespace kin::preview

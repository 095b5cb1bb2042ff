/*
 * Turns UTF-8 bytes into code points one byte at a time, and looks code points up in two constant
 * tables, one from letter and mark to a composed character, one from character to byte. Both
 * lookups halve the range down to the first entry not below the wanted key, so they need strictly
 * ascending tables, which the static_assert checks at build time. Only the decoder keeps state
 * between calls.
 */
#include "report/unicode_fold.h"

namespace kin {

namespace {

struct Fold {
  uint16_t code_point;
  uint8_t byte;
};

constexpr Fold FOLDS[] = {
#include "report/unicode_fold_table.inc"
};

struct Composition {
  uint16_t letter, mark, composed;
};

constexpr Composition COMPOSITIONS[] = {
#include "report/unicode_compose_table.inc"
};

// Orders pairs by letter, then by mark: 0x0065 with 0x0301 gives 0x00650301.
constexpr uint32_t key(uint32_t letter, uint32_t mark) { return letter << 16 | mark; }

// Equal neighbours fail too, so a duplicate entry stops the build.
constexpr bool sorted() {
  for (size_t i = 1; i < sizeof COMPOSITIONS / sizeof COMPOSITIONS[0]; ++i) {
    const Composition& a = COMPOSITIONS[i - 1];
    const Composition& b = COMPOSITIONS[i];
    if (key(a.letter, a.mark) >= key(b.letter, b.mark)) return false;
  }
  for (size_t i = 1; i < sizeof FOLDS / sizeof FOLDS[0]; ++i)
    if (FOLDS[i - 1].code_point >= FOLDS[i].code_point) return false;
  return true;
}
static_assert(sorted(), "the fold and composition tables are searched by halves");

constexpr uint32_t COMBINING_FIRST = 0x0300;
constexpr uint32_t COMBINING_LAST = 0x036F;

}  // namespace

Utf8Decoder::Result Utf8Decoder::feed(uint8_t b) {
  if (need_ > 0) {
    // The byte that breaks a sequence is used up: after E2, a 41 gives kInvalid and is not read
    // again as 'A'.
    if ((b & 0xC0) != 0x80) {
      need_ = 0;
      return kInvalid;
    }
    cp_ = (cp_ << 6) | (b & 0x3F);
    if (--need_ > 0) return kMore;
    // The value is known only after the last byte: E0 80 80 yields 0, below the min_ of 0x800, so
    // it is overlong.
    if (cp_ < min_ || (cp_ >= 0xD800 && cp_ <= 0xDFFF) || cp_ > 0x10FFFF) return kInvalid;
    return kChar;
  }
  if (b < 0x80) {
    cp_ = b;
    return kChar;
  }
  if (b >= 0xC2 && b <= 0xDF) {
    cp_ = b & 0x1F;
    need_ = 1;
    min_ = 0x80;
  } else if (b >= 0xE0 && b <= 0xEF) {
    cp_ = b & 0x0F;
    need_ = 2;
    min_ = 0x800;
  } else if (b >= 0xF0 && b <= 0xF4) {
    cp_ = b & 0x07;
    need_ = 3;
    min_ = 0x10000;
  } else {
    return kInvalid;  // a continuation byte, C0, C1 or F5 and above
  }
  return kMore;
}

bool is_combining_mark(uint32_t code_point) {
  return code_point >= COMBINING_FIRST && code_point <= COMBINING_LAST;
}

uint32_t compose(uint32_t letter, uint32_t mark) {
  const uint32_t want = key(letter, mark);
  size_t lo = 0;
  size_t hi = sizeof COMPOSITIONS / sizeof COMPOSITIONS[0];
  while (lo < hi) {
    size_t mid = (lo + hi) / 2;
    if (key(COMPOSITIONS[mid].letter, COMPOSITIONS[mid].mark) < want) lo = mid + 1;
    else hi = mid;
  }
  // lo is one past the end when every key is smaller, so the bound is tested before the entry is
  // read.
  if (lo < sizeof COMPOSITIONS / sizeof COMPOSITIONS[0] && key(COMPOSITIONS[lo].letter, COMPOSITIONS[lo].mark) == want) {
    return COMPOSITIONS[lo].composed;
  }
  return 0;
}

int fold_to_cp437(uint32_t code_point) {
  if (code_point < 0x80) return static_cast<int>(code_point);
  if (is_combining_mark(code_point)) return -1;
  size_t lo = 0;
  size_t hi = sizeof FOLDS / sizeof FOLDS[0];
  while (lo < hi) {
    size_t mid = (lo + hi) / 2;
    if (FOLDS[mid].code_point < code_point) lo = mid + 1;
    else hi = mid;
  }
  if (lo < sizeof FOLDS / sizeof FOLDS[0] && FOLDS[lo].code_point == code_point) return FOLDS[lo].byte;
  return '?';
}

}  // namespace kin

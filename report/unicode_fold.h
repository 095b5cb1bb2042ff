// UTF-8 reports: telling them from code page 437 ones, and folding each of
// their characters into the one byte the reader and the fonts know.
#pragma once

#include <cstddef>
#include <cstdint>

namespace kin {

// Decodes UTF-8 one byte at a time. Only well-formed sequences count: no
// overlong forms, no surrogates, nothing above U+10FFFF.
class Utf8Decoder {
 public:
  enum Result { kMore, kChar, kInvalid };

  // Feeds one byte. kChar: code_point() is a whole character (an ASCII byte
  // is one at once); kMore: a sequence goes on; kInvalid: the byte cannot
  // stand here (the decoder starts afresh with the next byte).
  Result feed(uint8_t b);
  uint32_t code_point() const { return cp_; }
  bool in_sequence() const { return need_ > 0; }
  void reset() { need_ = 0; }

 private:
  uint32_t cp_ = 0;
  uint32_t min_ = 0;
  int need_ = 0;
};

// The byte a character of a UTF-8 report becomes: its code page 437 byte
// where that code page has it, else its base letter (o with double acute ->
// 'o'), else '?'. -1 for a combining mark, which is dropped so that a
// decomposed letter keeps its base letter.
int fold_to_cp437(uint32_t code_point);

// True for a combining mark (U+0300..U+036F).
bool is_combining_mark(uint32_t code_point);

// The one character that a letter and a combining mark after it compose
// to (canonical composition, as NFC does), 0 when they compose to none the
// fold knows.
uint32_t compose(uint32_t letter, uint32_t mark);

}  // namespace kin

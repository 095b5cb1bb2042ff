// A report held in memory: a ByteSource over a caller's buffer, for the
// fuzz targets and anything else that has the report's bytes at hand. It
// copies nothing and allocates nothing; the buffer must outlive it.
// take_held hands out bytes held in memory for any source that holds some.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "platform/platform.h"

namespace kin {

// Copies up to n of the bytes of held that lie from pos on into buf and moves
// pos past them. Returns how many: 0 once pos has reached size.
inline long take_held(const uint8_t* held, size_t size, size_t& pos, uint8_t* buf, size_t n) {
  const size_t left = size - pos;
  if (n > left) n = left;
  if (n == 0) return 0;
  std::memcpy(buf, held + pos, n);
  pos += n;
  return static_cast<long>(n);
}

class SpanSource : public ByteSource {
 public:
  SpanSource(const uint8_t* data, size_t size) : data_(data), size_(size) {}

  long read(uint8_t* buf, size_t n) override { return take_held(data_, size_, pos_, buf, n); }
  bool rewind() override {
    pos_ = 0;
    return true;
  }

 private:
  const uint8_t* data_;
  size_t size_;
  size_t pos_ = 0;
};

}  // namespace kin

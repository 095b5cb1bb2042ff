// A report held in memory: a ByteSource over a caller's buffer, for the
// fuzz targets and anything else that has the report's bytes at hand. It
// copies nothing and allocates nothing; the buffer must outlive it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "platform/platform.h"

namespace kin {

class SpanSource : public ByteSource {
 public:
  SpanSource(const uint8_t* data, size_t size) : data_(data), size_(size) {}

  long read(uint8_t* buf, size_t n) override {
    size_t left = size_ - pos_;
    if (n > left) n = left;
    if (n == 0) return 0;
    std::memcpy(buf, data_ + pos_, n);
    pos_ += n;
    return static_cast<long>(n);
  }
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

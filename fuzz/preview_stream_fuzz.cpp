// kinprint-preview's stream interpreter on arbitrary bytes. Besides never
// crashing, it must not depend on how the stream is cut into pieces, and
// reading with the family it found forced must change nothing: each input is
// read whole, in irregular pieces, and forced, and the three readings must
// agree on the verdict, the statistics and every column handed to the sink.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "fuzz/fuzz_platform.h"
#include "preview/stream.h"

namespace {

using namespace kin::preview;

constexpr int32_t LINE_COLUMNS = 960;  // 8 inches at 120 dots per inch

// Folds every fired column into a hash, one column at a time, so that the
// grouping of columns into calls does not matter.
class HashSink : public DotSink {
 public:
  uint64_t hash = 1469598103934665603ull;
  uint64_t columns = 0;

  void image(PrinterFamily f, int64_t row, int32_t column, const uint8_t* data, int32_t count) override {
    const int bpc = geometry(f).bytes_per_column;
    FUZZ_CHECK(f != PrinterFamily::kUnknown);
    FUZZ_CHECK(count > 0);
    FUZZ_CHECK(row >= 0 && row <= longest_paper_rows(f));
    FUZZ_CHECK(column >= 0 && column + count <= LINE_COLUMNS);
    for (int32_t i = 0; i < count; ++i) {
      mix(static_cast<uint64_t>(row));
      mix(static_cast<uint64_t>(column + i));
      for (int b = 0; b < bpc; ++b) mix(data[i * bpc + b]);
      ++columns;
    }
  }

 private:
  void mix(uint64_t v) {
    hash ^= v;
    hash *= 1099511628211ull;
  }
};

struct Reading {
  bool ok;
  StreamStats stats;
  StreamError error;
  uint64_t hash;
  uint64_t columns;
};

// piece == 0 reads the input in one call; otherwise in pieces of irregular
// lengths from 1 to piece bytes.
Reading read_stream(const uint8_t* data, size_t size, PrinterFamily forced, size_t piece) {
  HashSink sink;
  StreamReader reader(forced, LINE_COLUMNS, &sink);
  bool ok = true;
  if (piece == 0) {
    ok = reader.feed(data, size);
  } else {
    uint32_t seed = static_cast<uint32_t>(size) * 2654435761u + 1;
    size_t at = 0;
    while (ok && at < size) {
      seed = seed * 1664525u + 1013904223u;
      size_t n = 1 + (seed >> 16) % piece;
      if (n > size - at) n = size - at;
      ok = reader.feed(data + at, n);
      at += n;
    }
  }
  ok = ok && reader.finish();
  // A fault is reported again on every later call, with the same text.
  if (!ok) {
    FUZZ_CHECK(reader.error().message[0] != '\0');
    FUZZ_CHECK(!reader.feed(data, size > 0 ? 1 : 0) && !reader.finish());
  }
  return {ok, reader.stats(), reader.error(), sink.hash, sink.columns};
}

void check_same(const Reading& a, const Reading& b) {
  FUZZ_CHECK(a.ok == b.ok);
  if (!a.ok) {
    FUZZ_CHECK(a.error.offset == b.error.offset);
    FUZZ_CHECK(std::strcmp(a.error.message, b.error.message) == 0);
    return;  // a fault may stop a piecewise reading before all columns arrived
  }
  FUZZ_CHECK(a.hash == b.hash && a.columns == b.columns);
  FUZZ_CHECK(a.stats.family == b.stats.family);
  FUZZ_CHECK(std::memcmp(a.stats.commands, b.stats.commands, sizeof a.stats.commands) == 0);
  FUZZ_CHECK(a.stats.image_columns == b.stats.image_columns);
  FUZZ_CHECK(a.stats.position == b.stats.position);
  FUZZ_CHECK(a.stats.chart_rows == b.stats.chart_rows);
  FUZZ_CHECK(a.stats.ink_end == b.stats.ink_end);
  FUZZ_CHECK(a.stats.ending == b.stats.ending);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const Reading whole = read_stream(data, size, PrinterFamily::kUnknown, 0);
  if (whole.ok) {
    FUZZ_CHECK(whole.stats.family != PrinterFamily::kUnknown);
    FUZZ_CHECK(whole.columns == whole.stats.image_columns);
    FUZZ_CHECK(whole.stats.position >= 0 && whole.stats.ink_end >= 0);
  }
  check_same(whole, read_stream(data, size, PrinterFamily::kUnknown, 7));
  check_same(whole, read_stream(data, size, PrinterFamily::kUnknown, 4000));
  if (whole.ok) check_same(whole, read_stream(data, size, whole.stats.family, 0));
  return 0;
}

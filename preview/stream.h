// The printer-stream interpreter of kinprint-preview: it plays the printer
// over bytes in memory, checks that every byte belongs to a command the two
// printing programs send, and hands every fired column of pins to a sink.
// It reads no file itself, so it can be fed in pieces of any size.
#pragma once

#include <cstddef>
#include <cstdint>

#include "preview/stream_stats.h"

namespace kin::preview {

// Receives the fired pins. `data` holds `count` columns of the family's
// bytes per column, the first landing at `column` (1/120 inch from the left
// end of the print line) with the top pin at `row`.
class DotSink {
 public:
  virtual ~DotSink() = default;
  virtual void image(PrinterFamily f, int64_t row, int32_t column, const uint8_t* data,
                     int32_t count) = 0;
};

class StreamReader {
 public:
  // `forced` is the family given by the user, kUnknown to find it from the
  // stream; `line_columns` is how many columns fit on the print line.
  StreamReader(PrinterFamily forced, int32_t line_columns, DotSink* sink);

  // Interprets the next piece of the stream. Returns false at the first
  // fault; error() then tells it, and every later call fails again.
  bool feed(const uint8_t* data, size_t n);
  // Ends the stream: a command or bit image cut short, an empty stream and
  // a stream without a bit image are faults here.
  bool finish();

  const StreamStats& stats() const { return stats_; }
  const StreamError& error() const { return error_; }
  uint64_t offset() const { return offset_; }
  // The latest bit image: the offset of its first data byte and the column
  // that byte lands in, so that a sink can tell where its dots came from.
  uint64_t image_offset() const { return image_offset_; }
  int32_t image_column() const { return image_column_; }

 private:
  enum class State : uint8_t { kIdle, kEsc, kEsc3, kEscL1, kEscL2, kStar, kStarN1, kStarN2, kData };

  bool fail(uint64_t at, const char* fmt, ...) __attribute__((format(printf, 3, 4)));
  bool command(Command c);
  bool start_image(PrinterFamily f);
  bool advance(bool form_feed, uint64_t at);
  bool paper_past_longest(uint64_t at);
  bool set_family(PrinterFamily f, uint64_t at);
  // Inlined into feed: they run once a byte of the stream.
  [[gnu::always_inline]] inline bool idle_byte(uint8_t b, uint64_t at);
  [[gnu::always_inline]] inline bool escape_byte(uint8_t b);
  void image_bytes(const uint8_t* data, size_t n);

  PrinterFamily forced_;
  int32_t line_columns_;
  DotSink* sink_;
  StreamStats stats_;
  StreamError error_;
  bool failed_ = false;

  State state_ = State::kIdle;
  uint64_t offset_ = 0;         // offset of the next byte
  uint64_t command_start_ = 0;  // offset of the ESC of the command being read
  uint64_t family_offset_ = 0;  // where the family was first seen
  uint8_t n1_ = 0;  // the count bytes of a bit image
  uint8_t n2_ = 0;

  // Until the first bit image tells the family, the head is followed in the
  // units of both families: [0] in 1/216 inch, [1] in 1/180 inch.
  int64_t position_[2] = {0, 0};
  int spacing_[2] = {36, 30};
  int64_t before_feed_[2] = {0, 0};  // position before the latest LF or FF
  // Where the paper first ran past the longest chart, in either family's
  // rows (kNever: not yet); while the family is unknown, the stream fails
  // only once it has in both.
  static constexpr uint64_t kNever = ~uint64_t{0};
  uint64_t past_longest_[2] = {kNever, kNever};
  int32_t column_ = 0;               // head across the carriage, 1/120 inch

  // The bit image being received.
  int32_t image_remaining_ = 0;  // columns still to come
  uint64_t image_offset_ = 0;
  int32_t image_column_ = 0;
  uint8_t partial_[3] = {};      // a 24-pin column split between two pieces
  int partial_used_ = 0;

  Command last_[2] = {Command::kCount, Command::kCount};  // the two latest commands
};

}  // namespace kin::preview

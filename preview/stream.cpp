/*
 * Plays the printer over a byte stream, following paper and head, refusing bytes that fit no known
 * command and passing fired columns to the sink. feed() steps through state_ byte by byte until
 * start_image() accepts a bit image, then image_bytes() takes the data in bulk. Until an image
 * settles the family, paper positions are kept in both families' rows. A fault recorded by fail()
 * makes later calls to feed() and finish() return false. finish() comes after the last piece,
 * since it judges the ending from the two latest commands.
 */
#include "preview/stream.h"

#include <cstdarg>
#include <cstdio>
#include <initializer_list>

namespace kin::preview {

namespace {

constexpr uint8_t ESC = 0x1B;
constexpr uint8_t LF = 0x0A;
constexpr uint8_t CR = 0x0D;
constexpr uint8_t FF = 0x0C;

constexpr const PrinterGeometry& IBM8 = IBM8_GEOMETRY;
constexpr const PrinterGeometry& LQ24 = LQ24_GEOMETRY;

int index_of(PrinterFamily f) { return f == PrinterFamily::kLq24 ? 1 : 0; }

}  // namespace

StreamReader::StreamReader(PrinterFamily forced, int32_t line_columns, DotSink* sink)
    : forced_(forced), line_columns_(line_columns), sink_(sink) {}

// Returns false in every case, so a caller can record the fault and leave with one return
// statement. A message too long for the buffer is cut.
bool StreamReader::fail(uint64_t at, const char* fmt, ...) {
  failed_ = true;
  error_.offset = at;
  va_list args;
  va_start(args, fmt);
  std::vsnprintf(error_.message, sizeof error_.message, fmt, args);
  va_end(args);
  return false;
}

// Keeps the two latest commands, the newer in last_[1], for finish() to recognise the closing
// bytes. The true result lets advance() end with this call.
bool StreamReader::command(Command c) {
  ++stats_.commands[static_cast<int>(c)];
  last_[0] = last_[1];
  last_[1] = c;
  return true;
}

bool StreamReader::set_family(PrinterFamily f, uint64_t at) {
  const char* what = f == PrinterFamily::kIbm8 ? "ESC L (8-pin bit image)" : "ESC * 33 (24-pin bit image)";
  if (forced_ != PrinterFamily::kUnknown && f != forced_) {
    stats_.family = f;  // what the stream is, for the summary
    stats_.position = position_[index_of(f)];
    return fail(at, "%s in a stream read as the %s family", what, family_name(forced_));
  }
  if (stats_.family == PrinterFamily::kUnknown) {
    stats_.family = f;
    family_offset_ = at;
    stats_.position = position_[index_of(f)];
    // The paper may have run past the longest chart in this family's rows already.
    return paper_past_longest(at);
  }
  if (f != stats_.family) {
    return fail(at, "%s in %s (its first bit image is at offset %llu): mixed families",
                what, stream_kind(stats_.family), static_cast<unsigned long long>(family_offset_));
  }
  return true;
}

bool StreamReader::advance(bool form_feed, uint64_t at) {
  for (int i = 0; i < 2; ++i) {
    // Saved before the move so that finish() can leave the closing feed out of chart_rows.
    before_feed_[i] = position_[i];
    if (form_feed) {
      // Rounding up needs the sheet in each family's rows. An 8-pin sheet is 11 * 216 = 2376 rows:
      // from position 100, (100 + 2375) / 2376 is 1 in whole numbers, so the head lands at 2376.
      const int64_t sheet = int64_t{SHEET_INCHES} * (i == 0 ? IBM8 : LQ24).rows_per_inch;
      // Already at the top of a sheet, a form feed moves nothing.
      position_[i] = (position_[i] + sheet - 1) / sheet * sheet;
    } else {
      position_[i] += spacing_[i];
    }
  }
  column_ = 0;
  // Before the family is known the position is reported in 8-pin rows, the unit geometry() gives
  // for kUnknown.
  const PrinterFamily f = stats_.family == PrinterFamily::kUnknown ? PrinterFamily::kIbm8 : stats_.family;
  stats_.position = position_[index_of(f)];
  if (!paper_past_longest(at)) return false;
  return command(form_feed ? Command::kFormFeed : Command::kLineFeed);
}

// Notes where the paper passes the longest chart in each family; false
// (the fault) once it has in every family the stream can still be.
bool StreamReader::paper_past_longest(uint64_t at) {
  bool within = false;
  for (const PrinterFamily f : {PrinterFamily::kIbm8, PrinterFamily::kLq24}) {
    const int i = index_of(f);
    // Only the first passing is kept, so the fault can point at the feed that caused it even when
    // it is raised later, by a bit image that settles the family.
    if (past_longest_[i] == kNever && position_[i] > longest_paper_rows(f)) past_longest_[i] = at;
    const bool possible = stats_.family != PrinterFamily::kUnknown
                              ? stats_.family == f
                              : forced_ == PrinterFamily::kUnknown || forced_ == f;
    if (possible && past_longest_[i] == kNever) within = true;
  }
  if (within) return true;
  const PrinterFamily f = stats_.family != PrinterFamily::kUnknown ? stats_.family
                          : forced_ != PrinterFamily::kUnknown      ? forced_
                                                                    : PrinterFamily::kIbm8;
  const PrinterGeometry& g = geometry(f);
  return fail(past_longest_[index_of(f)], "the paper runs past %lld inches, more than the longest chart (%d units)",
              static_cast<long long>(longest_paper_rows(f) / g.rows_per_inch), LONGEST_CHART_UNITS);
}

bool StreamReader::start_image(PrinterFamily f) {
  if (!set_family(f, command_start_)) return false;
  // Low byte first: n1 = 184 and n2 = 3 make 184 + 768 = 952 columns.
  const int32_t count = n1_ + 256 * int32_t{n2_};
  if (column_ + count > line_columns_) {
    return fail(command_start_,
                "a bit image of %d columns at column %d runs past the print line of %d columns",
                count, column_, line_columns_);
  }
  command(f == PrinterFamily::kIbm8 ? Command::kImage8 : Command::kImage24);
  image_remaining_ = count;
  image_offset_ = offset_;
  image_column_ = column_;
  partial_used_ = 0;
  // An image of no columns has no data to wait for. Left in kData, a stream ending right here
  // would be reported by finish() as cut short.
  state_ = count > 0 ? State::kData : State::kIdle;
  return true;
}

// Hands whole columns of the current bit image to the sink.
void StreamReader::image_bytes(const uint8_t* data, size_t n) {
  const PrinterGeometry& g = geometry(stats_.family);
  const int bpc = g.bytes_per_column;
  const int64_t row = stats_.position;

  // The lowest fired pin tells how far down the paper the ink reaches.
  uint8_t ored[3] = {0, 0, 0};
  // The columns of a call share one row, so their bytes ORed together are enough. The search goes
  // from the bottom byte up, and bit 0 is a byte's lowest pin: 0x01 in the third 24-pin byte is
  // pin 16 + 7 = 23, giving row + 24, while 8-pin 0x81 is pin 7, giving row + 7 * 3 + 1.
  auto note_ink = [&]() {
    for (int b = bpc - 1; b >= 0; --b) {
      if (ored[b] == 0) continue;
      int low_bit = 0;
      while (((ored[b] >> low_bit) & 1) == 0) ++low_bit;
      const int pin = 8 * b + (7 - low_bit);  // 0 is the top pin
      const int64_t end = row + int64_t{pin} * g.pin_pitch + 1;
      if (end > stats_.ink_end) stats_.ink_end = end;
      return;
    }
  };

  if (partial_used_ > 0) {
    while (partial_used_ < bpc && n > 0) {
      partial_[partial_used_++] = *data++;
      --n;
    }
    if (partial_used_ < bpc) return;
    for (int b = 0; b < bpc; ++b) ored[b] |= partial_[b];
    if (sink_ != nullptr) sink_->image(stats_.family, row, column_, partial_, 1);
    ++column_;
    --image_remaining_;
    ++stats_.image_columns;
    partial_used_ = 0;
  }
  const int32_t whole = static_cast<int32_t>(n / static_cast<size_t>(bpc));
  if (whole > 0) {
    // Plain loops over the bytes of each pin group, so the compiler can run
    // them wide: this touches every byte of the stream.
    if (bpc == 1) {
      uint8_t o = 0;
      for (int32_t k = 0; k < whole; ++k) o |= data[k];
      ored[0] |= o;
    } else {
      uint8_t o0 = 0, o1 = 0, o2 = 0;
      for (int32_t k = 0; k < whole; ++k) {
        o0 |= data[3 * k];
        o1 |= data[3 * k + 1];
        o2 |= data[3 * k + 2];
      }
      ored[0] |= o0;
      ored[1] |= o1;
      ored[2] |= o2;
    }
    if (sink_ != nullptr) sink_->image(stats_.family, row, column_, data, whole);
    column_ += whole;
    image_remaining_ -= whole;
    stats_.image_columns += static_cast<uint64_t>(whole);
  }
  // Keeps the 0 to 2 bytes of an unfinished 24-pin column for the next call. With one byte per
  // column nothing is left over.
  for (size_t k = static_cast<size_t>(whole) * static_cast<size_t>(bpc); k < n; ++k) {
    partial_[partial_used_++] = data[k];
  }
  note_ink();
}

// A byte where a command starts.
bool StreamReader::idle_byte(uint8_t b, uint64_t at) {
  if (b == ESC) {
    command_start_ = at;
    state_ = State::kEsc;
  } else if (b == LF) {
    return advance(false, at);
  } else if (b == FF) {
    return advance(true, at);
  } else if (b == CR) {
    // Moves the head but not the paper, so a following image strikes the same rows again.
    column_ = 0;
    command(Command::kReturn);
  } else if (b >= 0x21 && b < 0x7F) {
    return fail(at, "unknown byte 0x%02X ('%c') where a command should start", b, b);
  } else {
    return fail(at, "unknown byte 0x%02X where a command should start", b);
  }
  return true;
}

// The byte after an ESC.
bool StreamReader::escape_byte(uint8_t b) {
  // Resets spacing and column but leaves the paper where it is, so the positions are not touched.
  if (b == '@') {
    spacing_[0] = IBM8.sixth_inch;
    spacing_[1] = LQ24.sixth_inch;
    column_ = 0;
    command(Command::kReset);
    state_ = State::kIdle;
  } else if (b == '2') {
    // The same distance needs a different number in each slot: 36 rows of 1/216 inch or 30 rows of
    // 1/180 inch.
    spacing_[0] = IBM8.sixth_inch;
    spacing_[1] = LQ24.sixth_inch;
    command(Command::kSixthInch);
    state_ = State::kIdle;
  } else if (b == '3') {
    state_ = State::kEsc3;
  } else if (b == 'L') {
    state_ = State::kEscL1;
  } else if (b == '*') {
    state_ = State::kStar;
  } else if (b >= 0x21 && b < 0x7F) {
    return fail(command_start_, "unknown command ESC 0x%02X ('%c')", b, b);
  } else {
    return fail(command_start_, "unknown command ESC 0x%02X", b);
  }
  return true;
}

bool StreamReader::feed(const uint8_t* data, size_t n) {
  if (failed_) return false;
  size_t i = 0;
  while (i < n) {
    if (state_ == State::kData) {
      const int bpc = geometry(stats_.family).bytes_per_column;
      // A column counts in image_remaining_ until it is complete, so bytes already waiting in
      // partial_ are subtracted. After 4 bytes of a two-column 24-pin image, 1 column remains and
      // 1 byte waits: 1 * 3 - 1 = 2 bytes wanted.
      const size_t wanted = static_cast<size_t>(image_remaining_) * static_cast<size_t>(bpc) -
                            static_cast<size_t>(partial_used_);
      const size_t take = n - i < wanted ? n - i : wanted;
      image_bytes(data + i, take);
      i += take;
      offset_ += take;
      if (image_remaining_ == 0) state_ = State::kIdle;
      continue;
    }
    const uint8_t b = data[i];
    const uint64_t at = offset_;
    ++i;
    ++offset_;
    switch (state_) {
      case State::kIdle:
        if (!idle_byte(b, at)) return false;
        break;
      case State::kEsc:
        if (!escape_byte(b)) return false;
        break;
      case State::kEsc3:
        // The byte counts rows of either family, so one number is two distances: 24 is 1/9 inch at
        // 216 rows per inch and 2/15 inch at 180.
        spacing_[0] = b;
        spacing_[1] = b;
        command(Command::kSpacing);
        state_ = State::kIdle;
        break;
      case State::kEscL1:
        n1_ = b;
        state_ = State::kEscL2;
        break;
      case State::kEscL2:
        n2_ = b;
        if (!start_image(PrinterFamily::kIbm8)) return false;
        break;
      case State::kStar:
        if (b != 33) {
          return fail(command_start_, "ESC * with bit-image mode %d (only mode 33 is known)", b);
        }
        state_ = State::kStarN1;
        break;
      case State::kStarN1:
        n1_ = b;
        state_ = State::kStarN2;
        break;
      case State::kStarN2:
        n2_ = b;
        if (!start_image(PrinterFamily::kLq24)) return false;
        break;
      case State::kData:
        break;
    }
  }
  return true;
}

bool StreamReader::finish() {
  if (failed_) return false;
  switch (state_) {
    case State::kIdle:
      break;
    case State::kData: {
      const int bpc = geometry(stats_.family).bytes_per_column;
      // The gap is told in bytes, not columns: two 24-pin columns with 2 bytes received lack 2 * 3
      // - 2 = 4.
      return fail(offset_,
                  "the stream ends inside the bit image that starts at offset %llu: %lld of its "
                  "bytes are missing",
                  static_cast<unsigned long long>(command_start_),
                  static_cast<long long>(int64_t{image_remaining_} * bpc - partial_used_));
    }
    default:
      return fail(offset_, "the stream ends inside the command that starts at offset %llu",
                  static_cast<unsigned long long>(command_start_));
  }
  if (offset_ == 0) return fail(0, "the stream is empty");
  if (stats_.family == PrinterFamily::kUnknown) {
    // A run ended before its first bit image reached the printer leaves only
    // the set-up and the cancel bytes, and those tell the family: ESC @ LF
    // ends an 8-pin run, ESC 2 LF a 24-pin one.
    PrinterFamily f = PrinterFamily::kUnknown;
    if (last_[1] == Command::kLineFeed && last_[0] == Command::kReset) f = PrinterFamily::kIbm8;
    if (last_[1] == Command::kLineFeed && last_[0] == Command::kSixthInch) f = PrinterFamily::kLq24;
    if (f == PrinterFamily::kUnknown || (forced_ != PrinterFamily::kUnknown && forced_ != f)) {
      return fail(offset_, "the stream holds no bit image");
    }
    stats_.family = f;
    stats_.position = position_[index_of(f)];
  }

  const int f = index_of(stats_.family);
  const Command a = last_[0];
  const Command b = last_[1];
  // Both families finish alike but cancel differently, so only the cancel test looks at the
  // family. A pair that matches neither leaves the ending at kUnfinished.
  if (a == Command::kSixthInch && b == Command::kFormFeed) {
    stats_.ending = Ending::kFinished;
  } else if (b == Command::kLineFeed &&
             ((stats_.family == PrinterFamily::kIbm8 && a == Command::kReset) ||
              (stats_.family == PrinterFamily::kLq24 && a == Command::kSixthInch))) {
    stats_.ending = Ending::kCancelled;
  }
  // A closing feed is not part of the chart: one 8-pin unit followed by ESC 2 FF has 396 chart
  // rows although the paper stands at 2376. Without closing bytes the whole position counts.
  stats_.chart_rows = stats_.ending == Ending::kUnfinished ? position_[f] : before_feed_[f];
  return true;
}

}  // namespace kin::preview

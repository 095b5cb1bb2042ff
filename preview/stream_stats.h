// The words a printer stream is told in: the printer families, how each
// measures the paper, the commands the printing programs send, and what a
// stream held once it was read. Every library of the preview and every
// program that makes pictures speaks them.
#pragma once

#include <cstdint>
#include <string>

namespace kin::preview {

enum class PrinterFamily : uint8_t { kUnknown, kIbm8, kLq24 };

// How the paper is measured down the page and how a bit image fires.
struct PrinterGeometry {
  int rows_per_inch;     // native step down the paper: 216 or 180 per inch
  int pins;              // 8 or 24
  int pin_pitch;         // rows between neighbouring pins: 3 or 1
  int bytes_per_column;  // 1 or 3
  int sixth_inch;        // ESC 2 spacing in rows: 36 or 30
  int unit_rows;         // one unit of the chart (11/6 inch): 396 or 330
};

inline constexpr PrinterGeometry IBM8_GEOMETRY = {216, 8, 3, 1, 36, 396};
inline constexpr PrinterGeometry LQ24_GEOMETRY = {180, 24, 1, 3, 30, 330};
// The 8-pin geometry for kUnknown.
inline const PrinterGeometry& geometry(PrinterFamily f) {
  return f == PrinterFamily::kLq24 ? LQ24_GEOMETRY : IBM8_GEOMETRY;
}
// "ibm" or "lq" ("unknown" before the family is known).
const char* family_name(PrinterFamily f);
// "an 8-pin stream", "a 24-pin stream" or "a stream of unknown family".
const char* stream_kind(PrinterFamily f);

constexpr int COLUMNS_PER_INCH = 120;  // ESC L and ESC * 33: 120 dots per inch
constexpr int SHEET_INCHES = 11;       // a sheet of the fanfold paper
constexpr double DEFAULT_PAPER_INCHES = 8.5;  // the fanfold paper's width

// The longest chart the printing programs print, in units: 300 people,
// every one but the root a leaf of its own.
constexpr int LONGEST_CHART_UNITS = 299;
// The most paper a stream of theirs can feed, in the family's rows: the
// longest chart, a cancel's line feed or the finish's form feed, up to the
// top of the next sheet (50 sheets, 550 inches, in both families). A stream
// that feeds more is refused, so no run's memory or time grows with paper
// beyond what a chart can hold.
int64_t longest_paper_rows(PrinterFamily f);

enum class Command : uint8_t {
  kReset,       // ESC @
  kSixthInch,   // ESC 2
  kSpacing,     // ESC 3 n
  kImage8,      // ESC L n1 n2 data
  kImage24,     // ESC * 33 n1 n2 data
  kLineFeed,    // LF
  kReturn,      // CR
  kFormFeed,    // FF
  kCount
};
const char* command_name(Command c);

enum class Ending : uint8_t {
  kUnfinished,  // neither the finish bytes nor a cancel at the end
  kFinished,    // ESC 2 FF
  kCancelled,   // ESC @ LF (8-pin) or ESC 2 LF (24-pin)
};
const char* ending_name(Ending e);

struct StreamStats {
  PrinterFamily family = PrinterFamily::kUnknown;
  uint64_t commands[static_cast<int>(Command::kCount)] = {};
  uint64_t image_columns = 0;  // bit-image columns received
  int64_t position = 0;        // head's top pin, in rows from the top of the first sheet
  int64_t chart_rows = 0;      // paper fed before the closing bytes (finish or cancel)
  int64_t ink_end = 0;         // one past the lowest row that holds a dot
  Ending ending = Ending::kUnfinished;

  int64_t paper_rows() const { return position > ink_end ? position : ink_end; }
  // The paper a picture shows: a row at least, the line under the head,
  // when the stream fed none and fired no pin, so that it has a size.
  int64_t picture_rows() const { return paper_rows() > 0 ? paper_rows() : 1; }
};

// What a stream holds, in the words of the line that ends every run: "an
// 8-pin stream, 7 units, 22.00 inches of paper, finished" (its units as far
// as it was read, and "invalid", when `valid` is false).
std::string describe_stream(const StreamStats& s, bool valid);

struct StreamError {
  uint64_t offset = 0;   // offset of the byte the fault was found at
  char message[200] = {};
};

}  // namespace kin::preview

/*
 * Puts a stream's family, commands, ending and statistics into words, and works out the paper
 * limit that the stream reader enforces. In the name functions a value without a name of its own
 * leaves the switch and gets the fallback text after it.
 */
#include "preview/stream_stats.h"

#include <cstdio>

namespace kin::preview {

int64_t longest_paper_rows(PrinterFamily f) {
  const PrinterGeometry& g = geometry(f);
  const int64_t sheet = int64_t{SHEET_INCHES} * g.rows_per_inch;
  // For 8-pin rows this is 299 * 396 + 36 = 118440, which the next line rounds up to 50 sheets of
  // 2376, or 118800.
  const int64_t chart = int64_t{LONGEST_CHART_UNITS} * g.unit_rows + g.sixth_inch;
  return (chart + sheet - 1) / sheet * sheet;
}

const char* family_name(PrinterFamily f) {
  switch (f) {
    case PrinterFamily::kIbm8: return "ibm";
    case PrinterFamily::kLq24: return "lq";
    case PrinterFamily::kUnknown: break;
  }
  return "unknown";
}

const char* stream_kind(PrinterFamily f) {
  switch (f) {
    case PrinterFamily::kIbm8: return "an 8-pin stream";
    case PrinterFamily::kLq24: return "a 24-pin stream";
    case PrinterFamily::kUnknown: break;
  }
  return "a stream of unknown family";
}

const char* command_name(Command c) {
  switch (c) {
    case Command::kReset: return "ESC @";
    case Command::kSixthInch: return "ESC 2";
    case Command::kSpacing: return "ESC 3 n";
    case Command::kImage8: return "ESC L n1 n2";
    case Command::kImage24: return "ESC * 33 n1 n2";
    case Command::kLineFeed: return "LF";
    case Command::kReturn: return "CR";
    case Command::kFormFeed: return "FF";
    case Command::kCount: break;
  }
  return "?";
}

const char* ending_name(Ending e) {
  switch (e) {
    case Ending::kFinished: return "finished";
    case Ending::kCancelled: return "cancelled";
    case Ending::kUnfinished: break;
  }
  return "unfinished";
}

std::string describe_stream(const StreamStats& s, bool valid) {
  const PrinterGeometry& g = geometry(s.family);
  // finish() sets chart_rows as its last step, so a stream that failed is measured by how far the
  // paper got instead.
  const int64_t rows = valid ? s.chart_rows : s.position;
  char units[48];
  // Whole units are printed without decimals: 396 rows of an 8-pin stream give "1 unit", 432 rows
  // give "1.09 units".
  if (rows % g.unit_rows == 0) {
    const long long n = rows / g.unit_rows;
    std::snprintf(units, sizeof units, "%lld unit%s", n, n == 1 ? "" : "s");
  } else {
    std::snprintf(units, sizeof units, "%.2f units", static_cast<double>(rows) / g.unit_rows);
  }
  char line[160];
  std::snprintf(line, sizeof line, "%s, %s, %.2f inches of paper, %s", stream_kind(s.family), units,
                static_cast<double>(s.paper_rows()) / g.rows_per_inch, valid ? ending_name(s.ending) : "invalid");
  return line;
}

}  // namespace kin::preview

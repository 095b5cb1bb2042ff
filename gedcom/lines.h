// The lines of a GEDCOM file cut into their parts: the one tokenizer of
// the reader and of what is read of a record later.
#pragma once

#include <cstdint>
#include <cstring>
#include <string_view>

namespace kin::gedcom {

// One line: "LEVEL [@XREF@] TAG [VALUE]".
struct Line {
  int level = 0;
  std::string_view xref;   // with its at signs; empty when there is none
  std::string_view tag;
  std::string_view value;  // all after the one blank that follows the tag
  const char* begin = nullptr;  // where the line begins in the bytes
};

// What can be wrong with a line.
enum class LineFault { none, no_level, level_above_99, no_blank_after_level, unclosed_xref, no_tag };

// Reads [begin, end) line by line. A line ends at LF, CR or CR LF; blank
// lines (blanks and tabs alone) are passed over but counted.
class LineReader {
 public:
  LineReader(const char* begin, const char* end)
      : p_(begin), end_(end), any_cr_(std::memchr(begin, '\r', static_cast<size_t>(end - begin)) != nullptr) {}

  // The next line that is not blank: false at the end, or at a line that
  // is not GEDCOM (then fault() says why).
  bool next(Line& line) {
    for (;;) {
      if (p_ >= end_) return false;
      const char* line_end = cut_line();
      ++lines_;
      const char* q = p_;
      p_ = next_;
      while (q < line_end && (*q == ' ' || *q == '\t')) ++q;
      if (q == line_end) continue;
      fault_ = split(q, line_end, line);
      return fault_ == LineFault::none;
    }
  }

  LineFault fault() const { return fault_; }
  uint64_t lines() const { return lines_; }  // lines read, blank ones and the last one included
  const char* position() const { return p_; }

 private:
  static bool is_digit(char c) { return c >= '0' && c <= '9'; }
  static bool is_blank(char c) { return c == ' ' || c == '\t'; }

  // The first byte c in [p, end), or end: eight bytes at a time, as most
  // lines are short and a call of memchr costs more than the search.
  static const char* find(const char* p, const char* end, char c) {
    constexpr uint64_t ONES = 0x0101010101010101ull, HIGHS = 0x8080808080808080ull;
    while (end - p >= 8) {
      uint64_t w;
      std::memcpy(&w, p, 8);
      w ^= ONES * static_cast<unsigned char>(c);
      // The high bit of each byte that was c, and perhaps of some after
      // it: the lowest is the first c (the bytes are read little-endian).
      uint64_t hit = (w - ONES) & ~w & HIGHS;
      if (hit != 0) return p + (__builtin_ctzll(hit) >> 3);
      p += 8;
    }
    while (p < end && *p != c) ++p;
    return p;
  }

  // The end of the line at p_; sets next_ to where the next one begins.
  const char* cut_line() {
    if (next_lf_ == nullptr || next_lf_ < p_) next_lf_ = find(p_, end_, '\n');
    const char* line_end = next_lf_;
    next_ = next_lf_ < end_ ? next_lf_ + 1 : end_;
    if (any_cr_) {
      if (const char* cr = find(p_, line_end, '\r'); cr < line_end) {
        line_end = cr;
        next_ = line_end + 1;
        if (next_ < end_ && *next_ == '\n') ++next_;
      }
    }
    return line_end;
  }

  static LineFault split(const char* q, const char* line_end, Line& line) {
    line.begin = q;
    if (!is_digit(*q)) return LineFault::no_level;
    int level = 0, digits = 0;
    while (q < line_end && is_digit(*q)) {
      level = level * 10 + (*q++ - '0');
      if (++digits > 2) return LineFault::level_above_99;
    }
    if (q == line_end || !is_blank(*q)) return LineFault::no_blank_after_level;
    while (q < line_end && is_blank(*q)) ++q;
    line.level = level;
    line.xref = {};
    if (q < line_end && *q == '@') {
      const char* at = static_cast<const char*>(std::memchr(q + 1, '@', static_cast<size_t>(line_end - q - 1)));
      if (at == nullptr) return LineFault::unclosed_xref;
      line.xref = std::string_view(q, static_cast<size_t>(at + 1 - q));
      q = at + 1;
      while (q < line_end && is_blank(*q)) ++q;
    }
    const char* tag = q;
    while (q < line_end && !is_blank(*q)) ++q;
    line.tag = std::string_view(tag, static_cast<size_t>(q - tag));
    if (line.tag.empty()) return LineFault::no_tag;
    if (q < line_end) ++q;  // the one blank before the value
    line.value = std::string_view(q, static_cast<size_t>(line_end - q));
    return LineFault::none;
  }

  const char* p_;
  const char* end_;
  const char* next_ = nullptr;     // where the line after the current one begins
  const char* next_lf_ = nullptr;  // the next LF at or after p_, or end_
  bool any_cr_;
  uint64_t lines_ = 0;
  LineFault fault_ = LineFault::none;
};

}  // namespace kin::gedcom

#include "report/read_report.h"

#include <cerrno>
#include <cstring>

#include "platform/exit.h"
#include "platform/memory_source.h"
#include "report/unicode_fold.h"

namespace kin {

namespace {

// A report line is read in pieces of at most this many bytes, the line feed
// included; the rest of a longer line is read as the next line.
constexpr int16_t LINE_PIECE = 131;

constexpr uint8_t LINE_FEED = '\n';
constexpr uint8_t CARRIAGE_RETURN = '\r';
constexpr uint8_t DOS_END_OF_FILE = 26;

// Internal error 1: a person line beyond the table's MAX_PEOPLE records.
constexpr int TOO_MANY_PEOPLE = 1;

// No field-1 token has been seen in that place yet; never a real column.
constexpr int16_t NO_COLUMN = -1;

// A generation number is only ever compared with 6, so reading a long digit
// string stops growing here instead of overflowing.
constexpr int GENERATION_CAP = 1000;

struct Line {
  uint8_t c[LINE_PIECE];
  int16_t length = 0;  // bytes in c, the line feed included when there is one
};

constexpr uint32_t BYTE_ORDER_MARK = 0xFEFF;

// How much of a report that cannot be read twice (a pipe, a FIFO) decides
// whether it is UTF-8.
constexpr size_t SAMPLE_SIZE = 1 << 16;

// Decides whether a report is UTF-8: valid UTF-8 up to its end (or its DOS
// end-of-file mark) with at least one multi-byte character.
class EncodingScan {
 public:
  // Feeds bytes until the answer is known. False once it is.
  bool feed(const uint8_t* b, size_t n) {
    for (size_t i = 0; i < n && !done_; ++i) {
      if (b[i] == DOS_END_OF_FILE && !decoder_.in_sequence()) {
        done_ = true;
        break;
      }
      switch (decoder_.feed(b[i])) {
        case Utf8Decoder::kInvalid:
          valid_ = false;
          done_ = true;
          break;
        case Utf8Decoder::kChar:
          if (decoder_.code_point() >= 0x80) multi_byte_ = true;
          break;
        case Utf8Decoder::kMore:
          break;
      }
    }
    return !done_;
  }
  // At the end of the report: a sequence cut short is not valid.
  void end() {
    if (!done_ && decoder_.in_sequence()) valid_ = false;
    done_ = true;
  }
  bool utf8() const { return valid_ && multi_byte_; }

 private:
  Utf8Decoder decoder_;
  bool valid_ = true;
  bool multi_byte_ = false;
  bool done_ = false;
};

// The report's bytes as the reader's rules see them: a code page 437 report
// as it is, a UTF-8 one with each character folded into one byte (its byte
// order mark dropped).
class ReportBytes : public ByteSource {
 public:
  explicit ReportBytes(ByteSource& in) : in_(in) {}

  // Finds the report's encoding, reading it through once when it can be
  // read again, else its first SAMPLE_SIZE bytes. Returns 0 or the errno of
  // a failed read.
  int prepare() {
    EncodingScan scan;
    if (in_.rewind()) {
      long got;
      while ((got = in_.read(raw_, sizeof raw_)) > 0) {
        if (!scan.feed(raw_, static_cast<size_t>(got))) break;
      }
      if (got < 0) return static_cast<int>(-got);
      if (got == 0) scan.end();
      if (!in_.rewind()) return EIO;  // it could a moment ago
    } else {
      while (sample_size_ < SAMPLE_SIZE) {
        long got = in_.read(sample_ + sample_size_, SAMPLE_SIZE - sample_size_);
        if (got < 0) return static_cast<int>(-got);
        if (got == 0) {
          scan.feed(sample_, sample_size_);
          scan.end();
          break;
        }
        sample_size_ += static_cast<size_t>(got);
      }
      // A sample that fills the buffer decides for the rest.
      if (sample_size_ == SAMPLE_SIZE) scan.feed(sample_, sample_size_);
    }
    utf8_ = scan.utf8();
    return 0;
  }

  long read(uint8_t* buf, size_t n) override {
    if (!utf8_) return raw_read(buf, n);
    size_t out = 0;
    while (out == 0) {
      if (raw_pos_ == raw_fill_) {
        long got = ended_ ? 0 : raw_read(raw_, n < sizeof raw_ ? n : sizeof raw_);
        if (got < 0) return got;
        if (got == 0) {
          ended_ = true;
          // A sequence cut short by the end of the report.
          if (decoder_.in_sequence()) {
            decoder_.reset();
            take('?', buf, out);
          }
          if (out == 0 && held_) {
            give(held_char_, buf, out);
            held_ = false;
          }
          return static_cast<long>(out);
        }
        raw_fill_ = static_cast<size_t>(got);
        raw_pos_ = 0;
      }
      // Each step gives at most one byte out (the character held before),
      // so the n fit.
      while (raw_pos_ < raw_fill_ && out < n) {
        const uint8_t b = raw_[raw_pos_++];
        Utf8Decoder::Result r = decoder_.feed(b);
        if (r == Utf8Decoder::kMore) continue;
        if (r == Utf8Decoder::kInvalid) {
          // Only where the report changed after its scan, or past the sample
          // of one that cannot be read twice.
          take('?', buf, out);
          if (b < 0x80 || (b >= 0xC2 && b <= 0xF4)) --raw_pos_;  // it starts something new
          continue;
        }
        const uint32_t cp = decoder_.code_point();
        const bool first = at_start_;
        at_start_ = false;
        if (first && cp == BYTE_ORDER_MARK) continue;
        take(cp, buf, out);
      }
    }
    return static_cast<long>(out);
  }

 private:
  // Takes one character of the report. It is held until the next one that
  // is no combining mark, so that the marks after it compose with it (NFC)
  // first; a mark that composes with nothing is dropped. Hands out the
  // character held before, if any.
  void take(uint32_t cp, uint8_t* buf, size_t& out) {
    if (is_combining_mark(cp)) {
      const uint32_t composed = held_ ? compose(held_char_, cp) : 0;
      if (composed != 0) held_char_ = composed;
      return;
    }
    if (held_) give(held_char_, buf, out);
    held_char_ = cp;
    held_ = true;
  }

  static void give(uint32_t cp, uint8_t* buf, size_t& out) {
    const int folded = fold_to_cp437(cp);
    if (folded >= 0) buf[out++] = static_cast<uint8_t>(folded);
  }

  // The report's own bytes: the sample first, then the source.
  long raw_read(uint8_t* buf, size_t n) {
    if (sample_pos_ < sample_size_) return take_held(sample_, sample_size_, sample_pos_, buf, n);
    return in_.read(buf, n);
  }

  ByteSource& in_;
  bool utf8_ = false;
  bool at_start_ = true;
  bool ended_ = false;
  bool held_ = false;
  uint32_t held_char_ = 0;
  Utf8Decoder decoder_;
  uint8_t raw_[512];
  size_t raw_pos_ = 0;
  size_t raw_fill_ = 0;
  // The first bytes of a report that cannot be read twice: they decide
  // whether it is UTF-8, and are then read from here. The reader's own, so
  // that two readers at once (threads, or a source that reads a report
  // itself) each keep theirs.
  uint8_t sample_[SAMPLE_SIZE];
  size_t sample_size_ = 0;
  size_t sample_pos_ = 0;
};

// Cuts the report into lines with the DOS text conventions applied: a CR
// directly before an LF is dropped (also when the LF only arrives with the
// next buffer fill), byte 26 ends the file, and a NUL is an ordinary byte.
class LineReader {
 public:
  explicit LineReader(ByteSource& in) : in_(in) {}

  // Reads the next line into `line`. False at the end of the report, and
  // also for a line that a failed read cut short: its bytes are not known to
  // be the whole line, so nothing of it is handed on. error() then tells
  // why.
  bool next(Line& line) {
    line.length = 0;
    while (line.length < LINE_PIECE) {
      int c = peek();
      if (c < 0) break;
      ++pos_;
      if (c == CARRIAGE_RETURN && peek() == LINE_FEED) continue;
      line.c[line.length++] = static_cast<uint8_t>(c);
      if (c == LINE_FEED) return true;
    }
    if (error_ != 0) return false;
    return line.length > 0;
  }

  // The errno of a failed read, 0 when the report was read to its end.
  int error() const { return error_; }

 private:
  // The next byte without consuming it; -1 once the report has ended.
  int peek() {
    if (ended_) return -1;
    if (pos_ == fill_) {
      long got = in_.read(buf_, sizeof buf_);
      if (got <= 0) {
        ended_ = true;
        if (got < 0) error_ = static_cast<int>(-got);
        return -1;
      }
      fill_ = got;
      pos_ = 0;
    }
    if (buf_[pos_] == DOS_END_OF_FILE) {
      ended_ = true;
      return -1;
    }
    return buf_[pos_];
  }

  ByteSource& in_;
  uint8_t buf_[512];
  long fill_ = 0;
  long pos_ = 0;
  bool ended_ = false;
  int error_ = 0;
};

bool is_delimiter(uint8_t c) {
  for (size_t i = 0; i + 1 < sizeof TOKEN_DELIMITERS; ++i)
    if (c == static_cast<uint8_t>(TOKEN_DELIMITERS[i])) return true;
  return false;
}

bool is_letter(uint8_t c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

bool contains(const Line& line, const char* text) {
  const int16_t n = static_cast<int16_t>(std::strlen(text));
  for (int16_t at = 0; at + n <= line.length; ++at)
    if (std::memcmp(line.c + at, text, n) == 0) return true;
  return false;
}

bool is_skipped(const Line& line) {
  if (contains(line, "HEARTH LINE")) return true;
  if (contains(line, "====")) return true;
  if (line.length == 0 || (line.c[0] != ' ' && line.c[0] != '-')) return true;
  return line.length == 8;
}

struct Token {
  const uint8_t* c = nullptr;
  int16_t column = 0;
  int16_t length = 0;

  bool is(const char* text) const {
    return length == static_cast<int16_t>(std::strlen(text)) && std::memcmp(c, text, length) == 0;
  }
};

// Steps through the tokens of a line: longest runs of bytes that are not
// delimiters.
class Tokens {
 public:
  Tokens(const Line& line, int16_t from) : line_(line), pos_(from) {}

  bool next(Token& t) {
    while (pos_ < line_.length && is_delimiter(line_.c[pos_])) ++pos_;
    if (pos_ == line_.length) return false;
    t.c = line_.c + pos_;
    t.column = pos_;
    while (pos_ < line_.length && !is_delimiter(line_.c[pos_])) ++pos_;
    t.length = static_cast<int16_t>(pos_ - t.column);
    return true;
  }

 private:
  const Line& line_;
  int16_t pos_;
};

// Stores bytes into a text field, cut to what the field holds; the text ends
// at its first NUL like any other terminated text.
void store_text(char* field, int size, const uint8_t* c, int length) {
  int n = 0;
  while (n < length && n < size - 1 && c[n] != 0) {
    field[n] = static_cast<char>(c[n]);
    ++n;
  }
  field[n] = '\0';
}

// The number a generation token begins with after its leading spaces; 0 when
// no digit follows them.
int generation_number(const Token& t) {
  int16_t i = 0;
  while (i < t.length && t.c[i] == ' ') ++i;
  int value = 0;
  for (; i < t.length && t.c[i] >= '0' && t.c[i] <= '9'; ++i) {
    value = value * 10 + (t.c[i] - '0');
    if (value > GENERATION_CAP) value = GENERATION_CAP;
  }
  return value;
}

struct ReaderState {
  int16_t stored = 0;
  int16_t latest_in_generation[GENERATIONS] = {};
  int16_t generation_column[GENERATIONS] = {NO_COLUMN, NO_COLUMN, NO_COLUMN, NO_COLUMN,
                                            NO_COLUMN, NO_COLUMN, NO_COLUMN};
  int16_t last_marker_column = NO_COLUMN;
};

// A spouse line stands in the column of its partner's generation number; a
// first spouse follows the partner directly, a later one follows the
// descendants of the earlier marriage.
int16_t spouse_generation(const ReaderState& s, const PersonTable& table, int16_t column) {
  const int16_t g = s.stored == 0 ? 0 : table.person[s.stored - 1].generation;
  if (column == s.last_marker_column) return g;
  if (g == 0) return 0;
  for (int16_t h = g; h >= 1; --h)
    if (s.generation_column[h] == column) return h;
  return 1;
}

// Field 1 of a generation line. False when the line is to be dropped.
bool take_marker(ReaderState& s, const PersonTable& table, const Token& t, Person& p) {
  if (t.is("  sp")) {
    p.is_spouse = SPOUSE_FLAG;
    p.generation = spouse_generation(s, table, t.column);
    s.last_marker_column = t.column;
    return true;
  }
  const int g = generation_number(t);
  if (g >= 1 && g < GENERATIONS) s.generation_column[g] = t.column;
  s.last_marker_column = t.column;
  if (g >= GENERATIONS) return false;
  p.generation = static_cast<int16_t>(g);
  return true;
}

void take_field(int field, const Token& t, Person& p) {
  switch (field) {
    case 2:
      store_text(p.surname, SURNAME_SIZE, t.c, t.length);
      break;
    case 3:
      if (t.length > 1) store_text(p.given_names, GIVEN_NAMES_SIZE, t.c + 1, t.length - 1);
      break;
    case 5:
      if (t.length > 2) store_text(p.events, EVENTS_SIZE, t.c + 1, t.length - 1);
      break;
    default:
      break;  // the number and anything after the events are not kept
  }
}

// Turns one line that passed the skip tests into `p`. False when the line is
// dropped.
bool parse_person(ReaderState& s, const PersonTable& table, const Line& line, Person& p) {
  int16_t first = 0;
  while (first < line.length && line.c[first] == ' ') ++first;

  // A root line begins with a letter; its first token is the surname, or
  // the spouse marker with the surname in the token after it.
  const bool root = first < line.length && is_letter(line.c[first]);
  Tokens tokens(line, root ? first : 0);
  Token t;
  int field = 0;
  // On a generation line the first token is the lead-in (indentation and
  // whatever precedes the marker) and is not used.
  tokens.next(t);
  if (root) {
    if (t.is("sp")) {
      p.is_spouse = SPOUSE_FLAG;
      if (tokens.next(t)) take_field(2, t, p);
    } else {
      take_field(2, t, p);
    }
    field = 2;
  }

  while (tokens.next(t)) {
    if (t.is("  ")) continue;
    ++field;
    if (field == 1) {
      if (!take_marker(s, table, t, p)) return false;
    } else {
      take_field(field, t, p);
    }
  }
  return true;
}

void store_person(ReaderState& s, PersonTable& table, Person& p) {
  if (s.stored == MAX_PEOPLE)
    fatal_error(TOO_MANY_PEOPLE, "Sorry, I can't handle more than %i people\n", MAX_PEOPLE);
  const int16_t i = s.stored++;
  if (!is_spouse_record(p)) {
    const int16_t g = p.generation;
    s.latest_in_generation[g] = i;
    p.parent = g == 0 ? EMPTY : s.latest_in_generation[g - 1];
  }
  table.person[i] = p;
  table.last_person = i;  // kept current so the table is whole at every step
}

}  // namespace

int read_report(ByteSource& in, PersonTable& table) {
  clear_person_table(table);
  ReportBytes bytes(in);
  if (int err = bytes.prepare(); err != 0) return err;
  LineReader reader(bytes);
  ReaderState state;
  Line line;
  while (reader.next(line)) {
    if (is_skipped(line)) continue;
    Person p;
    if (parse_person(state, table, line, p)) store_person(state, table, p);
  }
  return reader.error();
}

}  // namespace kin

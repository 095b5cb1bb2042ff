// What is read of a person's record when the person is written or
// compared: the first NAME and its parts, the dates of birth, christening,
// death and burial (and the first of any other event), and whether a death
// or burial is recorded at all; and for a search, every name of the
// record. The reader keeps only where the record stands, so a big file is
// read fast and only the people asked about cost more.
#include <cstring>
#include <functional>
#include <memory>

#include "gedcom/fields.h"
#include "gedcom/lines.h"
#include "gedcom/tree.h"

namespace kin::gedcom {

namespace {

// The structures of a person whose texts are read; every other tag is
// passed over.
enum class Event { none, name, birth, christening, death, burial, other };

Event event_of(std::string_view tag) {
  if (tag == "NAME") return Event::name;
  if (tag == "BIRT") return Event::birth;
  if (tag == "CHR" || tag == "BAPM") return Event::christening;
  if (tag == "DEAT") return Event::death;
  if (tag == "BURI") return Event::burial;
  // The record's own change and creation dates are no event of the person.
  if (tag == "CHAN" || tag == "CREA" || tag.empty() || tag[0] == '_') return Event::none;
  return Event::other;
}

// Values continued with CONC (joined as they are) and CONT (joined with a
// blank), appended in place in memory of the record's size: the joined
// values of a record are never longer than its lines.
class Joiner {
 public:
  Joiner(std::unique_ptr<char[]>& buffer, size_t room) : buffer_(buffer), room_(room) {}
  void append(std::string_view& value, std::string_view more, bool blank) {
    if (!buffer_) buffer_ = std::make_unique<char[]>(room_);
    char* at = buffer_.get();
    if (value.empty() || value.data() + value.size() != at + used_) {
      if (!value.empty()) std::memmove(at + used_, value.data(), value.size());
      value = std::string_view(at + used_, value.size());
      used_ += value.size();
    }
    size_t start = static_cast<size_t>(value.data() - at);
    if (blank) at[used_++] = ' ';
    if (!more.empty()) std::memcpy(at + used_, more.data(), more.size());
    used_ += more.size();
    value = std::string_view(at + start, used_ - start);
  }

 private:
  std::unique_ptr<char[]>& buffer_;
  size_t room_;
  size_t used_ = 0;
};

// The part of a name a NAME structure's level-2 line gives, or null.
std::string_view* name_part(NameTexts& t, std::string_view tag) {
  if (tag == "GIVN") return &t.given;
  if (tag == "SURN") return &t.surname;
  if (tag == "NPFX") return &t.prefix;
  if (tag == "NSFX") return &t.suffix;
  if (tag == "SPFX") return &t.surname_prefix;
  return nullptr;
}

struct Scan {
  PersonTexts& t;
  Event event = Event::none;          // the level-1 structure being read
  bool first_name = false;            // that structure is the person's first NAME
  std::string_view* continued = nullptr;  // the value CONC and CONT lines add to
  int continued_level = -1;
  std::string_view later_name = {};   // a NAME after the first, being read

  void level_1(const Line& line) {
    first_name = false;
    event = event_of(line.tag);
    if (line.tag == "FAMS" || line.tag == "FAMC") {
      event = Event::none;
    } else if (event == Event::name) {
      later_name = line.value;
      if (t.has_name) return;
      t.has_name = true;
      t.name = line.value;
      first_name = true;
      continue_with(&t.name, 1);
    } else if (event == Event::death || event == Event::burial) {
      t.death_event = true;
    }
  }

  void level_2(const Line& line) {
    // A later NAME of TYPE romanized is the name in Latin letters.
    if (!first_name && event == Event::name && line.tag == "TYPE" && t.romanised.empty() &&
        (trim(line.value) == "romanized" || trim(line.value) == "romanised")) {
      t.romanised = later_name;
      return;
    }
    if (first_name) {
      std::string_view* part = name_part(t, line.tag);
      if (line.tag == "ROMN" || line.tag == "FONE" || line.tag == "TRAN") part = &t.romanised;
      if (part != nullptr && part->empty()) {
        *part = line.value;
        continue_with(part, 2);
      }
      return;
    }
    if (line.tag != "DATE") return;
    std::string_view* date = nullptr;
    switch (event) {
      case Event::birth: date = &t.birth; break;
      case Event::christening: date = &t.christening; break;
      case Event::death: date = &t.death; break;
      case Event::burial: date = &t.burial; break;
      case Event::other: date = &t.other_date; break;
      default: break;
    }
    if (date != nullptr && date->empty()) {
      *date = trim(line.value);
      continue_with(date, 2);
    }
  }

  void level_3(const Line&) {}
  void other_line() {}

  void continue_with(std::string_view* value, int level) {
    continued = value;
    continued_level = level;
  }
};

// Every NAME structure of a record, and each of its variants, for
// names_of(): a variant given on at once, the NAME at the structure's end.
struct NameScan {
  explicit NameScan(const std::function<void(const WrittenName&)>& to) : f(to) {}

  const std::function<void(const WrittenName&)>& f;
  WrittenName name;      // the NAME being read
  bool in_name = false;  // a level-1 NAME structure is being read
  bool seen_name = false;
  bool in_type = false;  // the last line of level 2 was its TYPE
  std::string_view* continued = nullptr;
  int continued_level = -1;

  void level_1(const Line& line) {
    end_name();
    if (line.tag != "NAME") return;
    name = WrittenName{};
    name.texts.name = line.value;
    name.first = !seen_name;
    in_name = seen_name = true;
    continue_with(&name.texts.name, 1);
  }

  void level_2(const Line& line) {
    in_type = false;
    if (!in_name) return;
    NameTexts& t = name.texts;
    std::string_view* part = name_part(t, line.tag);
    if (line.tag == "TYPE") {
      name.type = trim(line.value);
      in_type = true;
    } else if (line.tag == "ROMN" || line.tag == "FONE" || line.tag == "TRAN") {
      end_variant();
      variant = WrittenName{};
      variant.texts.name = line.value;
      variant.type = name.type;
      variant.first = name.first;
      variant.variant = true;
      in_variant = true;
      continue_with(&variant.texts.name, 2);
    } else if (part != nullptr && part->empty()) {
      *part = line.value;
      continue_with(part, 2);
    }
  }

  void level_3(const Line& line) {
    if (in_type && line.tag == "PHRASE") name.type = trim(line.value);
  }

  // A line that continues no value: the variant before it is whole.
  void other_line() { end_variant(); }

  void end_name() {
    end_variant();
    if (in_name) f(name);
    in_name = in_type = false;
  }

  void continue_with(std::string_view* value, int level) {
    continued = value;
    continued_level = level;
  }

 private:
  WrittenName variant;  // the variant being read
  bool in_variant = false;

  void end_variant() {
    if (!in_variant) return;
    if (name.texts.romanised.empty()) name.texts.romanised = variant.texts.name;
    f(variant);
    in_variant = false;
  }
};

// The lines of a person's record after its own, read into `scan` by level,
// a value continued with CONC and CONT joined in `joined`, up to the end of
// the record or until `stop` (asked of each line of level 1) says so.
template <class S, class Stop>
void read_record(const File::Data& d, uint32_t person, std::unique_ptr<char[]>& joined, S& scan, Stop stop) {
  const Individual& i = d.people[person];
  const char* begin = d.bytes.data() + i.begin;
  const char* end = d.bytes.data() + i.end;
  Joiner joiner(joined, static_cast<size_t>(end - begin));
  LineReader lines(begin, end);
  Line line;
  if (!lines.next(line)) return;  // the record's own line
  while (lines.next(line) && line.level != 0) {
    const bool cont = line.tag == "CONT";
    if ((cont || line.tag == "CONC") && scan.continued != nullptr && line.level == scan.continued_level + 1) {
      joiner.append(*scan.continued, line.value, cont);
      continue;
    }
    scan.continued = nullptr;
    if (line.level == 1 && stop(line)) break;
    scan.other_line();
    if (line.level == 1) scan.level_1(line);
    else if (line.level == 2) scan.level_2(line);
    else if (line.level == 3) scan.level_3(line);
  }
}

}  // namespace

PersonTexts texts_of(const File::Data& d, uint32_t person, bool name_only) {
  PersonTexts t;
  Scan scan{t};
  // Past the first NAME structure a search by name has what it needs.
  read_record(d, person, t.joined, scan, [&](const Line&) { return name_only && t.has_name && !scan.first_name; });
  return t;
}

void names_of(const File::Data& d, uint32_t person, uint32_t last, const std::function<void(const WrittenName&)>& f) {
  std::unique_ptr<char[]> joined;
  NameScan scan(f);
  // At a line past the last NAME structure (the first, with `last` 0).
  read_record(d, person, joined, scan, [&](const Line& line) {
    return last == 0 ? scan.seen_name : static_cast<size_t>(line.begin - d.bytes.data()) > last;
  });
  scan.end_name();
}

}  // namespace kin::gedcom

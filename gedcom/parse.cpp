// Reading a GEDCOM file: lines cut at any line end, the records of
// individuals and families kept, everything else passed over; then every
// link resolved and made two-sided.
#include <algorithm>
#include <cstring>
#include <thread>

#include "gedcom/tree.h"

namespace kin::gedcom {

namespace {

std::string_view trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
  return s;
}

bool is_digit(char c) { return c >= '0' && c <= '9'; }

enum LinkKind : uint8_t { FAMS, FAMC, HUSB, WIFE, CHIL };

struct Link {
  uint32_t owner;  // person (FAMS, FAMC) or family (HUSB, WIFE, CHIL)
  LinkKind kind;
  Text target;
};

// The tags the report reads; every other tag is passed over.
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

// Builds `lists` for `count` owners from (owner, item) pairs in the order
// given, items below `item_count`, dropping an item already listed for that
// owner.
void build_lists(Lists& lists, size_t count, size_t item_count,
                 const std::vector<std::pair<uint32_t, uint32_t>>& pairs) {
  lists.start.assign(count + 1, 0);
  for (const auto& pair : pairs) ++lists.start[pair.first + 1];
  for (size_t i = 0; i < count; ++i) lists.start[i + 1] += lists.start[i];
  std::vector<uint32_t> fill(lists.start.begin(), lists.start.end() - 1);
  lists.items.resize(pairs.size());
  for (const auto& [owner, item] : pairs) lists.items[fill[owner]++] = item;
  // Drop the repeats, closing the gaps: mark[item] is 1 + the last owner
  // that listed it.
  std::vector<uint32_t> mark(item_count, 0);
  uint32_t out = 0;
  for (size_t i = 0; i < count; ++i) {
    uint32_t begin = lists.start[i];
    lists.start[i] = out;
    for (uint32_t k = begin; k < fill[i]; ++k) {
      uint32_t item = lists.items[k];
      if (mark[item] == i + 1) continue;
      mark[item] = static_cast<uint32_t>(i + 1);
      lists.items[out++] = item;
    }
  }
  lists.start[count] = out;
  lists.items.resize(out);
}

}  // namespace

void File::Data::build_index() {
  // The keys' hashes, then each shard filled by one thread, in file order
  // within people and within families, so the first record of an xref wins.
  size_t n = people.size() + families.size();
  std::vector<uint32_t> hashes(n);
  auto key = [&](size_t i) { return view(i < people.size() ? people[i].xref : families[i - people.size()].xref); };
  in_parallel(n, [&](size_t begin, size_t end) {
    for (size_t i = begin; i < end; ++i) hashes[i] = hash_of(key(i));
  });
  size_t per_shard[XrefIndex::SHARDS] = {};
  for (size_t i = 0; i < n; ++i) ++per_shard[XrefIndex::shard_of(hashes[i])];
  auto fill = [&](int s) {
    XrefTable& table = xrefs.shard[s];
    table.reserve(per_shard[s]);
    for (size_t i = 0; i < n; ++i) {
      if (XrefIndex::shard_of(hashes[i]) != s) continue;
      std::string_view k = key(i);
      if (k.empty()) continue;
      bool person = i < people.size();
      uint32_t value = person ? static_cast<uint32_t>(i)
                              : static_cast<uint32_t>(i - people.size()) | XrefTable::FAMILY_BIT;
      if (table.insert(k, hashes[i], value)) continue;
      if (person) people[i].duplicate = true;
      else families[i - people.size()].duplicate = true;
    }
  };
  if (n < 65536) {
    for (int s = 0; s < XrefIndex::SHARDS; ++s) fill(s);
    return;
  }
  std::vector<std::thread> pool;
  for (int s = 1; s < XrefIndex::SHARDS; ++s) pool.emplace_back(fill, s);
  fill(0);
  for (std::thread& t : pool) t.join();
}

Result File::Data::parse() {
  auto fail = [&](uint64_t line, const std::string& what) {
    return Result{EXIT_NOT_GEDCOM,
                  name + " is not a GEDCOM file: line " + std::to_string(line) + " " + what + "\n"};
  };

  if (bytes.size() >= Text::JOINED)
    return Result{EXIT_FILE, "cannot read " + name + ": it is larger than 2 GiB\n"};
  auto text_of = [&](std::string_view v) {
    if (v.empty()) return Text{};
    return Text{static_cast<uint32_t>(v.data() - bytes.data()), static_cast<uint32_t>(v.size())};
  };
  const char* p = bytes.data();
  const char* end = p + bytes.size();
  // A DOS end-of-file byte (and anything after it) ends the text.
  if (const void* eof = memchr(p, 26, bytes.size())) end = static_cast<const char*>(eof);

  std::vector<Link> links;
  std::string_view declared_charset;
  // Real exports hold a record in every 100 to 200 bytes and a link in every
  // 40 or so; room made for that at once spares most of the growing.
  people.reserve(bytes.size() / 256);
  links.reserve(bytes.size() / 64);

  enum class Record { other, head, person, family } record = Record::other;
  Event event = Event::none;    // the level-1 structure of a person being read
  bool first_name = false;      // that structure is the person's first NAME
  Text* continued = nullptr;  // the value CONC and CONT lines add to
  int continued_level = -1;
  bool head_char = false;
  bool seen_line = false, seen_trailer = false;

  uint64_t line_no = 0;
  const char* next_lf = nullptr;  // the next LF at or after p, or end
  while (p < end) {
    if (next_lf == nullptr || next_lf < p) {
      const void* lf = memchr(p, '\n', static_cast<size_t>(end - p));
      next_lf = lf ? static_cast<const char*>(lf) : end;
    }
    const char* line_end = next_lf;
    const char* next = next_lf < end ? next_lf + 1 : end;
    if (const void* cr = memchr(p, '\r', static_cast<size_t>(line_end - p))) {
      line_end = static_cast<const char*>(cr);
      next = line_end + 1;
      if (next < end && *next == '\n') ++next;
    }
    ++line_no;
    const char* q = p;
    p = next;

    while (q < line_end && (*q == ' ' || *q == '\t')) ++q;
    if (q == line_end) continue;  // a blank line
    if (seen_trailer) continue;   // after the trailer nothing counts
    if (!is_digit(*q)) {
      return fail(line_no, seen_line ? "does not begin with a level number"
                                     : "does not begin with a level number (a GEDCOM file begins \"0 HEAD\")");
    }
    int level = 0;
    int digits = 0;
    while (q < line_end && is_digit(*q)) {
      level = level * 10 + (*q++ - '0');
      if (++digits > 2) return fail(line_no, "has a level above 99");
    }
    if (q == line_end || (*q != ' ' && *q != '\t'))
      return fail(line_no, "has no blank after its level number");
    while (q < line_end && (*q == ' ' || *q == '\t')) ++q;
    if (!seen_line && level != 0) return fail(line_no, "is not a record of level 0 (a GEDCOM file begins \"0 HEAD\")");
    seen_line = true;

    std::string_view xref;
    if (q < line_end && *q == '@') {
      const char* at = static_cast<const char*>(memchr(q + 1, '@', static_cast<size_t>(line_end - q - 1)));
      if (at == nullptr) return fail(line_no, "has a cross-reference without its closing @");
      xref = std::string_view(q, static_cast<size_t>(at + 1 - q));
      q = at + 1;
      while (q < line_end && (*q == ' ' || *q == '\t')) ++q;
    }
    const char* tag_start = q;
    while (q < line_end && *q != ' ' && *q != '\t') ++q;
    std::string_view tag(tag_start, static_cast<size_t>(q - tag_start));
    if (tag.empty()) return fail(line_no, "has no tag");
    if (q < line_end) ++q;  // the one blank before the value
    std::string_view value(q, static_cast<size_t>(line_end - q));

    if (level == 0) {
      event = Event::none;
      continued = nullptr;
      record = Record::other;
      if (tag == "TRLR") {
        seen_trailer = true;
      } else if (tag == "HEAD") {
        record = Record::head;
      } else if (tag == "INDI") {
        people.push_back(Individual{});
        people.back().xref = text_of(xref);
        record = Record::person;
      } else if (tag == "FAM") {
        families.push_back(Family{text_of(xref)});
        record = Record::family;
      }
      continue;
    }

    if ((tag == "CONC" || tag == "CONT") && continued != nullptr && level == continued_level + 1) {
      std::string joined_value(view(*continued));
      if (tag == "CONT") joined_value += ' ';
      joined_value += value;
      uint32_t size = static_cast<uint32_t>(std::min<size_t>(joined_value.size(), ~Text::JOINED));
      joined.push_back(std::move(joined_value));
      *continued = Text{static_cast<uint32_t>(joined.size() - 1), Text::JOINED | size};
      continue;
    }
    continued = nullptr;

    if (record == Record::head) {
      if (level == 1) head_char = tag == "CHAR";
      if (level == 1 && head_char) declared_charset = trim(value);
      continue;
    }
    if (record == Record::family) {
      if (level != 1) continue;
      LinkKind kind;
      if (tag == "HUSB") kind = HUSB;
      else if (tag == "WIFE") kind = WIFE;
      else if (tag == "CHIL") kind = CHIL;
      else continue;
      links.push_back({static_cast<uint32_t>(families.size() - 1), kind, text_of(trim(value))});
      continue;
    }
    if (record != Record::person) continue;

    Individual& person = people.back();
    if (level == 1) {
      first_name = false;
      event = event_of(tag);
      if (tag == "FAMS" || tag == "FAMC") {
        links.push_back({static_cast<uint32_t>(people.size() - 1), tag == "FAMS" ? FAMS : FAMC,
                         text_of(trim(value))});
        event = Event::none;
      } else if (event == Event::name) {
        if (!person.has_name) {
          person.has_name = true;
          person.name = text_of(value);
          first_name = true;
          continued = &person.name;
          continued_level = 1;
        }
      } else if (event == Event::death || event == Event::burial) {
        person.death_event = true;
      }
      continue;
    }
    if (level != 2) continue;
    if (first_name) {
      Text* part = nullptr;
      if (tag == "GIVN") part = &person.given;
      else if (tag == "SURN") part = &person.surname;
      else if (tag == "NPFX") part = &person.prefix;
      else if (tag == "NSFX") part = &person.suffix;
      else if (tag == "SPFX") part = &person.surname_prefix;
      if (part != nullptr && part->empty()) {
        *part = text_of(value);
        continued = part;
        continued_level = 2;
      }
      continue;
    }
    if (tag != "DATE") continue;
    Text* date = nullptr;
    switch (event) {
      case Event::birth: date = &person.birth; break;
      case Event::christening: date = &person.christening; break;
      case Event::death: date = &person.death; break;
      case Event::burial: date = &person.burial; break;
      case Event::other: date = &person.other_date; break;
      default: break;
    }
    if (date != nullptr && date->empty()) {
      *date = text_of(trim(value));
      continued = date;
      continued_level = 2;
    }
  }
  if (!seen_line) return Result{EXIT_NOT_GEDCOM, name + " is not a GEDCOM file: it holds no line\n"};
  if (!seen_trailer) {
    return Result{EXIT_NOT_GEDCOM, name + " is cut short: it ends at line " + std::to_string(line_no) +
                                       " without its last line \"0 TRLR\"\n"};
  }

  if (detect_charset) charset = choose_charset(bytes, declared_charset);

  build_index();

  // Every link resolved, and made two-sided: a person is in the families
  // their FAMS lines name, in that order, then in those that name them as a
  // partner; a family's children are its CHIL lines, then the people whose
  // FAMC names it. The lookups, at random all over the table, run on
  // several threads, each link's answer written in place of its text.
  constexpr uint32_t NONE = XrefTable::EMPTY_SLOT;
  in_parallel(links.size(), [&](size_t begin, size_t end) {
    for (size_t i = begin; i < end; ++i) {
      Link& l = links[i];
      bool from_family = l.kind == HUSB || l.kind == WIFE || l.kind == CHIL;
      bool owner_gone = from_family ? families[l.owner].duplicate : people[l.owner].duplicate;
      std::string_view target = view(l.target);
      uint32_t v = NONE;
      if (!owner_gone && !target.empty() && target != "@VOID@") v = xrefs.find(target);
      if (v != NONE) {
        bool is_family = (v & XrefTable::FAMILY_BIT) != 0;
        v = is_family == !from_family ? v & ~XrefTable::FAMILY_BIT : NONE;
      }
      l.target = Text{v, 0};
    }
  });
  std::vector<std::pair<uint32_t, uint32_t>> person_family, family_partner, family_child;
  person_family.reserve(links.size());
  for (const Link& l : links)
    if (l.kind == FAMS && l.target.offset != NONE) person_family.emplace_back(l.owner, l.target.offset);
  for (int pass = 0; pass < 2; ++pass) {
    for (const Link& l : links) {
      uint32_t t = l.target.offset;
      if (t == NONE) continue;
      if (pass == 0 && (l.kind == HUSB || l.kind == WIFE)) {
        person_family.emplace_back(t, l.owner);
        family_partner.emplace_back(l.owner, t);
      } else if (pass == 0 && l.kind == CHIL) {
        family_child.emplace_back(l.owner, t);
      } else if (pass == 1 && l.kind == FAMS) {
        family_partner.emplace_back(t, l.owner);
      } else if (pass == 1 && l.kind == FAMC) {
        family_child.emplace_back(t, l.owner);
      }
    }
  }
  build_lists(families_of, people.size(), families.size(), person_family);
  build_lists(partners, families.size(), people.size(), family_partner);
  build_lists(children, families.size(), people.size(), family_child);
  return Result{};
}

}  // namespace kin::gedcom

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
// owner. The pairs are the (owner, item) of each run of `forward`, then the
// (item, owner) of each run of `backward`.
using Pairs = std::vector<std::pair<uint32_t, uint32_t>>;
void build_lists(Lists& lists, size_t count, size_t item_count, const std::vector<const Pairs*>& forward,
                 const std::vector<const Pairs*>& backward) {
  auto each = [&](auto f) {
    for (const Pairs* run : forward)
      for (const auto& [a, b] : *run) f(a, b);
    for (const Pairs* run : backward)
      for (const auto& [a, b] : *run) f(b, a);
  };
  size_t total = 0;
  for (const Pairs* run : forward) total += run->size();
  for (const Pairs* run : backward) total += run->size();
  lists.start.assign(count + 1, 0);
  each([&](uint32_t owner, uint32_t) { ++lists.start[owner + 1]; });
  for (size_t i = 0; i < count; ++i) lists.start[i + 1] += lists.start[i];
  std::vector<uint32_t> fill(lists.start.begin(), lists.start.end() - 1);
  lists.items.resize(total);
  each([&](uint32_t owner, uint32_t item) { lists.items[fill[owner]++] = item; });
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
  // The keys' hashes, then the keys sorted by shard keeping file order, then
  // each shard filled by one thread, in file order within people and within
  // families, so the first record of an xref wins. Each thread reads only
  // its own keys: the records themselves are read once, by the hashing.
  size_t n = people.size() + families.size();
  struct Key {
    uint32_t index;
    uint32_t hash;
    Text xref;
  };
  std::vector<Key, UnfilledAllocator<Key>> keys(n);
  in_parallel(n, [&](size_t begin, size_t end) {
    for (size_t i = begin; i < end; ++i) {
      Text x = i < people.size() ? people[i].xref : families[i - people.size()].xref;
      keys[i] = Key{static_cast<uint32_t>(i), hash_of(view(x)), x};
    }
  });
  size_t start[XrefIndex::SHARDS + 1] = {};
  for (const Key& k : keys) ++start[XrefIndex::shard_of(k.hash) + 1];
  for (int s = 0; s < XrefIndex::SHARDS; ++s) start[s + 1] += start[s];
  std::vector<Key, UnfilledAllocator<Key>> by_shard(n);
  {
    size_t fill[XrefIndex::SHARDS];
    std::copy(start, start + XrefIndex::SHARDS, fill);
    for (const Key& k : keys) by_shard[fill[XrefIndex::shard_of(k.hash)]++] = k;
  }
  std::vector<Key, UnfilledAllocator<Key>>().swap(keys);
  auto fill = [&](int s) {
    XrefTable& table = xrefs.shard[s];
    table.reserve(start[s + 1] - start[s]);
    for (size_t j = start[s]; j < start[s + 1]; ++j) {
      // The slot of a key some way ahead fetched while this one goes in.
      if (j + 16 < start[s + 1]) table.prefetch(by_shard[j + 16].hash);
      const Key& key = by_shard[j];
      std::string_view k = view(key.xref);
      if (k.empty()) continue;
      size_t i = key.index;
      bool person = i < people.size();
      uint32_t value = person ? static_cast<uint32_t>(i)
                              : static_cast<uint32_t>(i - people.size()) | XrefTable::FAMILY_BIT;
      if (table.insert(k, key.hash, value)) continue;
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

namespace {

// One stretch of the file, read on its own thread: it begins at a record
// (or at the file's start) and ends where the next stretch begins. Owners
// of links and joined values are numbered within the stretch.
struct Chunk {
  const char* begin = nullptr;
  const char* end = nullptr;
  std::vector<Individual> people;
  std::vector<Family> families;
  std::vector<Link> links;
  // The resolved links by kind, as (owner, target) in file order.
  Pairs fams, famc, partner, child;
  std::deque<std::string> joined;
  std::string_view declared;  // the last CHAR of a header
  bool declared_set = false;
  uint64_t lines = 0;         // lines read (up to the failing one)
  std::string failure;        // what is wrong with line `lines`
  bool seen_line = false;     // a line that is not blank
  bool seen_trailer = false;
  bool valid_utf8 = true;
};

// Reads the lines of `c`; false on the first line that is not GEDCOM.
// `first`: the stretch holds the file's first line.
bool read_chunk(Chunk& c, const char* base, bool first) {
  auto fail = [&](const char* what) {
    c.failure = what;
    return false;
  };
  auto text_of = [&](std::string_view v) {
    if (v.empty()) return Text{};
    return Text{static_cast<uint32_t>(v.data() - base), static_cast<uint32_t>(v.size())};
  };
  auto view_in = [&](Text t) -> std::string_view {
    if (t.size & Text::JOINED) return c.joined[t.offset];
    return std::string_view(base + t.offset, t.size);
  };
  const char* p = c.begin;
  const char* end = c.end;
  // Real exports hold a record in every 100 to 200 bytes and a link in every
  // 40 or so; room made for that at once spares most of the growing.
  size_t size = static_cast<size_t>(end - p);
  c.people.reserve(size / 160);
  c.families.reserve(size / 320);
  c.links.reserve(size / 48);

  enum class Record { other, head, person, family } record = Record::other;
  Event event = Event::none;    // the level-1 structure of a person being read
  bool first_name = false;      // that structure is the person's first NAME
  Text* continued = nullptr;  // the value CONC and CONT lines add to
  int continued_level = -1;
  bool head_char = false;
  bool seen_line = !first;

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
    ++c.lines;
    const char* q = p;
    p = next;

    while (q < line_end && (*q == ' ' || *q == '\t')) ++q;
    if (q == line_end) continue;  // a blank line
    if (!is_digit(*q)) {
      return fail(seen_line ? "does not begin with a level number"
                                     : "does not begin with a level number (a GEDCOM file begins \"0 HEAD\")");
    }
    int level = 0;
    int digits = 0;
    while (q < line_end && is_digit(*q)) {
      level = level * 10 + (*q++ - '0');
      if (++digits > 2) return fail("has a level above 99");
    }
    if (q == line_end || (*q != ' ' && *q != '\t'))
      return fail("has no blank after its level number");
    while (q < line_end && (*q == ' ' || *q == '\t')) ++q;
    if (!seen_line && level != 0) return fail("is not a record of level 0 (a GEDCOM file begins \"0 HEAD\")");
    seen_line = c.seen_line = true;

    std::string_view xref;
    if (q < line_end && *q == '@') {
      const char* at = static_cast<const char*>(memchr(q + 1, '@', static_cast<size_t>(line_end - q - 1)));
      if (at == nullptr) return fail("has a cross-reference without its closing @");
      xref = std::string_view(q, static_cast<size_t>(at + 1 - q));
      q = at + 1;
      while (q < line_end && (*q == ' ' || *q == '\t')) ++q;
    }
    const char* tag_start = q;
    while (q < line_end && *q != ' ' && *q != '\t') ++q;
    std::string_view tag(tag_start, static_cast<size_t>(q - tag_start));
    if (tag.empty()) return fail("has no tag");
    if (q < line_end) ++q;  // the one blank before the value
    std::string_view value(q, static_cast<size_t>(line_end - q));

    if (level == 0) {
      event = Event::none;
      continued = nullptr;
      record = Record::other;
      first_name = false;
      if (tag == "TRLR") {
        c.seen_trailer = true;  // after the trailer nothing counts
        return true;
      } else if (tag == "HEAD") {
        record = Record::head;
      } else if (tag == "INDI") {
        c.people.push_back(Individual{});
        c.people.back().xref = text_of(xref);
        record = Record::person;
      } else if (tag == "FAM") {
        c.families.push_back(Family{text_of(xref)});
        record = Record::family;
      }
      continue;
    }

    if ((tag == "CONC" || tag == "CONT") && continued != nullptr && level == continued_level + 1) {
      std::string joined_value(view_in(*continued));
      if (tag == "CONT") joined_value += ' ';
      joined_value += value;
      uint32_t size = static_cast<uint32_t>(std::min<size_t>(joined_value.size(), ~Text::JOINED));
      c.joined.push_back(std::move(joined_value));
      *continued = Text{static_cast<uint32_t>(c.joined.size() - 1), Text::JOINED | size};
      continue;
    }
    continued = nullptr;

    if (record == Record::head) {
      if (level == 1) head_char = tag == "CHAR";
      if (level == 1 && head_char) {
        c.declared = trim(value);
        c.declared_set = true;
      }
      continue;
    }
    if (record == Record::family) {
      if (level != 1) continue;
      LinkKind kind;
      if (tag == "HUSB") kind = HUSB;
      else if (tag == "WIFE") kind = WIFE;
      else if (tag == "CHIL") kind = CHIL;
      else continue;
      c.links.push_back({static_cast<uint32_t>(c.families.size() - 1), kind, text_of(trim(value))});
      continue;
    }
    if (record != Record::person) continue;

    Individual& person = c.people.back();
    if (level == 1) {
      first_name = false;
      event = event_of(tag);
      if (tag == "FAMS" || tag == "FAMC") {
        c.links.push_back({static_cast<uint32_t>(c.people.size() - 1), tag == "FAMS" ? FAMS : FAMC,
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
  return true;
}

// Where the stretches of the file begin: at a line "0 ..." that follows an
// LF, near each of `pieces` equal parts.
std::vector<const char*> chunk_starts(const char* begin, const char* end, size_t pieces) {
  std::vector<const char*> starts{begin};
  size_t size = static_cast<size_t>(end - begin);
  for (size_t i = 1; i < pieces; ++i) {
    const char* q = std::max(begin + size / pieces * i, starts.back() + 1);
    while (q < end) {
      const void* lf = memchr(q, '\n', static_cast<size_t>(end - q));
      if (lf == nullptr) return starts;
      q = static_cast<const char*>(lf) + 1;
      if (end - q >= 2 && q[0] == '0' && (q[1] == ' ' || q[1] == '\t')) break;
    }
    if (q >= end) break;
    starts.push_back(q);
  }
  return starts;
}

}  // namespace

Result File::Data::parse() {
  if (bytes.size() >= Text::JOINED)
    return Result{EXIT_FILE, "cannot read " + name + ": it is larger than 2 GiB\n"};
  const char* base = bytes.data();
  const char* end = base + bytes.size();
  // A DOS end-of-file byte (and anything after it) ends the text.
  if (const void* eof = memchr(base, 26, bytes.size())) end = static_cast<const char*>(eof);

  // The file in stretches read at once on several threads; a small one whole.
  constexpr size_t PIECE = 1 << 20;
  unsigned threads = std::min(16u, std::max(1u, std::thread::hardware_concurrency()));
  size_t text_size = static_cast<size_t>(end - base);
  size_t pieces = std::min<size_t>(threads, std::max<size_t>(1, text_size / PIECE));
  std::vector<const char*> starts = chunk_starts(base, end, pieces);
  std::vector<Chunk> chunks(starts.size());
  std::vector<uint8_t> read_ok(chunks.size(), 0);
  for (size_t i = 0; i < chunks.size(); ++i) {
    chunks[i].begin = starts[i];
    chunks[i].end = i + 1 < starts.size() ? starts[i + 1] : end;
  }
  auto read = [&](size_t i) {
    Chunk& c = chunks[i];
    read_ok[i] = read_chunk(c, base, i == 0);
    if (detect_charset) c.valid_utf8 = is_valid_utf8(std::string_view(c.begin, static_cast<size_t>(c.end - c.begin)));
  };
  {
    std::vector<std::thread> pool;
    for (size_t i = 1; i < chunks.size(); ++i) pool.emplace_back(read, i);
    read(0);
    for (std::thread& t : pool) t.join();
  }

  // The stretches in file order, up to the trailer or the first fault.
  uint64_t lines = 0;
  size_t used = 0;
  bool seen_trailer = false, seen_line = false;
  std::string_view declared_charset;
  for (; used < chunks.size(); ++used) {
    Chunk& c = chunks[used];
    lines += c.lines;
    if (!read_ok[used]) {
      return Result{EXIT_NOT_GEDCOM, name + " is not a GEDCOM file: line " + std::to_string(lines) + " " +
                                         c.failure + "\n"};
    }
    seen_line = seen_line || c.seen_line;
    if (c.declared_set) declared_charset = c.declared;
    if (c.seen_trailer) {
      seen_trailer = true;
      ++used;
      break;
    }
  }
  if (!seen_line) return Result{EXIT_NOT_GEDCOM, name + " is not a GEDCOM file: it holds no line\n"};
  if (!seen_trailer) {
    return Result{EXIT_NOT_GEDCOM, name + " is cut short: it ends at line " + std::to_string(lines) +
                                       " without its last line \"0 TRLR\"\n"};
  }

  if (detect_charset) {
    bool valid = is_valid_utf8(std::string_view(end, static_cast<size_t>(bytes.data() + bytes.size() - end)));
    for (const Chunk& c : chunks) valid = valid && c.valid_utf8;
    charset = valid ? Charset::utf8 : charset_declared(declared_charset);
  }

  // The stretches' records joined into one list each, every stretch copied
  // on its own thread into its place; its links' owners and its joined
  // values renumbered.
  std::vector<size_t> person_base(used + 1, 0), family_base(used + 1, 0), joined_base(used + 1, 0);
  for (size_t i = 0; i < used; ++i) {
    person_base[i + 1] = person_base[i] + chunks[i].people.size();
    family_base[i + 1] = family_base[i] + chunks[i].families.size();
    joined_base[i + 1] = joined_base[i] + chunks[i].joined.size();
  }
  for (size_t i = 0; i < used; ++i)
    for (std::string& j : chunks[i].joined) joined.push_back(std::move(j));
  people.resize(person_base[used]);
  families.resize(family_base[used]);
  auto renumber = [&](Text& t, size_t i) {
    if (t.size & Text::JOINED) t.offset += static_cast<uint32_t>(joined_base[i]);
  };
  auto place = [&](size_t i) {
    Chunk& c = chunks[i];
    for (Individual& person : c.people) {
      for (Text* t : {&person.name, &person.given, &person.surname, &person.prefix, &person.suffix,
                      &person.surname_prefix, &person.birth, &person.christening, &person.death,
                      &person.burial, &person.other_date})
        renumber(*t, i);
    }
    std::copy(c.people.begin(), c.people.end(), people.begin() + static_cast<std::ptrdiff_t>(person_base[i]));
    std::copy(c.families.begin(), c.families.end(), families.begin() + static_cast<std::ptrdiff_t>(family_base[i]));
    std::vector<Individual>().swap(c.people);
    for (Link& l : c.links) {
      bool from_family = l.kind == HUSB || l.kind == WIFE || l.kind == CHIL;
      l.owner += static_cast<uint32_t>(from_family ? family_base[i] : person_base[i]);
      renumber(l.target, i);
    }
  };
  {
    std::vector<std::thread> pool;
    for (size_t i = 1; i < used; ++i) pool.emplace_back(place, i);
    if (used > 0) place(0);
    for (std::thread& t : pool) t.join();
  }

  build_index();

  // Every link resolved, and made two-sided: a person is in the families
  // their FAMS lines name, in that order, then in those that name them as a
  // partner; a family's children are its CHIL lines, then the people whose
  // FAMC names it. The lookups, at random all over the table, run on
  // several threads, each link's answer written in place of its text.
  constexpr uint32_t NONE = XrefTable::EMPTY_SLOT;
  auto resolve = [&](size_t i) {
    // Each lookup misses the cache: the slots of the links a few places
    // ahead are fetched while this one is looked up.
    constexpr size_t AHEAD = 16;
    std::vector<Link>& links = chunks[i].links;
    uint32_t ahead[AHEAD];
    for (size_t k = 0; k < std::min(AHEAD, links.size()); ++k) {
      ahead[k] = hash_of(view(links[k].target));
      xrefs.prefetch(ahead[k]);
    }
    for (size_t k = 0; k < links.size(); ++k) {
      Link& l = links[k];
      uint32_t h = ahead[k % AHEAD];
      if (k + AHEAD < links.size()) {
        ahead[k % AHEAD] = hash_of(view(links[k + AHEAD].target));
        xrefs.prefetch(ahead[k % AHEAD]);
      }
      bool from_family = l.kind == HUSB || l.kind == WIFE || l.kind == CHIL;
      bool owner_gone = from_family ? families[l.owner].duplicate : people[l.owner].duplicate;
      std::string_view target = view(l.target);
      uint32_t v = NONE;
      if (!owner_gone && !target.empty() && target != "@VOID@") v = xrefs.find(target, h);
      if (v != NONE) {
        bool is_family = (v & XrefTable::FAMILY_BIT) != 0;
        v = is_family == !from_family ? v & ~XrefTable::FAMILY_BIT : NONE;
      }
      l.target = Text{v, 0};
      if (v == NONE) continue;
      Chunk& c = chunks[i];
      Pairs& to = l.kind == FAMS ? c.fams : l.kind == FAMC ? c.famc : l.kind == CHIL ? c.child : c.partner;
      to.emplace_back(l.owner, v);
    }
    std::vector<Link>().swap(links);
  };
  {
    std::vector<std::thread> pool;
    for (size_t i = 1; i < used; ++i) pool.emplace_back(resolve, i);
    if (used > 0) resolve(0);
    for (std::thread& t : pool) t.join();
  }
  // The three lists built at once on three threads, each from the
  // stretches' links in file order: first those of one kind, then those of
  // the other.
  std::vector<const Pairs*> fams, famc, partner, child;
  for (size_t i = 0; i < used; ++i) {
    fams.push_back(&chunks[i].fams);
    famc.push_back(&chunks[i].famc);
    partner.push_back(&chunks[i].partner);
    child.push_back(&chunks[i].child);
  }
  std::thread partners_thread([&] { build_lists(partners, families.size(), people.size(), partner, fams); });
  std::thread children_thread([&] { build_lists(children, families.size(), people.size(), child, famc); });
  build_lists(families_of, people.size(), families.size(), fams, partner);
  partners_thread.join();
  children_thread.join();
  return Result{};
}

}  // namespace kin::gedcom

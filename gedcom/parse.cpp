// Reading a GEDCOM file: lines cut at any line end, the records of
// individuals and families kept with their links, everything else passed
// over; then every link resolved and made two-sided. A large file is read
// in stretches at once on several threads, each phase a function below.
#include <algorithm>
#include <atomic>
#include <cstring>

#include "gedcom/lines.h"
#include "gedcom/tree.h"
#include "platform/threads/threads.h"

namespace kin::gedcom {

namespace {

std::string_view trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
  return s;
}

constexpr uint32_t NONE = XrefTable::EMPTY_SLOT;

// A link as read: its owner (a person for FAMS and FAMC, a family for
// HUSB, WIFE and CHIL, numbered within its stretch until the stretches are
// joined) and the xref it names: its place, its hash and what a slot of
// the index keeps of it, made while its line is at hand, so that the
// lookup need not read the file again.
struct Link {
  uint32_t owner;
  uint32_t hash;
  uint32_t offset;  // of the xref in the file's bytes
  uint32_t a;       // and its XrefTable::Words, kept apart to make no gap
  uint64_t b;
  XrefTable::Words words() const { return {a, b}; }
};
static_assert(sizeof(Link) == 24, "a big file holds millions");

// A record's xref as the index takes it: the record's number (within its
// stretch until the stretches are joined), the xref's hash and the words
// its slot keeps, made while the xref's line is at hand, so that filling
// the index reads no more of the file.
struct Key {
  uint32_t index;
  uint32_t hash;
  uint32_t offset;  // of the xref in the file's bytes (the words are 0 when it has none)
  uint32_t a;       // and its XrefTable::Words, kept apart to make no gap
  uint64_t b;
  XrefTable::Words words() const { return {a, b}; }
};

// The keys of a stretch's records of one kind, read in file order and then
// put in the order of their shards, each shard's in file order. One
// vector rather than one for each shard: sixteen growing vectors would
// make a thread's memory grow in thousands of small steps, each of which
// holds up every thread of the process that touches new memory meanwhile.
struct Keys {
  std::vector<Key> all;
  uint32_t start[XrefIndex::SHARDS + 1] = {};  // shard i's: all[start[i] .. start[i + 1])
  size_t count(size_t shard) const { return start[shard + 1] - start[shard]; }
  void sort_by_shard() {
    for (const Key& k : all) ++start[XrefIndex::shard_of(k.hash) + 1];
    for (int i = 0; i < XrefIndex::SHARDS; ++i) start[i + 1] += start[i];
    std::vector<Key> sorted(all.size());
    uint32_t at[XrefIndex::SHARDS];
    std::copy(start, start + XrefIndex::SHARDS, at);
    for (const Key& k : all) sorted[at[XrefIndex::shard_of(k.hash)]++] = k;
    all.swap(sorted);
  }
};

using Pairs = std::vector<std::pair<uint32_t, uint32_t>>;
enum LinkKind { FAMS, FAMC, PARTNER, CHILD, LINK_KINDS };  // PARTNER: HUSB and WIFE
enum ListKind { FAMILIES_OF, PARTNERS, CHILDREN, LISTS };

// Which list a kind of link gives pairs of its owner to, and which list it
// sends pairs of its target to (LISTS: none).
constexpr ListKind OWN_LIST[LINK_KINDS] = {FAMILIES_OF, LISTS, PARTNERS, CHILDREN};
constexpr ListKind SENT_LIST[LINK_KINDS] = {PARTNERS, CHILDREN, FAMILIES_OF, LISTS};

// The first records of each stretch, and the total at the end.
struct Bases {
  std::vector<uint32_t> people{0}, families{0};
  // The stretch that holds record `i` of `base`.
  static size_t stretch_of(const std::vector<uint32_t>& base, uint32_t i) {
    return static_cast<size_t>(std::upper_bound(base.begin(), base.end(), i) - base.begin()) - 1;
  }
};

// One stretch of the file, read on its own thread: it begins at a record
// (or at the file's start) and ends where the next stretch begins.
struct Stretch {
  const char* begin = nullptr;
  const char* end = nullptr;
  std::vector<Individual> people;
  std::vector<Family> families;
  std::vector<Link> links[LINK_KINDS];
  Keys person_keys, family_keys;
  std::vector<File::Data::NamedAgain> named_again;  // its people with more than one NAME
  uint32_t person_count = 0, family_count = 0;  // its records, once they are placed
  // The resolved links, in file order: (owner, target) of FAMS, HUSB and
  // WIFE, and CHIL, for the lists of its own records; and for each list
  // the (target, owner) pairs sent to the stretch that holds the target.
  Pairs pairs[LINK_KINDS];
  std::vector<Pairs> sent[LISTS];  // by the stretch they go to
  uint64_t missing = 0;     // HUSB, WIFE and CHIL links that name nobody
  uint32_t first_missing = NONE;  // the offset of the first one's xref
  std::string_view declared;  // the last CHAR of a header
  bool declared_set = false;
  uint64_t lines = 0;         // lines read (up to the failing one)
  std::string failure;        // what is wrong with line `lines`
  bool read_ok = true;
  bool seen_line = false;     // a line that is not blank
  bool seen_trailer = false;
  bool ends_text = false;     // a DOS end-of-file byte ends it, and the text
  bool valid_utf8 = true;     // all its bytes, those after such a byte too
  const char* nul = nullptr;  // its first NUL byte in the text, if any
};

const char* fault_text(LineFault fault, bool first_line) {
  switch (fault) {
    case LineFault::no_level:
      return first_line ? "does not begin with a level number (a GEDCOM file begins \"0 HEAD\")"
                        : "does not begin with a level number";
    case LineFault::level_above_99: return "has a level above 99";
    case LineFault::no_blank_after_level: return "has no blank after its level number";
    case LineFault::unclosed_xref: return "has a cross-reference without its closing @";
    case LineFault::no_tag: return "has no tag";
    case LineFault::none: break;
  }
  return "";
}

// Builds the records of one stretch from its lines.
class RecordBuilder {
 public:
  // `base` and `end`: the file's bytes.
  RecordBuilder(Stretch& s, const char* base, const char* end) : s_(s), base_(base), end_(end) {
    // Real exports hold a record in every 100 to 200 bytes and a link in
    // every 40 or so; room made for that at once spares most of the growing.
    size_t size = static_cast<size_t>(s.end - s.begin);
    s.people.reserve(size / 160);
    s.families.reserve(size / 320);
    s.person_keys.all.reserve(size / 160);
    s.family_keys.all.reserve(size / 320);
    s.links[FAMS].reserve(size / 200);
    s.links[FAMC].reserve(size / 200);
    s.links[PARTNER].reserve(size / 160);
    s.links[CHILD].reserve(size / 200);
  }

  // Reads the lines of the stretch; false at the first that is not GEDCOM.
  // `first`: the stretch holds the file's first line.
  bool read(bool first) {
    LineReader lines(s_.begin, s_.end);
    Line line;
    bool seen_line = !first;
    for (;;) {
      bool ok = lines.next(line);
      s_.lines = lines.lines();
      if (s_.nul != nullptr && lines.position() > s_.nul) return fail("holds a NUL byte (a GEDCOM file is text)");
      if (!ok && lines.fault() == LineFault::none) {
        close_record(s_.end);
        return true;
      }
      if (!seen_line && (ok || lines.fault() >= LineFault::unclosed_xref) && line.level != 0)
        return fail("is not a record of level 0 (a GEDCOM file begins \"0 HEAD\")");
      if (!ok) return fail(fault_text(lines.fault(), !seen_line));
      seen_line = s_.seen_line = true;
      if (line.level == 0) {
        close_record(line.begin);
        if (line.tag == "TRLR") {
          s_.seen_trailer = true;  // after the trailer nothing counts
          return true;
        }
        open_record(line);
      } else if (line.level == 1) {
        take(line);
      }
    }
  }

 private:
  enum class Record { other, head, person, family };

  bool fail(const char* what) {
    close_record(s_.end);
    s_.failure = what;
    return false;
  }

  Text text_of(std::string_view v) const {
    if (v.empty()) return Text{};
    return Text{static_cast<uint32_t>(v.data() - base_), static_cast<uint32_t>(v.size())};
  }

  void close_record(const char* at) {
    if (record_ == Record::person) s_.people.back().end = static_cast<uint32_t>(at - base_) & 0x7FFFFFFF;
    record_ = Record::other;
  }

  void open_record(const Line& line) {
    if (line.tag == "HEAD") {
      record_ = Record::head;
    } else if (line.tag == "INDI") {
      key(s_.person_keys, s_.people.size(), line.xref);
      Individual person;
      person.xref = text_of(line.xref);
      person.begin = static_cast<uint32_t>(line.begin - base_);
      s_.people.push_back(person);
      record_ = Record::person;
      names_ = 0;
    } else if (line.tag == "FAM") {
      key(s_.family_keys, s_.families.size(), line.xref);
      s_.families.push_back(Family{text_of(line.xref)});
      record_ = Record::family;
    }
  }

  void key(Keys& keys, size_t index, std::string_view xref) {
    const uint32_t hash = hash_of(xref);
    Key k{static_cast<uint32_t>(index), hash, text_of(xref).offset, 0, 0};
    if (!xref.empty()) {
      const XrefTable::Words w = XrefTable::words_of(xref, hash, end_);
      k.a = w.a;
      k.b = w.b;
    }
    keys.all.push_back(k);
  }

  // A line of level 1: a header's character set, a link, or a person's
  // NAME.
  void take(const Line& line) {
    int kind = -1;
    if (record_ == Record::head) {
      if (line.tag == "CHAR") {
        s_.declared = trim(line.value);
        s_.declared_set = true;
      }
      return;
    } else if (record_ == Record::person) {
      if (line.tag == "FAMS") kind = FAMS;
      else if (line.tag == "FAMC") kind = FAMC;
      else if (line.tag == "NAME") named(line);
    } else if (record_ == Record::family) {
      if (line.tag == "HUSB" || line.tag == "WIFE") kind = PARTNER;
      else if (line.tag == "CHIL") kind = CHILD;
    }
    if (kind < 0) return;
    uint32_t owner = static_cast<uint32_t>(kind <= FAMC ? s_.people.size() - 1 : s_.families.size() - 1);
    std::string_view target = trim(line.value);
    if (target.empty() || target == "@VOID@") return;  // names nobody, on purpose
    const uint32_t hash = hash_of(target);
    const XrefTable::Words w = XrefTable::words_of(target, hash, end_);
    s_.links[kind].push_back({owner, hash, static_cast<uint32_t>(target.data() - base_), w.a, w.b});
  }

  // A NAME line of a person: from the second on, the person is listed
  // with where their last NAME stands.
  void named(const Line& line) {
    const uint32_t at = static_cast<uint32_t>(line.begin - base_);
    if (++names_ == 2) s_.named_again.push_back({static_cast<uint32_t>(s_.people.size() - 1), at});
    else if (names_ > 2) s_.named_again.back().last = at;
  }

  Stretch& s_;
  const char* base_;
  const char* end_;
  Record record_ = Record::other;
  uint32_t names_ = 0;  // the NAME lines of the person being read
};

// ---- the phases ---------------------------------------------------------

// The stretches: each begins at a line "0 ..." that follows an LF, near
// each of four equal parts for every thread (each of at least 1 MiB), so
// that a thread the system holds up leaves its share to the others.
std::vector<Stretch> cut_stretches(const char* begin, const char* end) {
  constexpr size_t PIECE = size_t{1} << 20;
  size_t size = static_cast<size_t>(end - begin);
  constexpr size_t PER_THREAD = 4;
  size_t pieces = std::clamp<size_t>(size / PIECE, 1, PER_THREAD * threads::usable_cores());
  std::vector<const char*> starts{begin};
  for (size_t i = 1; i < pieces; ++i) {
    const char* q = std::max(begin + size / pieces * i, starts.back() + 1);
    while (q < end) {
      const void* lf = memchr(q, '\n', static_cast<size_t>(end - q));
      if (lf == nullptr) {
        q = end;
        break;
      }
      q = static_cast<const char*>(lf) + 1;
      if (end - q >= 2 && q[0] == '0' && (q[1] == ' ' || q[1] == '\t')) break;
    }
    if (q >= end) break;
    starts.push_back(q);
  }
  std::vector<Stretch> stretches(starts.size());
  for (size_t i = 0; i < starts.size(); ++i) {
    stretches[i].begin = starts[i];
    stretches[i].end = i + 1 < starts.size() ? starts[i + 1] : end;
  }
  return stretches;
}

// Each stretch read on its own thread. A DOS end-of-file byte ends the
// text (a stretch after the one that holds it counts for nothing); the
// bytes after it must still be UTF-8 for the file to be read as UTF-8.
void read_stretches(std::vector<Stretch>& stretches, std::string_view bytes, bool check_utf8) {
  const char* base = bytes.data();
  threads::parallel_for(stretches.size(), [&](size_t i) {
    Stretch& s = stretches[i];
    const char* all = s.end;
    if (const void* eof = memchr(s.begin, 26, static_cast<size_t>(s.end - s.begin))) {
      s.end = static_cast<const char*>(eof);
      s.ends_text = true;
    }
    s.nul = static_cast<const char*>(memchr(s.begin, 0, static_cast<size_t>(s.end - s.begin)));
    s.read_ok = RecordBuilder(s, base, base + bytes.size()).read(i == 0);
    s.person_keys.sort_by_shard();
    s.family_keys.sort_by_shard();
    if (check_utf8) s.valid_utf8 = is_valid_utf8(std::string_view(s.begin, static_cast<size_t>(all - s.begin)));
  });
}

// The stretches in file order up to the trailer: how many count, or the
// failure of the file.
Result stretches_used(const std::vector<Stretch>& stretches, const std::string& name, size_t* used) {
  uint64_t lines = 0;
  bool seen_line = false;
  for (size_t i = 0; i < stretches.size(); ++i) {
    const Stretch& s = stretches[i];
    lines += s.lines;
    if (!s.read_ok) {
      return Result{EXIT_NOT_GEDCOM, name + " is not a GEDCOM file: line " + std::to_string(lines) + " " +
                                         s.failure + "\n"};
    }
    seen_line = seen_line || s.seen_line;
    if (s.seen_trailer) {
      *used = i + 1;
      return Result{};
    }
    if (s.ends_text) break;
  }
  if (!seen_line) return Result{EXIT_NOT_GEDCOM, name + " is not a GEDCOM file: it holds no line\n"};
  return Result{EXIT_NOT_GEDCOM, name + " is cut short: it ends at line " + std::to_string(lines) +
                                     " without its last line \"0 TRLR\"\n"};
}

// Valid UTF-8 throughout (the bytes after the trailer too) is UTF-8;
// otherwise the last CHAR of a header before the trailer says.
Charset charset_of(const std::vector<Stretch>& stretches, size_t used) {
  bool valid = true;
  std::string_view declared;
  for (size_t i = 0; i < stretches.size(); ++i) {
    valid = valid && stretches[i].valid_utf8;
    if (i < used && stretches[i].declared_set) declared = stretches[i].declared;
  }
  return valid ? Charset::utf8 : charset_declared(declared);
}

// The stretches' records joined into one table each, every stretch copied
// into its place on its own thread, its links' owners and its keys'
// records renumbered; the people named again listed in file order.
void place_records(File::Data& d, std::vector<Stretch>& stretches) {
  size_t used = stretches.size();
  std::vector<size_t> person_base(used + 1, 0), family_base(used + 1, 0);
  for (size_t i = 0; i < used; ++i) {
    person_base[i + 1] = person_base[i] + stretches[i].people.size();
    family_base[i + 1] = family_base[i] + stretches[i].families.size();
  }
  d.people.resize(person_base[used]);
  d.families.resize(family_base[used]);
  threads::parallel_for(used, [&](size_t i) {
    Stretch& s = stretches[i];
    s.person_count = static_cast<uint32_t>(s.people.size());
    s.family_count = static_cast<uint32_t>(s.families.size());
    std::copy(s.people.begin(), s.people.end(), d.people.begin() + static_cast<std::ptrdiff_t>(person_base[i]));
    std::copy(s.families.begin(), s.families.end(), d.families.begin() + static_cast<std::ptrdiff_t>(family_base[i]));
    std::vector<Individual>().swap(s.people);
    std::vector<Family>().swap(s.families);
    for (int kind = 0; kind < LINK_KINDS; ++kind)
      for (Link& l : s.links[kind]) l.owner += static_cast<uint32_t>(kind <= FAMC ? person_base[i] : family_base[i]);
    for (Key& k : s.person_keys.all) k.index += static_cast<uint32_t>(person_base[i]);
    for (Key& k : s.family_keys.all) k.index += static_cast<uint32_t>(family_base[i]);
  });
  size_t named_again = 0;
  for (const Stretch& s : stretches) named_again += s.named_again.size();
  d.named_again.reserve(named_again);
  for (size_t i = 0; i < used; ++i) {
    for (File::Data::NamedAgain n : stretches[i].named_again)
      d.named_again.push_back({n.person + static_cast<uint32_t>(person_base[i]), n.last});
    std::vector<File::Data::NamedAgain>().swap(stretches[i].named_again);
  }
}

// The xref index, each shard filled by one thread: people, then families,
// each in file order, so the first record of an xref wins and a later one
// is marked as a duplicate. True when there is one.
bool build_index(File::Data& d, std::vector<Stretch>& stretches) {
  bool duplicate[XrefIndex::SHARDS] = {};
  threads::parallel_for(XrefIndex::SHARDS, [&](size_t shard) {
    XrefTable& table = d.xrefs.shard[shard];
    size_t n = 0;
    for (const Stretch& s : stretches) n += s.person_keys.count(shard) + s.family_keys.count(shard);
    table.base = d.bytes.data();
    table.reserve(n);
    auto insert = [&](const Keys& keys, bool person) {
      const Key* begin = keys.all.data() + keys.start[shard];
      const Key* end = keys.all.data() + keys.start[shard + 1];
      for (const Key* key = begin; key < end; ++key) {
        // The slot of a key some way ahead fetched while this one goes in.
        if (end - key > 16) table.prefetch(key[16].hash);
        if (key->a == 0 && key->b == 0) continue;  // a record without an xref
        const XrefTable::Words w = key->words();
        std::string_view k(d.bytes.data() + key->offset, w.size());
        uint32_t value = person ? key->index : key->index | XrefTable::FAMILY_BIT;
        if (table.insert(XrefTable::Key(k, key->hash, w), value)) continue;
        duplicate[shard] = true;
        if (person) d.people[key->index].duplicate = 1;
        else d.families[key->index].duplicate = true;
      }
    };
    for (const Stretch& s : stretches) insert(s.person_keys, true);
    for (const Stretch& s : stretches) insert(s.family_keys, false);
  });
  return std::find(duplicate, duplicate + XrefIndex::SHARDS, true) != duplicate + XrefIndex::SHARDS;
}

// Every link of a stretch looked up, its answer kept as a pair for the
// list of its owner and sent as a pair to the stretch of its target. The
// lookups, at random all over the table, each miss the cache: the slots of
// the links a few places ahead are fetched while one is looked up. The
// links of a record with a duplicate xref are passed over.
void resolve_links(const File::Data& d, const Bases& bases, bool any_duplicate, Stretch& s) {
  constexpr size_t AHEAD = 16;
  const char* base = d.bytes.data();
  s.person_keys = Keys();  // the index is made
  s.family_keys = Keys();
  for (int list = 0; list < LISTS; ++list) s.sent[list].resize(bases.people.size() - 1);
  for (int kind = 0; kind < LINK_KINDS; ++kind) {
    const bool from_family = kind >= PARTNER;
    const std::vector<uint32_t>& target_base = from_family ? bases.people : bases.families;
    std::vector<Link>& links = s.links[kind];
    if (OWN_LIST[kind] != LISTS) s.pairs[kind].reserve(links.size());
    for (size_t k = 0; k < links.size(); ++k) {
      if (k + AHEAD < links.size()) d.xrefs.prefetch(links[k + AHEAD].hash);
      const Link& l = links[k];
      if (any_duplicate && (from_family ? d.families[l.owner].duplicate : d.people[l.owner].duplicate)) continue;
      const XrefTable::Words w = l.words();
      uint32_t v = d.xrefs.find(XrefTable::Key(std::string_view(base + l.offset, w.size()), l.hash, w));
      if (v != NONE) {
        bool is_family = (v & XrefTable::FAMILY_BIT) != 0;
        v = is_family == !from_family ? v & ~XrefTable::FAMILY_BIT : NONE;
      }
      if (v == NONE) {
        if (from_family) {
          ++s.missing;
          s.first_missing = std::min(s.first_missing, l.offset);
        }
        continue;
      }
      if (OWN_LIST[kind] != LISTS) s.pairs[kind].emplace_back(l.owner, v);
      if (SENT_LIST[kind] != LISTS) s.sent[SENT_LIST[kind]][Bases::stretch_of(target_base, v)].emplace_back(v, l.owner);
    }
    std::vector<Link>().swap(links);
  }
}

// Keeps the first of each item of items[begin, end) in place; the new end.
// A short list (nearly all) is compared item by item, a long one sorted.
uint32_t drop_repeats(Lists::Numbers& items, uint32_t begin, uint32_t end, uint32_t out) {
  constexpr uint32_t SHORT = 16;
  if (end - begin <= SHORT) {
    const uint32_t first = out;
    for (uint32_t k = begin; k < end; ++k) {
      uint32_t item = items[k];
      if (std::find(items.begin() + first, items.begin() + out, item) == items.begin() + out) items[out++] = item;
    }
    return out;
  }
  std::vector<std::pair<uint32_t, uint32_t>> order;  // (item, place)
  for (uint32_t k = begin; k < end; ++k) order.emplace_back(items[k], k);
  std::sort(order.begin(), order.end());
  std::vector<uint8_t> repeat(end - begin, 0);
  for (size_t k = 1; k < order.size(); ++k)
    if (order[k].first == order[k - 1].first) repeat[order[k].second - begin] = 1;
  for (uint32_t k = begin; k < end; ++k)
    if (!repeat[k - begin]) items[out++] = items[k];
  return out;
}

// The lists of the owners [first, first + count): from their (owner, item)
// pairs of `forward` (all the stretch's own), then from those that `sent`
// holds for them, in file order; an item listed twice for one owner kept
// once.
void build_part(Lists& part, uint32_t first, size_t count, const Pairs& forward,
                const std::vector<const Pairs*>& sent) {
  auto each = [&](auto f) {
    for (const auto& [owner, item] : forward) f(owner - first, item);
    for (const Pairs* pairs : sent)
      for (const auto& [owner, item] : *pairs) f(owner - first, item);
  };
  part.start.assign(count + 1, 0);
  each([&](uint32_t owner, uint32_t) { ++part.start[owner + 1]; });
  for (size_t i = 0; i < count; ++i) part.start[i + 1] += part.start[i];
  std::vector<uint32_t> fill(part.start.begin(), part.start.end() - 1);
  part.items.resize(part.start[count]);
  each([&](uint32_t owner, uint32_t item) { part.items[fill[owner]++] = item; });
  uint32_t out = 0;
  for (size_t i = 0; i < count; ++i) {
    uint32_t begin = part.start[i];
    part.start[i] = out;
    out = drop_repeats(part.items, begin, fill[i], out);
  }
  part.start[count] = out;
  part.items.resize(out);
}

// The three lists, each built on a thread for each stretch: the owners of
// stretch r are its own records, [base[r], base[r + 1]); their pairs are
// the stretch's own links, then those the other stretches sent it. Then
// the parts are joined. Each job lets go of the pairs it used, and each
// part once joined, so that the memory goes back on all the threads.
void build_lists(File::Data& d, const Bases& bases, std::vector<Stretch>& stretches) {
  const size_t n = stretches.size();
  Lists* lists[LISTS] = {&d.families_of, &d.partners, &d.children};
  const std::vector<uint32_t>* base[LISTS] = {&bases.people, &bases.families, &bases.families};
  const int own_kind[LISTS] = {FAMS, PARTNER, CHILD};
  std::vector<Lists> parts(LISTS * n);
  threads::parallel_for(LISTS * n, [&](size_t job) {
    const size_t list = job / n, r = job % n;
    std::vector<const Pairs*> sent;
    for (const Stretch& from : stretches) sent.push_back(&from.sent[list][r]);
    const std::vector<uint32_t>& b = *base[list];
    build_part(parts[job], b[r], b[r + 1] - b[r], stretches[r].pairs[own_kind[list]], sent);
    Pairs().swap(stretches[r].pairs[own_kind[list]]);
    for (Stretch& from : stretches) Pairs().swap(from.sent[list][r]);
  });
  std::vector<uint32_t> offset(LISTS * n + 1, 0);
  for (size_t list = 0; list < LISTS; ++list) {
    uint32_t total = 0;
    for (size_t r = 0; r < n; ++r) {
      offset[list * n + r] = total;
      total += static_cast<uint32_t>(parts[list * n + r].items.size());
    }
    lists[list]->start.resize(base[list]->back() + 1);
    lists[list]->start.back() = total;
    lists[list]->items.resize(total);
  }
  threads::parallel_for(LISTS * n, [&](size_t job) {
    const size_t list = job / n, r = job % n;
    Lists& part = parts[job];
    Lists& whole = *lists[list];
    const uint32_t first = (*base[list])[r];
    for (size_t i = 0; i + 1 < part.start.size(); ++i) whole.start[first + i] = offset[job] + part.start[i];
    std::copy(part.items.begin(), part.items.end(), whole.items.begin() + offset[job]);
    part = Lists();
  });
}

// Every link resolved, and made two-sided: a person is in the families
// their FAMS lines name, in that order, then in those that name them as a
// partner; a family's children are its CHIL lines, then the people whose
// FAMC names it.
void link_records(File::Data& d, bool any_duplicate, std::vector<Stretch>& stretches) {
  Bases bases;
  for (const Stretch& s : stretches) {
    bases.people.push_back(bases.people.back() + s.person_count);
    bases.families.push_back(bases.families.back() + s.family_count);
  }
  threads::parallel_for(stretches.size(), [&](size_t i) { resolve_links(d, bases, any_duplicate, stretches[i]); });
  build_lists(d, bases, stretches);
}

// The line that holds byte `at` of a stretch, and its number in the file.
std::pair<uint64_t, std::string_view> line_at(const Stretch& s, uint64_t lines_before, const char* at) {
  LineReader lines(s.begin, s.end);
  Line l;
  while (lines.next(l) && lines.position() <= at) {
  }
  const char* begin = at;
  while (begin > s.begin && begin[-1] != '\n' && begin[-1] != '\r') --begin;
  const char* end = at;
  while (end < s.end && *end != '\n' && *end != '\r') ++end;
  return {lines_before + lines.lines(), trim(std::string_view(begin, static_cast<size_t>(end - begin)))};
}

// The note on HUSB, WIFE and CHIL links that name nobody, with the first
// one's line.
std::string missing_note(const File::Data& d, const std::vector<Stretch>& stretches) {
  uint64_t missing = 0, lines_before = 0;
  std::pair<uint64_t, std::string_view> first;
  for (const Stretch& s : stretches) {
    if (s.missing != 0 && missing == 0) first = line_at(s, lines_before, d.bytes.data() + s.first_missing);
    missing += s.missing;
    lines_before += s.lines;
  }
  if (missing == 0) return "";
  const std::string where = "line " + std::to_string(first.first) + " (" + std::string(first.second) + ")";
  if (missing == 1)
    return "1 HUSB, WIFE or CHIL line of " + d.name + " names nobody in the file, at " + where +
           ": that person is missing from the charts\n";
  return std::to_string(missing) + " HUSB, WIFE or CHIL lines of " + d.name +
         " name nobody in the file, the first at " + where + ": those people are missing from the charts\n";
}

}  // namespace

Result File::Data::parse() {
  if (bytes.size() > MAX_FILE_BYTES)
    return Result{EXIT_FILE, "cannot read " + name + ": it is larger than 2 GiB\n"};
  const char* base = bytes.data();
  const char* end = base + bytes.size();std::vector<Stretch> stretches = cut_stretches(base, end);
  read_stretches(stretches, bytes, detect_charset);
  size_t used = 0;
  if (Result r = stretches_used(stretches, name, &used); !r.ok()) return r;
  if (detect_charset)
    charset = charset_of(stretches, used);
  stretches.resize(used);
  place_records(*this, stretches);
  const bool any_duplicate = build_index(*this, stretches);
  link_records(*this, any_duplicate, stretches);
  notes = missing_note(*this, stretches);
  return Result{};
}

}  // namespace kin::gedcom

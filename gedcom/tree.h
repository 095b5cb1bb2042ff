// The parsed file: individuals and families with their links resolved.
// Internal to the library.
#pragma once

#include <cstdint>
#include <algorithm>
#include <functional>
#include <memory>
#include <type_traits>
#include <utility>
#include <string>
#include <string_view>
#include <vector>

#include "gedcom/gedcom.h"
#include "gedcom/io.h"
#include "gedcom/text.h"
#include "platform/threads/threads.h"

namespace kin::gedcom {


// Leaves the elements resize() adds unwritten, for a table each element
// of which is written straight after (by threads that each fill a part).
template <class T>
struct UnfilledAllocator : std::allocator<T> {
  template <class U>
  struct rebind {
    using other = UnfilledAllocator<U>;
  };
  UnfilledAllocator() = default;
  template <class U>
  UnfilledAllocator(const UnfilledAllocator<U>&) {}
  template <class U>
  void construct(U*) noexcept {
    static_assert(std::is_trivially_copyable_v<U> && std::is_trivially_destructible_v<U>);
  }
  template <class U, class... Args>
  void construct(U* p, Args&&... args) {
    ::new (static_cast<void*>(p)) U(std::forward<Args>(args)...);
  }
};

// A text of the file: where it stands in the file's bytes. Eight bytes
// rather than a view's sixteen, as a big file holds millions.
struct Text {
  uint32_t offset = 0;
  uint32_t size = 0;
  bool empty() const { return size == 0; }
};

// An individual's record: its xref and where its lines stand; what they
// say is read only when the person is written or compared (texts_of).
struct Individual {
  Text xref;            // with its at signs; empty for a record without one
  uint32_t begin = 0;   // the record's first line ("0 @I1@ INDI")
  uint32_t end : 31 = 0;  // where the next record begins
  uint32_t duplicate : 1 = 0;  // a later record with an xref already used: ignored
};

struct Family {
  Text xref;
  bool duplicate = false;
};

// A compressed list of lists: the items of entry i are
// items[start[i] .. start[i + 1]).
struct Lists {
  using Numbers = std::vector<uint32_t, UnfilledAllocator<uint32_t>>;  // each written once made
  Numbers start;
  Numbers items;
  size_t size(uint32_t i) const { return start[i + 1] - start[i]; }
  const uint32_t* begin(uint32_t i) const { return items.data() + start[i]; }
  const uint32_t* end(uint32_t i) const { return items.data() + start[i + 1]; }
};

// The tail of a key, up to its last eight bytes, read in whole words:
// copying a variable count of bytes costs more than hashing them.
inline uint64_t tail_of(const char* p, size_t n) {
  uint32_t lo, hi;
  if (n >= 4) {
    __builtin_memcpy(&lo, p, 4);
    __builtin_memcpy(&hi, p + n - 4, 4);
    return lo | uint64_t{hi} << 32;
  }
  if (n == 0) return 0;
  const auto byte = [&](size_t i) { return uint64_t{static_cast<unsigned char>(p[i])}; };
  return byte(0) | byte(n / 2) << 8 | byte(n - 1) << 16;
}

inline uint32_t hash_of(std::string_view s) {
  uint64_t h = 0x9E3779B97F4A7C15ull ^ s.size();
  size_t i = 0;
  for (; i + 8 < s.size(); i += 8) {
    uint64_t w;
    __builtin_memcpy(&w, s.data() + i, 8);
    h = (h ^ w) * 0xFF51AFD7ED558CCDull;
    h ^= h >> 32;
  }
  h = (h ^ tail_of(s.data() + i, s.size() - i)) * 0xC4CEB9FE1A85EC53ull;
  h ^= h >> 29;
  h *= 0xFF51AFD7ED558CCDull;
  return static_cast<uint32_t>(h >> 32);
}

// Open addressing over the xrefs of all records; a value is a person index,
// or a family index with the top bit set. A slot is sixteen bytes, so the
// table of a large file stays small enough for the cache: a key of up to
// 11 bytes, or of 13 with its at signs (nearly every xref), is kept in the
// slot itself, so a lookup compares two words and never touches the file;
// a longer one is kept as its place in the file's bytes, its hash and its
// length.
struct XrefTable {
  static constexpr uint32_t EMPTY_SLOT = 0xFFFFFFFF;
  static constexpr uint32_t FAMILY_BIT = 0x80000000;
  static constexpr uint32_t IN_FILE = 0x40000000;  // in a slot's value: the key is kept by its place
  static constexpr size_t INLINE = 11;
  // What a slot keeps of a key. In the slot: its length (1 to 13) in the
  // low byte of a and its kept bytes after it, zeros after them; or, for a
  // key kept by its place, a is 0 and b its hash and length.
  struct Words {
    uint32_t a = 0;
    uint64_t b = 0;
    bool in_file() const { return a == 0; }
    size_t size() const { return in_file() ? static_cast<size_t>(b >> 32) : a & 0xFF; }  // the key's
  };
  struct Slot {
    uint32_t value = EMPTY_SLOT;
    uint32_t a = 0;  // Words::a, or the key's offset when kept by its place
    uint64_t b = 0;
  };
  struct Key {
    std::string_view text;
    uint32_t hash;
    Words words;
    Key(std::string_view t, uint32_t h) : text(t), hash(h), words(words_of(t, h)) {}
    // With the words made before, when the text was at hand.
    Key(std::string_view t, uint32_t h, Words w) : text(t), hash(h), words(w) {}
  };
  // The bytes a key of up to INLINE bytes (or INLINE + 2 with its at
  // signs) keeps in its slot.
  static std::string_view kept(std::string_view t) {
    if (t.size() > INLINE && t.size() <= INLINE + 2 && t.front() == '@' && t.back() == '@') return t.substr(1, t.size() - 2);
    return t;
  }
  // The words a slot keeps of the key `t` (not empty) of hash h.
  static Words words_of(std::string_view t, uint32_t h) {
    const std::string_view k = kept(t);
    if (k.size() > INLINE) return Words{0, h | uint64_t{t.size()} << 32};
    unsigned char bytes[12] = {static_cast<unsigned char>(t.size())};
    __builtin_memcpy(bytes + 1, k.data(), k.size());
    Words w;
    __builtin_memcpy(&w.a, bytes, 4);
    __builtin_memcpy(&w.b, bytes + 4, 8);
    return w;
  }
  // The same, reading sixteen bytes at once where `limit`, the end of the
  // bytes the key stands in, shows that they are there.
  static Words words_of(std::string_view t, uint32_t h, const char* limit) {
    const std::string_view k = kept(t);
    if (k.size() > INLINE || limit - k.data() < 16) return words_of(t, h);
    uint64_t w[2];
    __builtin_memcpy(w, k.data(), 16);
    // The bytes after the key cleared, as words_of() leaves them (the first
    // byte is the lowest of a word read little-endian), and the length put
    // before them.
    const size_t n = k.size();
    if (n <= 8) {
      if (n < 8) w[0] &= ~uint64_t{0} >> (64 - 8 * n);
      w[1] = 0;
    } else {
      w[1] &= ~uint64_t{0} >> (64 - 8 * (n - 8));
    }
    Words out;
    out.a = static_cast<uint32_t>(t.size()) | static_cast<uint32_t>(w[0] << 8);
    out.b = w[0] >> 24 | w[1] << 40;
    return out;
  }
  std::vector<Slot> slots;
  size_t used = 0;
  const char* base = nullptr;  // the bytes the places of long keys count from

  XrefTable() { slots.resize(16); }
  // The slot where the search for hash h begins: the hash's low 28 bits
  // (the top four choose the shard) scaled to the table, of any size.
  size_t home(uint32_t h) const {
    return static_cast<size_t>((uint64_t{h & 0x0FFFFFFF} * slots.size()) >> 28);
  }
  size_t after(size_t i) const { return i + 1 == slots.size() ? 0 : i + 1; }
  // Room for about n keys without growing: a table at most 70% full.
  void reserve(size_t n) {
    size_t capacity = n + n * 3 / 7 + 16;
    if (capacity > slots.size()) grow(capacity);
  }
  bool same(const Slot& s, const Key& k) const {
    if ((s.value & IN_FILE) == 0) return s.a == k.words.a && s.b == k.words.b;
    return k.words.in_file() && s.b == k.words.b && std::string_view(base + s.a, k.text.size()) == k.text;
  }
  uint32_t hash_in(const Slot& s) const {
    if ((s.value & IN_FILE) != 0) return static_cast<uint32_t>(s.b);
    unsigned char words[12];
    __builtin_memcpy(words, &s.a, 4);
    __builtin_memcpy(words + 4, &s.b, 8);
    const size_t n = words[0];
    char bytes[INLINE + 2];
    if (n <= INLINE) {
      __builtin_memcpy(bytes, words + 1, n);
    } else {
      bytes[0] = bytes[n - 1] = '@';
      __builtin_memcpy(bytes + 1, words + 1, n - 2);
    }
    return hash_of(std::string_view(bytes, n));
  }
  void grow(size_t capacity) {
    std::vector<Slot> old = std::move(slots);
    slots.assign(capacity, Slot{});
    used = 0;
    for (const Slot& s : old) {
      if (s.value == EMPTY_SLOT) continue;
      for (size_t i = home(hash_in(s));; i = after(i)) {
        if (slots[i].value == EMPTY_SLOT) {
          slots[i] = s;
          ++used;
          break;
        }
      }
    }
  }
  // False when the key is already there (a second record with that xref).
  // The key is not empty; one longer than a slot holds must stand in the
  // bytes at `base`.
  bool insert(std::string_view key, uint32_t value) { return insert(key, hash_of(key), value); }
  bool insert(std::string_view key, uint32_t h, uint32_t value) { return insert(Key(key, h), value); }
  bool insert(const Key& k, uint32_t value) {
    if ((used + 1) * 4 > slots.size() * 3) grow(slots.size() * 2);
    for (size_t i = home(k.hash);; i = after(i)) {
      Slot& s = slots[i];
      if (s.value == EMPTY_SLOT) {
        if (k.words.in_file()) s = Slot{value | IN_FILE, static_cast<uint32_t>(k.text.data() - base), k.words.b};
        else s = Slot{value, k.words.a, k.words.b};
        ++used;
        return true;
      }
      if (same(s, k)) return false;
    }
  }
  // Fetches the slot where a key of hash h begins its search into the
  // cache ahead of its use.
  void prefetch(uint32_t h) const { __builtin_prefetch(&slots[home(h)]); }
  uint32_t find(std::string_view key) const { return key.empty() ? EMPTY_SLOT : find(key, hash_of(key)); }
  uint32_t find(std::string_view key, uint32_t h) const { return find(Key(key, h)); }
  uint32_t find(const Key& k) const {
    for (size_t i = home(k.hash);; i = after(i)) {
      const Slot& s = slots[i];
      if (s.value == EMPTY_SLOT) return EMPTY_SLOT;
      if (same(s, k)) return s.value & ~IN_FILE;
    }
  }
};

// The xref table in shards by the top bits of the hash, so that threads
// can fill the shards at once.
struct XrefIndex {
  static constexpr int SHARDS = 16;
  XrefTable shard[SHARDS];
  static int shard_of(uint32_t hash) { return static_cast<int>(hash >> 28); }
  uint32_t find(std::string_view key) const {
    uint32_t h = hash_of(key);
    return shard[shard_of(h)].find(key, h);
  }
  uint32_t find(std::string_view key, uint32_t h) const { return shard[shard_of(h)].find(key, h); }
  uint32_t find(const XrefTable::Key& k) const { return shard[shard_of(k.hash)].find(k); }
  void prefetch(uint32_t h) const { shard[shard_of(h)].prefetch(h); }
};

// Runs f(begin, end) over [0, n) in pieces on the threads of the usable
// cores; a small job on this one.
template <class F>
inline void in_parallel(size_t n, F f) {
  constexpr size_t LEAST_PIECE = 4096;  // items: each costs microseconds
  threads::parallel_ranges(n, LEAST_PIECE, f);
}

struct File::Data {
  std::string name;        // the file's name, for messages
  std::string owned;       // the bytes when they are not the file's own
  FileBytes file;
  std::string_view bytes;  // the text parsed (after any mark and conversion)
  Charset charset = Charset::utf8;
  bool detect_charset = true;  // false once the bytes were converted to UTF-8

  std::vector<Individual, UnfilledAllocator<Individual>> people;  // written by parse()
  std::vector<Family, UnfilledAllocator<Family>> families;

  Lists families_of;  // person -> families they are a partner in, in order
  Lists partners;     // family -> its partners
  Lists children;     // family -> its children, in order
  XrefIndex xrefs;
  // The people whose record holds more than one NAME, in order, with where
  // the last begins: their records are read that far when people are found
  // by name, the others' to the end of their first NAME.
  struct NamedAgain {
    uint32_t person;
    uint32_t last;  // the place of the record's last NAME line in the bytes
  };
  std::vector<NamedAgain> named_again;

  // What the reader found wrong with the file that does not stop a report
  // (links that name nobody): whole lines, for every report's notes.
  std::string notes;

  Result parse();
  std::string_view view(Text t) const { return bytes.substr(t.offset, t.size); }
};

// One NAME structure's texts, in the file's character set.
struct NameTexts {
  std::string_view name;  // the NAME's value, "Given /Surname/ Suffix"
  std::string_view given, surname, prefix, suffix, surname_prefix;  // its parts
  std::string_view romanised;  // its first ROMN, FONE or TRAN: the name in other letters
};

// What the names, the dates and the walk read of one person: the texts of
// their record, in the file's character set (File::Data::charset); the
// name's, those of the first NAME.
struct PersonTexts : NameTexts {
  std::string_view birth, christening, death, burial, other_date;   // DATE texts
  bool death_event = false;  // a DEAT or BURI, with or without a date
  bool has_name = false;
  std::unique_ptr<char[]> joined;  // the continued values, when there are any
};

// Reads them from the person's record; values continued with CONC and
// CONT joined in memory the record's size bounds.
// `name_only`: the first NAME and its parts alone, for comparing names.
PersonTexts texts_of(const File::Data& d, uint32_t person, bool name_only = false);

// A name the person is known by, as the record writes it: a NAME
// structure's value with its parts, or one of its ROMN, FONE and TRAN
// variants (the value alone), a name of its own.
struct WrittenName {
  NameTexts texts;
  std::string_view type;  // the NAME's TYPE (birth, married, aka...) or the PHRASE that says it
  bool first = false;     // of the record's first NAME structure
  bool variant = false;   // a ROMN, FONE or TRAN; else the NAME with its first variant as `romanised`
};

// Every name of the person's record, each given to `f` once read whole (a
// variant at once, its NAME at the end of the structure): for a search by
// any of them. The texts are valid during the call. `last` is where the
// record's last NAME line stands (last_name_of), 0 for a record of one:
// the record is read to the end of that NAME structure, and no more than
// its texts are held, however many names it has.
void names_of(const File::Data& d, uint32_t person, uint32_t last, const std::function<void(const WrittenName&)>& f);

// Where the person's last NAME line stands when their record holds more
// than one, else 0.
inline uint32_t last_name_of(const File::Data& d, uint32_t person) {
  auto at = std::lower_bound(d.named_again.begin(), d.named_again.end(), person,
                             [](const File::Data::NamedAgain& n, uint32_t p) { return n.person < p; });
  return at != d.named_again.end() && at->person == person ? at->last : 0;
}

// The person's xref with its at signs, or "(no xref)", for messages.
inline std::string xref_text(const File::Data& d, uint32_t person) {
  std::string_view x = d.view(d.people[person].xref);
  return x.empty() ? "(no xref)" : std::string(x);
}

}  // namespace kin::gedcom

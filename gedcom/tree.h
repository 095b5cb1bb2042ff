// The parsed file: individuals and families with their links resolved.
// Internal to the library.
#pragma once

#include <cstdint>
#include <algorithm>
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
  std::vector<uint32_t> start;
  std::vector<uint32_t> items;
  size_t size(uint32_t i) const { return start[i + 1] - start[i]; }
  const uint32_t* begin(uint32_t i) const { return items.data() + start[i]; }
  const uint32_t* end(uint32_t i) const { return items.data() + start[i + 1]; }
};

inline uint32_t hash_of(std::string_view s) {
  uint64_t h = 0x9E3779B97F4A7C15ull ^ s.size();
  size_t i = 0;
  for (; i + 8 <= s.size(); i += 8) {
    uint64_t w;
    __builtin_memcpy(&w, s.data() + i, 8);
    h = (h ^ w) * 0xFF51AFD7ED558CCDull;
    h ^= h >> 32;
  }
  uint64_t w = 0;
  if (i < s.size()) __builtin_memcpy(&w, s.data() + i, s.size() - i);
  h = (h ^ w) * 0xC4CEB9FE1A85EC53ull;
  h ^= h >> 29;
  h *= 0xFF51AFD7ED558CCDull;
  return static_cast<uint32_t>(h >> 32);
}

// Open addressing over the xrefs of all records; a value is a person index,
// or a family index with the top bit set. A key of up to 16 bytes (nearly
// every xref) is kept in the slot itself, so a lookup compares two words
// and never touches the file; a longer one is kept as its place and hash.
struct XrefTable {
  static constexpr uint32_t EMPTY_SLOT = 0xFFFFFFFF;
  static constexpr uint32_t FAMILY_BIT = 0x80000000;
  static constexpr size_t INLINE = 16;
  struct Slot {
    uint32_t value = EMPTY_SLOT;
    uint32_t length = 0;
    uint64_t a = 0, b = 0;  // the key's bytes; or its address and hash
  };
  struct Key {
    std::string_view text;
    uint32_t hash;
    uint64_t a = 0, b = 0;
    Key(std::string_view t, uint32_t h) : text(t), hash(h) { words(t, h, &a, &b); }
    // With the words made before, when the text was at hand.
    Key(std::string_view t, uint32_t h, uint64_t a_, uint64_t b_) : text(t), hash(h), a(a_), b(b_) {}
  };
  // The two words a slot keeps of key `t` of hash h.
  static void words(std::string_view t, uint32_t h, uint64_t* a, uint64_t* b) {
    if (t.size() <= INLINE) {
      char bytes[INLINE] = {};
      if (!t.empty()) __builtin_memcpy(bytes, t.data(), t.size());  // an empty key may have no bytes
      __builtin_memcpy(a, bytes, 8);
      __builtin_memcpy(b, bytes + 8, 8);
    } else {
      *a = reinterpret_cast<uintptr_t>(t.data());
      *b = h;
    }
  }
  // The same, reading sixteen bytes at once where `limit`, the end of the
  // bytes the key stands in, shows that they are there.
  static void words(std::string_view t, uint32_t h, const char* limit, uint64_t* a, uint64_t* b) {
    if (t.empty() || t.size() > INLINE || limit - t.data() < static_cast<std::ptrdiff_t>(INLINE))
      return words(t, h, a, b);
    uint64_t w[2];
    __builtin_memcpy(w, t.data(), INLINE);
    // The bytes after the key cleared, as words() leaves them (the first
    // byte is the lowest of a word read little-endian).
    const size_t n = t.size();
    if (n <= 8) {
      if (n < 8) w[0] &= ~uint64_t{0} >> (64 - 8 * n);
      w[1] = 0;
    } else if (n < INLINE) {
      w[1] &= ~uint64_t{0} >> (64 - 8 * (n - 8));
    }
    *a = w[0];
    *b = w[1];
  }
  std::vector<Slot> slots;
  size_t used = 0;

  XrefTable() { slots.resize(16); }
  // Room for about n keys without growing.
  void reserve(size_t n) {
    size_t capacity = slots.size();
    while (capacity < 2 * n) capacity *= 2;
    if (capacity > slots.size()) grow(capacity);
  }
  static bool same(const Slot& s, const Key& k) {
    if (s.length != k.text.size()) return false;
    if (s.length <= INLINE) return s.a == k.a && s.b == k.b;
    return s.b == k.b && std::string_view(reinterpret_cast<const char*>(s.a), s.length) == k.text;
  }
  static uint32_t hash_in(const Slot& s) {
    if (s.length > INLINE) return static_cast<uint32_t>(s.b);
    char bytes[INLINE];
    __builtin_memcpy(bytes, &s.a, 8);
    __builtin_memcpy(bytes + 8, &s.b, 8);
    return hash_of(std::string_view(bytes, s.length));
  }
  void grow(size_t capacity) {
    std::vector<Slot> old = std::move(slots);
    slots.assign(capacity, Slot{});
    used = 0;
    size_t mask = capacity - 1;
    for (const Slot& s : old) {
      if (s.value == EMPTY_SLOT) continue;
      for (size_t i = hash_in(s) & mask;; i = (i + 1) & mask) {
        if (slots[i].value == EMPTY_SLOT) {
          slots[i] = s;
          ++used;
          break;
        }
      }
    }
  }
  // False when the key is already there (a second record with that xref).
  bool insert(std::string_view key, uint32_t value) { return insert(key, hash_of(key), value); }
  bool insert(std::string_view key, uint32_t h, uint32_t value) { return insert(Key(key, h), value); }
  bool insert(const Key& k, uint32_t value) {
    if ((used + 1) * 2 > slots.size()) grow(slots.size() * 2);
    const std::string_view key = k.text;
    const uint32_t h = k.hash;
    size_t mask = slots.size() - 1;
    for (size_t i = h & mask;; i = (i + 1) & mask) {
      Slot& s = slots[i];
      if (s.value == EMPTY_SLOT) {
        s = Slot{value, static_cast<uint32_t>(key.size()), k.a, k.b};
        ++used;
        return true;
      }
      if (same(s, k)) return false;
    }
  }
  // Fetches the slot where a key of hash h begins its search into the
  // cache ahead of its use.
  void prefetch(uint32_t h) const { __builtin_prefetch(&slots[h & (slots.size() - 1)]); }
  uint32_t find(std::string_view key) const { return find(key, hash_of(key)); }
  uint32_t find(std::string_view key, uint32_t h) const { return find(Key(key, h)); }
  uint32_t find(const Key& k) const {
    const uint32_t h = k.hash;
    size_t mask = slots.size() - 1;
    for (size_t i = h & mask;; i = (i + 1) & mask) {
      const Slot& s = slots[i];
      if (s.value == EMPTY_SLOT) return EMPTY_SLOT;
      if (same(s, k)) return s.value;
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

  // What the reader found wrong with the file that does not stop a report
  // (links that name nobody): whole lines, for every report's notes.
  std::string notes;

  Result parse();
  std::string_view view(Text t) const { return bytes.substr(t.offset, t.size); }
};

// What the names, the dates and the walk read of one person: the texts of
// their record, in the file's character set (File::Data::charset).
struct PersonTexts {
  std::string_view name;  // the first NAME's text
  std::string_view given, surname, prefix, suffix, surname_prefix;  // its parts
  std::string_view romanised;  // its first ROMN, FONE or TRAN: the name in other letters
  std::string_view birth, christening, death, burial, other_date;   // DATE texts
  bool death_event = false;  // a DEAT or BURI, with or without a date
  bool has_name = false;
  std::unique_ptr<char[]> joined;  // the continued values, when there are any
};

// Reads them from the person's record; values continued with CONC and
// CONT joined in memory the record's size bounds.
// `name_only`: the first NAME and its parts alone, for comparing names.
PersonTexts texts_of(const File::Data& d, uint32_t person, bool name_only = false);

// The person's xref with its at signs, or "(no xref)", for messages.
inline std::string xref_text(const File::Data& d, uint32_t person) {
  std::string_view x = d.view(d.people[person].xref);
  return x.empty() ? "(no xref)" : std::string(x);
}

}  // namespace kin::gedcom

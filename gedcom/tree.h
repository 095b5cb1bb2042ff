// The parsed file: individuals and families with their links resolved.
// Internal to the library.
#pragma once

#include <cstdint>
#include <deque>
#include <string>
#include <string_view>
#include <vector>

#include "gedcom/gedcom.h"
#include "gedcom/io.h"
#include "gedcom/text.h"

namespace kin::gedcom {


// A text of the file: where it stands in the file's bytes, or (for a value
// continued with CONC or CONT) which of the joined values it is. Eight bytes
// rather than a view's sixteen, as a big file holds millions.
struct Text {
  static constexpr uint32_t JOINED = 0x80000000;
  uint32_t offset = 0;
  uint32_t size = 0;  // JOINED set: offset indexes File::Data::joined
  bool empty() const { return (size & ~JOINED) == 0; }
};

// The texts of one individual, in the file's character set; decoded only
// when the person is written or compared.
struct Individual {
  Text xref;  // with its at signs; empty for a record without one
  Text name;  // the first NAME's text
  Text given, surname, prefix, suffix, surname_prefix;  // its parts
  Text birth, christening, death, burial, other_date;   // DATE texts
  bool death_event = false;  // a DEAT or BURI, with or without a date
  bool has_name = false;
};

struct Family {
  Text xref;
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
// or a family index with the top bit set. The hash is kept beside each key,
// so a probe compares bytes only when the hashes agree.
struct XrefTable {
  static constexpr uint32_t EMPTY_SLOT = 0xFFFFFFFF;
  static constexpr uint32_t FAMILY_BIT = 0x80000000;
  struct Slot {
    const char* key = nullptr;
    uint32_t length = 0;
    uint32_t hash = 0;
    uint32_t value = EMPTY_SLOT;
  };
  std::vector<Slot> slots;
  size_t used = 0;

  XrefTable() { slots.resize(1024); }
  // Room for about n keys without growing.
  void reserve(size_t n) {
    size_t capacity = slots.size();
    while (capacity < 2 * n) capacity *= 2;
    if (capacity > slots.size()) grow(capacity);
  }
  void grow(size_t capacity) {
    std::vector<Slot> old = std::move(slots);
    slots.assign(capacity, Slot{});
    used = 0;
    for (const Slot& s : old)
      if (s.value != EMPTY_SLOT) place(s);
  }
  void place(const Slot& s) {
    size_t mask = slots.size() - 1;
    for (size_t i = s.hash & mask;; i = (i + 1) & mask) {
      if (slots[i].value == EMPTY_SLOT) {
        slots[i] = s;
        ++used;
        return;
      }
    }
  }
  // False when the key is already there (a second record with that xref).
  bool insert(std::string_view key, uint32_t value) {
    if ((used + 1) * 2 > slots.size()) grow(slots.size() * 2);
    uint32_t h = hash_of(key);
    size_t mask = slots.size() - 1;
    for (size_t i = h & mask;; i = (i + 1) & mask) {
      Slot& s = slots[i];
      if (s.value == EMPTY_SLOT) {
        s = Slot{key.data(), static_cast<uint32_t>(key.size()), h, value};
        ++used;
        return true;
      }
      if (s.hash == h && std::string_view(s.key, s.length) == key) return false;
    }
  }
  uint32_t find(std::string_view key) const {
    uint32_t h = hash_of(key);
    size_t mask = slots.size() - 1;
    for (size_t i = h & mask;; i = (i + 1) & mask) {
      const Slot& s = slots[i];
      if (s.value == EMPTY_SLOT) return EMPTY_SLOT;
      if (s.hash == h && std::string_view(s.key, s.length) == key) return s.value;
    }
  }
};

struct File::Data {
  std::string name;        // the file's name, for messages
  std::string owned;       // the bytes when they are not mapped
  MappedFile mapped;
  std::string_view bytes;  // the text parsed (after any mark and conversion)
  Charset charset = Charset::utf8;
  std::deque<std::string> joined;  // values continued with CONC or CONT

  std::vector<Individual> people;
  std::vector<Family> families;

  Lists families_of;  // person -> families they are a partner in, in order
  Lists partners;     // family -> its partners
  Lists children;     // family -> its children, in order

  Result parse();
  std::string_view view(Text t) const {
    if (t.size & Text::JOINED) return joined[t.offset];
    return bytes.substr(t.offset, t.size);
  }
  int find_xref(std::string_view xref) const;  // person index, or -1
  XrefTable xrefs;
  bool detect_charset = true;  // false once the bytes were converted to UTF-8
};

}  // namespace kin::gedcom

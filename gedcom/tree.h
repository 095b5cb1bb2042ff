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

// Views into the file's bytes (or into `joined`), in the file's character
// set; decoded only when a person is written or compared.
struct Individual {
  std::string_view xref;  // with its at signs; empty for a record without one
  std::string_view name;  // the first NAME's text
  std::string_view given, surname, prefix, suffix, surname_prefix;  // its parts
  std::string_view birth, christening, death, burial, other_date;   // DATE texts
  bool death_event = false;  // a DEAT or BURI, with or without a date
  bool has_name = false;
};

struct Family {
  std::string_view xref;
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

inline uint64_t hash_of(std::string_view s) {
  uint64_t h = 1469598103934665603ull;
  for (unsigned char c : s) h = (h ^ c) * 1099511628211ull;
  return h ^ (h >> 29);
}

// Open addressing over the xrefs of all records; a value is a person index,
// or a family index with the top bit set.
struct XrefTable {
  static constexpr uint32_t EMPTY_SLOT = 0xFFFFFFFF;
  static constexpr uint32_t FAMILY_BIT = 0x80000000;
  std::vector<std::string_view> keys;
  std::vector<uint32_t> values;
  size_t used = 0;

  XrefTable() { grow(1024); }
  void grow(size_t capacity) {
    std::vector<std::string_view> old_keys = std::move(keys);
    std::vector<uint32_t> old_values = std::move(values);
    keys.assign(capacity, {});
    values.assign(capacity, EMPTY_SLOT);
    used = 0;
    for (size_t i = 0; i < old_values.size(); ++i)
      if (old_values[i] != EMPTY_SLOT) insert(old_keys[i], old_values[i]);
  }
  // False when the key is already there (a second record with that xref).
  bool insert(std::string_view key, uint32_t value) {
    if ((used + 1) * 2 > values.size()) grow(values.size() * 2);
    size_t mask = values.size() - 1;
    for (size_t i = hash_of(key) & mask;; i = (i + 1) & mask) {
      if (values[i] == EMPTY_SLOT) {
        keys[i] = key;
        values[i] = value;
        ++used;
        return true;
      }
      if (keys[i] == key) return false;
    }
  }
  uint32_t find(std::string_view key) const {
    size_t mask = values.size() - 1;
    for (size_t i = hash_of(key) & mask;; i = (i + 1) & mask) {
      if (values[i] == EMPTY_SLOT) return EMPTY_SLOT;
      if (keys[i] == key) return values[i];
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
  int find_xref(std::string_view xref) const;  // person index, or -1
  XrefTable xrefs;
  bool detect_charset = true;  // false once the bytes were converted to UTF-8
};

}  // namespace kin::gedcom

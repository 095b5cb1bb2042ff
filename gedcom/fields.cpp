/*
 * Brings text of the file into the form a field of the report can hold. The views that trim and
 * value_head return point into their argument, while the other text functions build new strings.
 * field_text leaves to stand_in the characters it does not treat itself, and cut_at_word leaves
 * the shortening to cut.
 */
#include "gedcom/fields.h"

#include "gedcom/gedcom.h"

namespace kin::gedcom {

std::string_view trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
  return s;
}

std::string_view value_head(std::string_view raw) {
  if (raw.size() <= VALUE_BYTES) return raw;
  // raw[n] is the first byte left out; while it continues a UTF-8 sequence, the cut moves back to
  // that sequence's first byte.
  size_t n = VALUE_BYTES;
  while (n > 0 && (static_cast<unsigned char>(raw[n]) & 0xC0) == 0x80) --n;
  return raw.substr(0, n);
}

std::string clean(std::string_view s) {
  std::string out;
  for (size_t i = 0; i < s.size(); ++i) {
    unsigned char c = static_cast<unsigned char>(s[i]);
    if (c == '@' && i + 1 < s.size() && s[i + 1] == '@') ++i;
    if (c < 0x20 || c == ' ' || c == 0x7F) {
      if (!out.empty() && out.back() != ' ') out += ' ';
    } else {
      out += static_cast<char>(c);
    }
  }
  if (!out.empty() && out.back() == ' ') out.pop_back();
  return out;
}

std::string join(std::initializer_list<std::string_view> parts) {
  std::string out;
  for (std::string_view p : parts) {
    if (p.empty()) continue;
    if (!out.empty()) out += ' ';
    out += p;
  }
  return out;
}

std::string field_text(std::string_view cp437, bool events) {
  std::string out;
  for (char c : cp437) {
    // stand_in would turn a comma into the semicolon that ends the birth part.
    if (events && c == ',') c = '.';
    else if (events && c == ';') c = ':';
    else c = stand_in(c);
    out += c;
  }
  if (events) {
    // Runs after the replacement, since "d, " has become "d. " by then.
    for (size_t i = 0; i + 2 < out.size(); ++i)
      if ((out[i] == 'b' || out[i] == 'd') && out[i + 1] == '.' && out[i + 2] == ' ') out.erase(i + 1, 1);
  }
  return out;
}

std::string cut(std::string s, size_t n) {
  if (s.size() > n) s.resize(n);
  while (!s.empty() && s.back() == ' ') s.pop_back();
  return s;
}

std::string cut_at_word(const std::string& s, size_t n) {
  if (s.size() <= n) return s;
  // The search includes index n, so a word ending exactly there stays: "Anna Maria" at 4 gives
  // "Anna".
  size_t blank = s.rfind(' ', n);
  return cut(s, blank == std::string::npos || blank == 0 ? n : blank);
}

char stand_in(char c) {
  switch (c) {
    case '(': return '[';
    case ')': return ']';
    case '#': return '+';
    case '|': return '!';
    case ',': return ';';
    case '-': return '\xC4';  // prints as a hyphen
    default: return c;
  }
}

}  // namespace kin::gedcom

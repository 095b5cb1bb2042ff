// The report's fields: the characters at which the report reader cuts a
// line into fields, the stand-ins written for them, and texts cut to the
// room a field has.
#pragma once

#include <cstddef>
#include <initializer_list>
#include <string>
#include <string_view>

namespace kin::gedcom {

constexpr size_t SURNAME_CHARS = 14;  // what the reader keeps of a surname
constexpr size_t GIVEN_CHARS = 38;    // of the given names, with the blank after them
constexpr size_t EVENTS_CHARS = 40;   // of the events text

// A value of the file longer than this is no name or date a person wrote:
// only its head is read, so that no value costs more than a few words' work.
constexpr size_t VALUE_BYTES = 512;

// The first VALUE_BYTES of a value, not ending inside a UTF-8 sequence.
std::string_view value_head(std::string_view raw);

// `s` without blanks or tabs at either end.
std::string_view trim(std::string_view s);

// Blanks and control characters as single spaces, "@@" as "@", no blanks at
// either end.
std::string clean(std::string_view s);

// The parts that are not empty, with one blank between each two.
std::string join(std::initializer_list<std::string_view> parts);

// Code page 437 text with every character at which the reader cuts a line
// replaced; in the events text also the ";" that ends the birth part on the
// chart, and the "b. " and "d. " it looks for.
std::string field_text(std::string_view cp437, bool events);

// The first n bytes of `s`, without blanks at the end.
std::string cut(std::string s, size_t n);

// The words of `s` up to the last that ends within n characters; a single
// word longer than n cut at n.
std::string cut_at_word(const std::string& s, size_t n);

}  // namespace kin::gedcom

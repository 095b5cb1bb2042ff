// Character sets of GEDCOM files, and the code page 437 text of the report.
#pragma once

#include <string>
#include <string_view>

namespace kin::gedcom {

enum class Charset { utf8, ansel, cp1252, cp437 };

// What a byte-order mark at the start of `bytes` says: its length and the
// encoding; 0 when there is none. UTF-16 is found without a mark too, by the
// NUL byte beside the first digit.
enum class Bom { none, utf8, utf16le, utf16be };
Bom detect_bom(std::string_view bytes, size_t* mark_length);

// UTF-16 bytes (without their mark) as UTF-8; an odd last byte and unpaired
// surrogates become U+FFFD.
std::string utf16_to_utf8(std::string_view bytes, bool big_endian);

// The character set of a file's bytes (ASCII-compatible, any mark removed):
// valid UTF-8 holding a multi-byte character is UTF-8 whatever the header
// says; otherwise the CHAR declaration decides (ANSEL, ANSI and the
// Windows code pages, IBMPC and the DOS code pages; anything else that is
// not valid UTF-8 is read as Windows-1252).
Charset choose_charset(std::string_view bytes, std::string_view declared);
bool is_valid_utf8(std::string_view bytes);
// The character set a CHAR declaration names, for bytes that are not valid
// UTF-8.
Charset charset_declared(std::string_view declared);

// A value of the file as UTF-8 (NFC).
std::string to_utf8(std::string_view raw, Charset charset);

// UTF-8 text as code page 437 bytes for the report: letters that code page
// has (and the chart folds to their base letter) as its bytes, other Latin
// letters as their base letter, other scripts transliterated to Latin,
// anything else '?'; control characters become blanks. `upper` writes
// capitals (surnames).
std::string to_report_text(std::string_view utf8, bool upper);

// Whether UTF-8 text holds a letter of a script other than Latin.
bool other_script(std::string_view utf8);

// Makes ICU's shared normalisers on this thread, before threads that use
// them start; each script's transliteration is made once, by the first
// thread whose text needs it.
void prepare_text_threads();

// The form in which names are compared: accents removed, case folded, runs
// of blanks one space, no blanks at either end.
std::string fold_for_match(std::string_view utf8);

}  // namespace kin::gedcom

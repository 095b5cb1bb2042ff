// A person's name as the report and the messages write it.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "gedcom/tree.h"

namespace kin::gedcom {

// A person's name in UTF-8, from the first NAME line as written ("Given
// /Surname/ Suffix"); its parts (GIVN, SURN with SPFX, NSFX) only where the
// line lacks that part, a GIVN list ("Joseph, Patrick") joined with blanks;
// NPFX before the given names unless they begin with it.
struct Name {
  std::string prefix;
  std::string core;  // the given names alone
  std::string suffix;
  std::string surname;
  std::string given;  // prefix, given names, suffix
};

Name name_of(const File::Data& d, uint32_t p);
// The name made of the texts of one NAME structure: with texts_of(d, p,
// true), which reads no more than the first, or of a name names_of()
// gives, for comparing every name of a file. A name in another script
// is made of its `romanised` form when that is in Latin letters.
Name name_from(const File::Data& d, const NameTexts& person);

// "Given SURNAME" in UTF-8 for messages and lists, or "(no name)".
std::string display(const File::Data& d, uint32_t p);

// UTF-8 text in capitals.
std::string upper_utf8(std::string_view s);

// The name as a box shows it, in the report's two fields (code page 437,
// the stand-ins of the fields; a hyphen as 0xC4, which prints as one; a
// comma dropped): the given names and the surname in 27 characters, fitted
// as a person abbreviates a name. A surname longer than its 14 characters
// gives its particles (de, van, von der, ap, ferch...) to the given part;
// one that is still too long stands, in capitals, at the end of the given
// field, and the surname field is empty. Then, until the line fits, go
// titles (NPFX, "Sir", "Princess"), nicknames ("(Babe)", "\"Alix\""),
// epithets ("of Denmark", "the Fierce") and suffixes ("Jr.", NSFX); the
// later given names become initials, last first, then go; then the first;
// last, the particles of a surname that stands in the given field.
// Only a word longer than the whole line is cut. No line holds two blanks
// in a row.
struct PrintedName {
  std::string given;    // without the blank the report writes after it
  std::string surname;  // empty: the report writes its field as one blank
};
PrintedName printed_name(const Name& n);

// The line a box shows for a printed name: "Given SURNAME".
std::string name_line(const PrintedName& n);

}  // namespace kin::gedcom

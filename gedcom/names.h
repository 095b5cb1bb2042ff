// A person's name as the report and the messages write it.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "gedcom/tree.h"

namespace kin::gedcom {

// A person's name in UTF-8: the given names (with any prefix and suffix)
// and the surname, from the first NAME's parts where present, else from its
// "Given /Surname/ Suffix" text.
struct Name {
  std::string given;  // prefix, given names, suffix
  std::string core;   // the given names alone
  std::string surname;
};

Name name_of(const File::Data& d, uint32_t p);

// "Given SURNAME" in UTF-8 for messages and lists, or "(no name)".
std::string display(const File::Data& d, uint32_t p);

// UTF-8 text in capitals.
std::string upper_utf8(std::string_view s);

}  // namespace kin::gedcom

#include "gedcom/names.h"

#include <unicode/locid.h>
#include <unicode/unistr.h>

#include <cctype>

#include "gedcom/fields.h"
#include "gedcom/text.h"

namespace kin::gedcom {

namespace {

bool starts_with_ci(std::string_view s, std::string_view prefix) {
  if (s.size() < prefix.size()) return false;
  for (size_t i = 0; i < prefix.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(s[i])) !=
        std::tolower(static_cast<unsigned char>(prefix[i])))
      return false;
  return true;
}

}  // namespace

std::string upper_utf8(std::string_view s) {
  icu::UnicodeString u = icu::UnicodeString::fromUTF8(
      icu::StringPiece(s.data(), static_cast<int32_t>(s.size())));
  u.toUpper(icu::Locale::getRoot());
  std::string out;
  u.toUTF8String(out);
  return out;
}

Name name_of(const File::Data& d, uint32_t p) {
  const PersonTexts person = texts_of(d, p);
  auto text = [&](std::string_view raw) { return clean(to_utf8(raw, d.charset)); };
  std::string full = text(person.name);
  std::string before = full, between, after;
  if (size_t slash = full.find('/'); slash != std::string::npos) {
    before = std::string(trim(std::string_view(full).substr(0, slash)));
    size_t second = full.find('/', slash + 1);
    between = std::string(trim(std::string_view(full).substr(
        slash + 1, second == std::string::npos ? std::string::npos : second - slash - 1)));
    if (second != std::string::npos) after = std::string(trim(std::string_view(full).substr(second + 1)));
  }
  Name n;
  n.core = person.given.empty() ? before : text(person.given);
  if (!person.surname.empty()) {
    std::string spfx = text(person.surname_prefix);
    std::string surn = text(person.surname);
    n.surname = starts_with_ci(surn, spfx) ? surn : join({spfx, surn});
  } else {
    n.surname = between;
  }
  std::string suffix = person.suffix.empty() ? after : text(person.suffix);
  std::string prefix = text(person.prefix);
  if (!prefix.empty() && starts_with_ci(n.core, prefix)) prefix.clear();
  n.given = join({prefix, n.core, suffix});
  return n;
}

std::string display(const File::Data& d, uint32_t p) {
  Name n = name_of(d, p);
  std::string name = join({n.given, upper_utf8(n.surname)});
  return name.empty() ? "(no name)" : name;
}

}  // namespace kin::gedcom

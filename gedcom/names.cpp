#include "gedcom/names.h"

#include <unicode/locid.h>
#include <unicode/unistr.h>

#include <algorithm>
#include <cctype>
#include <iterator>
#include <vector>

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

bool same_ci(std::string_view a, std::string_view b) { return a.size() == b.size() && starts_with_ci(a, b); }

// "Joseph, Patrick" (a GIVN list) as "Joseph Patrick".
std::string list_as_words(std::string s) {
  std::string out;
  for (char c : s) {
    if (c == ',') c = ' ';
    if (c == ' ' && (out.empty() || out.back() == ' ')) continue;
    out += c;
  }
  while (!out.empty() && out.back() == ' ') out.pop_back();
  return out;
}

// ---- fitting --------------------------------------------------------------

constexpr size_t LINE = 27;  // a box's name line

enum class Role { title, nickname, epithet, suffix, given, regnal, particle, surname };

struct Word {
  std::string text;  // code page 437, the fields' stand-ins
  Role role;
  bool initial = false;
  bool dropped = false;
  std::string shown() const;
};

// "M." for "Marie", "M.-T." for "Marie-Therese".
std::string Word::shown() const {
  if (!initial) return text;
  std::string out;
  bool start = true;
  for (char c : text) {
    if (start) out += c, out += '.';
    start = static_cast<unsigned char>(c) == 0xC4;
    if (start) out += c;
  }
  return out;
}

constexpr const char* TITLES[] = {
    "sir",     "dame",    "lady",     "lord",     "dr",      "prof",    "rev",      "mr",      "mrs",
    "ms",      "miss",    "prince",   "princess", "king",    "queen",   "duke",     "duchess", "count",
    "countess", "earl",   "baron",    "baroness", "emperor", "empress", "hon",      "archduke", "archduchess",
    "marquis", "marquess", "viscount", "tsar",    "czar",    "capt",    "col",      "gen",     "maj"};
constexpr const char* SUFFIXES[] = {"jr", "sr", "jun", "sen", "esq"};
constexpr const char* PARTICLES[] = {"de",  "du",  "des", "del", "della", "di",   "da",  "dos", "das",
                                     "van", "von", "der", "den", "ter",   "ten",  "zu",  "af",  "ap",
                                     "ab",  "ferch", "verch", "mac", "mc", "le",  "la",  "bin", "ibn",
                                     "al",  "st",  "o"};

template <size_t N>
bool listed(const char* const (&words)[N], std::string_view w) {
  while (!w.empty() && w.back() == '.') w.remove_suffix(1);
  return std::any_of(std::begin(words), std::end(words), [&](const char* t) { return same_ci(w, t); });
}

bool roman(std::string_view w) {
  return !w.empty() && w.size() <= 5 && w.find_first_not_of("IVX") == std::string_view::npos;
}

// The words of a UTF-8 text (blanks and underscores part them), each in
// code page 437; a word that the transliteration makes into several gives
// them all.
std::vector<std::string> words_of(std::string_view utf8, bool upper) {
  std::string s(utf8);
  std::replace(s.begin(), s.end(), '_', ' ');
  s.erase(std::remove(s.begin(), s.end(), ','), s.end());
  std::string text = field_text(to_report_text(s, upper), false);
  std::vector<std::string> out;
  for (size_t i = 0; i < text.size();) {
    size_t j = text.find(' ', i);
    if (j == std::string::npos) j = text.size();
    if (j > i) out.push_back(text.substr(i, j - i));
    i = j + 1;
  }
  return out;
}

// The given names with the role of each word: nicknames in brackets or
// quotes, epithets from "of" or "the" on, titles and suffixes by name,
// regnal numbers after a name.
void add_given(std::vector<Word>& out, std::string_view core) {
  std::vector<std::string> words = words_of(core, false);
  size_t names = 0;
  char closing = 0;
  bool epithet = false;
  for (const std::string& w : words) {
    Role role = Role::given;
    char open = w.empty() ? 0 : w.front();
    if (closing == 0 && (open == '[' || open == '"')) closing = open == '[' ? ']' : '"';
    if (closing != 0) {
      role = Role::nickname;
      if ((w.size() > 1 || open != closing) && w.back() == closing) closing = 0;
    } else if (names > 0 && (w == "of" || w == "the")) {
      epithet = true;
      role = Role::epithet;
    } else if (listed(SUFFIXES, w) && names > 0) {
      role = Role::suffix;
    } else if (epithet) {
      role = Role::epithet;
    } else if (listed(TITLES, w) && words.size() > 1) {
      role = Role::title;
    } else if (roman(w) && names > 0) {
      role = Role::regnal;
    } else {
      ++names;
    }
    out.push_back({w, role});
  }
}

size_t width(const std::vector<Word>& words) {
  size_t n = 0;
  for (const Word& w : words)
    if (!w.dropped) n += (n ? 1 : 0) + w.shown().size();
  return n;
}

std::string joined(const std::vector<Word>& words) {
  std::string out;
  for (const Word& w : words) {
    if (w.dropped) continue;
    if (!out.empty()) out += ' ';
    out += w.shown();
  }
  return out;
}

// Given names of n characters beside a surname of s fit the line whole:
// with the blank between them in 25 (centred), or exactly 27. With no
// surname the field is one blank, and the given names have 25.
bool fits(size_t n, size_t s) { return s == 0 ? n <= LINE - 2 : n + s + 1 <= LINE - 2 || n + s + 1 == LINE; }

// The shortening steps, in order; each changes one thing and says whether
// it found something to change.
bool drop_role(std::vector<Word>& w, Role role) {
  bool any = false;
  for (Word& x : w)
    if (x.role == role && !x.dropped) x.dropped = any = true;
  return any;
}

// The later given names: the last not yet shortened becomes an initial,
// or (`drop`) the last still there goes.
bool shorten_later(std::vector<Word>& w, bool drop) {
  auto first = std::find_if(w.begin(), w.end(), [](const Word& x) { return x.role == Role::given && !x.dropped; });
  if (first == w.end()) return false;
  for (auto it = w.end(); it != first + 1;) {
    Word& x = *--it;
    if (x.dropped || (x.role != Role::given && x.role != Role::regnal)) continue;
    if (drop) return x.dropped = true;
    if (x.role == Role::given && !x.initial && x.text.size() > 1) return x.initial = true;
  }
  return false;
}

bool shorten_first(std::vector<Word>& w, bool surname_field) {
  // A name of one word is cut, not made an initial.
  if (!surname_field && std::count_if(w.begin(), w.end(), [](const Word& x) { return !x.dropped; }) == 1) return false;
  for (Word& x : w) {
    if (x.dropped || x.role != Role::given) continue;
    if (!x.initial && x.text.size() > 1) return x.initial = true;
    return x.dropped = true;
  }
  return drop_role(w, Role::particle);
}

// Shortens the given part until it fits beside a surname of s characters.
void fit_given(std::vector<Word>& w, size_t s) {
  const Role extras[] = {Role::title, Role::nickname, Role::epithet, Role::suffix};
  for (Role r : extras)
    if (!fits(width(w), s)) drop_role(w, r);
  while (!fits(width(w), s) && shorten_later(w, false)) {}
  while (!fits(width(w), s) && shorten_later(w, true)) {}
  while (!fits(width(w), s) && shorten_first(w, s > 0)) {}
}

// The words of a surname longer than its field: its leading particles go to
// the given part when the rest then fits.
size_t particles_to_move(const std::vector<std::string>& surname) {
  size_t k = 0, rest = 0;
  for (const std::string& w : surname) rest += (rest ? 1 : 0) + w.size();
  while (k + 1 < surname.size() && listed(PARTICLES, surname[k]) && rest > SURNAME_CHARS) {
    rest -= surname[k].size() + 1;
    ++k;
  }
  return rest <= SURNAME_CHARS ? k : 0;
}

std::string joined_words(const std::vector<std::string>& w, size_t from) {
  std::string out;
  for (size_t i = from; i < w.size(); ++i) out += (out.empty() ? "" : " ") + w[i];
  return out;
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

Name name_of(const File::Data& d, uint32_t p) { return name_from(d, texts_of(d, p)); }

Name name_from(const File::Data& d, const NameTexts& person) {
  auto text = [&](std::string_view raw) { return clean(to_utf8(value_head(raw), d.charset)); };
  std::string full = text(person.name);
  // A name in another script, where the file gives it in Latin letters too.
  if (!person.romanised.empty() && other_script(full)) {
    std::string latin = text(person.romanised);
    if (!other_script(latin)) full = latin;
  }
  std::string before = full, between, after;
  if (size_t slash = full.find('/'); slash != std::string::npos) {
    before = std::string(trim(std::string_view(full).substr(0, slash)));
    size_t second = full.find('/', slash + 1);
    between = std::string(trim(std::string_view(full).substr(
        slash + 1, second == std::string::npos ? std::string::npos : second - slash - 1)));
    if (second != std::string::npos) after = std::string(trim(std::string_view(full).substr(second + 1)));
  }
  Name n;
  n.core = !before.empty() ? before : list_as_words(text(person.given));
  if (!between.empty() || person.surname.empty()) {
    n.surname = between;
  } else {
    std::string spfx = text(person.surname_prefix);
    std::string surn = text(person.surname);
    n.surname = starts_with_ci(surn, spfx) ? surn : join({spfx, surn});
  }
  n.suffix = !after.empty() ? after : text(person.suffix);
  if (!n.suffix.empty() && n.core.size() >= n.suffix.size() &&
      same_ci(std::string_view(n.core).substr(n.core.size() - n.suffix.size()), n.suffix))
    n.suffix.clear();
  n.prefix = text(person.prefix);
  if (!n.prefix.empty() && starts_with_ci(n.core, n.prefix)) n.prefix.clear();
  n.given = join({n.prefix, n.core, n.suffix});
  return n;
}

std::string display(const File::Data& d, uint32_t p) {
  Name n = name_of(d, p);
  std::string name = join({n.given, upper_utf8(n.surname)});
  return name.empty() ? "(no name)" : name;
}

PrintedName printed_name(const Name& n) {
  std::vector<std::string> surname = words_of(n.surname, true);
  size_t moved = particles_to_move(surname);
  std::vector<Word> w;
  for (const std::string& t : words_of(n.prefix, false)) w.push_back({t, Role::title});
  add_given(w, n.core);
  for (const std::string& t : words_of(n.suffix, false)) w.push_back({t, Role::suffix});
  // The particles moved keep the case the name has them in.
  std::vector<std::string> as_written = words_of(n.surname, false);
  for (size_t i = 0; i < moved; ++i)
    w.push_back({i < as_written.size() ? as_written[i] : surname[i], Role::particle});
  PrintedName out;
  out.surname = joined_words(surname, moved);
  if (out.surname.size() > SURNAME_CHARS) {
    // Too long for its field: at the end of the given part, whole; its
    // leading particles may go, as the given names may, before it is cut.
    bool leading = true;
    for (size_t i = moved; i < surname.size(); ++i) {
      leading = leading && i + 1 < surname.size() && listed(PARTICLES, surname[i]);
      w.push_back({surname[i], leading ? Role::particle : Role::surname});
    }
    out.surname.clear();
  }
  const size_t s = out.surname.size();
  fit_given(w, s);
  // Only a word longer than the line is left too long: it is cut, at a
  // length that leaves no two blanks in a row and no hyphen at its end.
  out.given = cut_at_word(joined(w), s == 0 ? LINE - 2 : LINE - 1 - s);
  if (!fits(out.given.size(), s)) out.given = cut_at_word(out.given, LINE - 3 - s);
  while (!out.given.empty() && (out.given.back() == '\xC4' || out.given.back() == ' ')) out.given.pop_back();
  return out;
}

std::string name_line(const PrintedName& n) { return join({n.given, n.surname}); }

}  // namespace kin::gedcom

#include "gedcom/dates.h"

#include <algorithm>
#include <cctype>
#include <iterator>
#include <vector>

#include "gedcom/fields.h"

namespace kin::gedcom {

namespace {

// What the date line of a box holds: the birth part, " - " and the death
// part in 27 characters; a death part alone stands after 13 blanks and
// " - ", so it has 11.
constexpr size_t BOTH_PARTS_ROOM = 24;
constexpr size_t BIRTH_ALONE_ROOM = 24;
constexpr size_t DEATH_ALONE_ROOM = 11;

// A date value longer than this is no date a person wrote: only its head is
// read, so that no value costs more than a few words' work.
constexpr size_t DATE_BYTES = 160;

enum class Kind { qualifier, day, month, year, alternative, other };

struct Token {
  Kind kind;
  std::string text;  // as written (a month: its three-letter form in `text3`)
  std::string text3 = {};
};

struct Keyword {
  const char* word;
  const char* written;
};
constexpr Keyword QUALIFIERS[] = {
    {"ABT", "abt"},  {"ABOUT", "abt"},  {"C", "abt"},     {"CA", "abt"},   {"CIRCA", "abt"},
    {"CAL", "cal"},  {"EST", "est"},    {"BEF", "bef"},   {"BEFORE", "bef"}, {"AFT", "aft"},
    {"AFTER", "aft"}, {"BET", "bet"},   {"BETWEEN", "bet"}, {"AND", "and"},  {"FROM", "from"},
    {"TO", "to"}};
// The English months by name and GEDCOM code, then the other calendars'.
constexpr const char* MONTHS[] = {"JANUARY", "FEBRUARY", "MARCH",     "APRIL",   "MAY",      "JUNE",
                                  "JULY",    "AUGUST",   "SEPTEMBER", "OCTOBER", "NOVEMBER", "DECEMBER"};
constexpr const char* OTHER_MONTHS[] = {"VEND", "BRUM", "FRIM", "NIVO", "PLUV", "VENT", "GERM", "FLOR",
                                        "PRAI", "MESS", "THER", "FRUC", "COMP", "TSH",  "CSH",  "KSL",
                                        "TVT",  "SHV",  "ADR",  "ADS",  "NSN",  "IYR",  "SVN",  "TMZ",
                                        "AAV",  "ELL"};
constexpr const char* WEEKDAYS[] = {"MONDAY", "TUESDAY", "WEDNESDAY", "THURSDAY", "FRIDAY", "SATURDAY", "SUNDAY",
                                    "MON",    "TUE",     "TUES",      "WED",      "THU",    "THUR",     "THURS",
                                    "FRI",    "SAT",     "SUN"};
constexpr const char* SKIPPED[] = {"INT", "JULIAN", "GREGORIAN", "HEBREW", "FRENCH_R", "ROMAN", "UNKNOWN"};

std::string upper_ascii(std::string_view s) {
  std::string u(s);
  for (char& c : u)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
  return u;
}

bool is_digit(char c) { return c >= '0' && c <= '9'; }

bool all_digits(std::string_view s) {
  return !s.empty() && std::all_of(s.begin(), s.end(), is_digit);
}

template <size_t N>
bool listed(const char* const (&words)[N], std::string_view u) {
  return std::find_if(std::begin(words), std::end(words), [&](const char* w) { return u == w; }) !=
         std::end(words);
}

// The month a word names (1 to 12 for the English ones, 13 on for the
// other calendars'), or 0: a full name, its GEDCOM code, or an English
// name's first three letters or more ("Sept").
int month_of(std::string_view u) {
  for (int m = 0; m < 12; ++m) {
    std::string_view name = MONTHS[m];
    if (u.size() >= 3 && u.size() <= name.size() && name.substr(0, u.size()) == u) return m + 1;
  }
  for (size_t m = 0; m < std::size(OTHER_MONTHS); ++m)
    if (u == OTHER_MONTHS[m]) return static_cast<int>(13 + m);
  return 0;
}

// "6th", "1st", "22nd", "3rd": the day's number, else "".
std::string ordinal_day(std::string_view u) {
  if (u.size() < 3 || u.size() > 4) return "";
  std::string_view digits = u.substr(0, u.size() - 2), end = u.substr(u.size() - 2);
  if (!all_digits(digits) || !(end == "ST" || end == "ND" || end == "RD" || end == "TH")) return "";
  return std::string(digits);
}

// A year as written: digits, a dual year ("1546/47"), with "BC" kept on.
bool year_like(std::string_view w) {
  size_t slash = w.find('/');
  if (slash == std::string_view::npos) return all_digits(w);
  return slash >= 3 && all_digits(w.substr(0, slash)) && all_digits(w.substr(slash + 1));
}

std::string without_zeros(std::string_view digits) {
  while (digits.size() > 1 && digits[0] == '0') digits.remove_prefix(1);
  return std::string(digits);
}

// The words of a date value: the calendar escapes ("@#DJULIAN@") dropped, a
// phrase in parentheses kept only when it is all there is or names another
// year ("abt 181 (or 201)"), commas and full stops after a word dropped.
std::vector<std::string> date_words(std::string_view text) {
  std::string s(text.substr(0, std::min(text.size(), DATE_BYTES)));
  for (size_t at = s.find("@#"); at != std::string::npos; at = s.find("@#", at)) {
    size_t close = s.find('@', at + 2);
    size_t end = close == std::string::npos ? s.size() : close + 1;
    std::fill(s.begin() + static_cast<long>(at), s.begin() + static_cast<long>(end), ' ');
  }
  if (size_t open = s.find('('); open != std::string::npos) {
    size_t close = s.find(')', open);
    std::string inner = s.substr(open + 1, close == std::string::npos ? std::string::npos : close - open - 1);
    std::string before = s.substr(0, open);
    bool alone = before.find_first_not_of(" ") == std::string::npos;
    bool other_year = upper_ascii(inner).rfind("OR ", 0) == 0;
    s = alone ? inner : other_year ? before + " " + inner : before;
  }
  // A hyphen between years is a word of its own: "1850-1852".
  std::string spaced;
  for (char c : s) {
    if (c == '-') spaced += " - ";
    else spaced += c;
  }
  s = spaced;
  std::vector<std::string> words;
  for (size_t i = 0; i < s.size();) {
    while (i < s.size() && (s[i] == ' ' || s[i] == ',')) ++i;
    size_t j = i;
    while (j < s.size() && s[j] != ' ' && s[j] != ',') ++j;
    std::string w = s.substr(i, j - i);
    while (w.size() > 1 && w.back() == '.') w.pop_back();
    if (!w.empty()) words.push_back(w);
    i = j;
  }
  return words;
}

// A day: a number of one or two digits next to a month ("6 May", "April 14,
// 1865"), or an ordinal.
bool is_day(const std::vector<std::string>& words, size_t i) {
  std::string u = upper_ascii(words[i]);
  if (!ordinal_day(u).empty()) return true;
  if (!all_digits(u) || u.size() > 2) return false;
  bool month_after = i + 1 < words.size() && month_of(upper_ascii(words[i + 1])) > 0;
  bool month_before = i > 0 && month_of(upper_ascii(words[i - 1])) > 0 && i + 1 < words.size() &&
                      year_like(words[i + 1]);
  return month_after || month_before;
}

Token token_of(const std::vector<std::string>& words, size_t i) {
  const std::string& w = words[i];
  std::string u = upper_ascii(w);
  auto q = std::find_if(std::begin(QUALIFIERS), std::end(QUALIFIERS),
                        [&](const Keyword& k) { return u == k.word; });
  // "c" alone is a qualifier only before a year.
  if (q != std::end(QUALIFIERS) && !(u == "C" && !(i + 1 < words.size() && year_like(words[i + 1]))))
    return {Kind::qualifier, q->written};
  if (u == "OR" || u == "-") return {Kind::alternative, u == "OR" ? "or" : "-"};
  if (int m = month_of(u); m > 0) {
    std::string name = m <= 12 ? MONTHS[m - 1] : OTHER_MONTHS[m - 13];
    std::string written = u.size() >= name.size() ? name : u;
    auto capital = [](std::string s) {
      for (size_t k = 1; k < s.size(); ++k) s[k] = static_cast<char>(std::tolower(static_cast<unsigned char>(s[k])));
      return s;
    };
    return {Kind::month, capital(written), capital(name.substr(0, 3))};
  }
  if (is_day(words, i)) {
    std::string n = ordinal_day(u);
    return {Kind::day, without_zeros(n.empty() ? u : n)};
  }
  if (year_like(w)) return {Kind::year, w};
  return {Kind::other, w};
}

std::vector<Token> tokens_of(std::string_view text) {
  std::vector<std::string> words = date_words(text);
  std::vector<Token> tokens;
  for (size_t i = 0; i < words.size(); ++i) {
    std::string u = upper_ascii(words[i]);
    if (listed(WEEKDAYS, u) || listed(SKIPPED, u)) continue;
    // An era after a year stays with it: "63 BC".
    if ((u == "BC" || u == "B.C" || u == "BCE" || u == "AD" || u == "A.D") && !tokens.empty() &&
        tokens.back().kind == Kind::year) {
      tokens.back().text += " " + words[i];
      continue;
    }
    tokens.push_back(token_of(words, i));
  }
  return tokens;
}

// A dual year in its shortest form that keeps both years: "1546/47" as
// "1546/7", "1699/00" as it stands, "1103/1105" as "1103/5".
std::string short_dual(const std::string& year) {
  size_t slash = year.find('/');
  if (slash == std::string::npos) return year;
  std::string first = year.substr(0, slash), second = year.substr(slash + 1);
  if (second.size() > first.size() || second.empty()) return year;
  // The second year in full: the first's leading digits with the written ones.
  std::string full = first.substr(0, first.size() - second.size()) + second;
  if (full < first) return year;  // over a century ("1699/00"): kept as written
  size_t same = 0;
  while (same + 1 < full.size() && full[same] == first[same]) ++same;
  std::string shortest = full.substr(same);
  return shortest.size() < second.size() ? first + "/" + shortest : year;
}

// The date at a level of shortening: 0 as written, 1 months in three
// letters and words that are no part of a date dropped, 2 without the day,
// 3 without the month, 4 ranges and alternatives as "1857/1858" (from and
// to as "1866~1867"), dual years shortest.
std::string date_at(const std::vector<Token>& tokens, int level) {
  std::vector<std::string> words;
  for (size_t i = 0; i < tokens.size(); ++i) {
    const Token& t = tokens[i];
    switch (t.kind) {
      case Kind::qualifier: {
        bool opens = t.text == "bet" || t.text == "from";
        bool joins = t.text == "and" || t.text == "to";
        bool has_partner = false;
        for (size_t k = i + 1; k < tokens.size(); ++k)
          if (tokens[k].kind == Kind::qualifier && (tokens[k].text == "and" || tokens[k].text == "to")) has_partner = true;
        if (level >= 4 && opens && has_partner) break;
        if (level >= 4 && joins && !words.empty()) {
          words.back() += t.text == "to" ? "~" : "/";
          break;
        }
        words.push_back(t.text);
        break;
      }
      case Kind::alternative:
        // An alternative with nothing after it (once the words that are no
        // part of a date go, no year) would end the date in "or" or "/".
        if (std::none_of(tokens.begin() + static_cast<long>(i) + 1, tokens.end(),
                         [level](const Token& k) { return level == 0 || k.kind == Kind::year; }))
          break;
        if ((level >= 4 || t.text == "-") && !words.empty()) {
          words.back() += "/";
        } else {
          words.push_back(t.text);
        }
        break;
      case Kind::day:
        if (level < 2) words.push_back(t.text);
        break;
      case Kind::month:
        if (level < 3) words.push_back(level >= 1 ? t.text3 : t.text);
        break;
      case Kind::year:
        words.push_back(level >= 4 ? short_dual(t.text) : t.text);
        break;
      case Kind::other:
        if (level < 1) words.push_back(t.text);
        break;
    }
  }
  std::string out;
  for (const std::string& w : words) {
    bool glue = !out.empty() && (out.back() == '/' || out.back() == '~');
    if (!out.empty() && !glue) out += ' ';
    out += w;
  }
  return out;
}

bool has_year(const std::vector<Token>& tokens) {
  return std::any_of(tokens.begin(), tokens.end(), [](const Token& t) { return t.kind == Kind::year; });
}

constexpr int LAST_LEVEL = 4;

// One part of the date line while it is fitted. A date without a year is
// shown only as it stands (`fixed`), when it fits.
struct Part {
  std::vector<Token> tokens;
  bool fixed = !has_year(tokens);
  int level = 0;
  bool dropped = false;
  std::string text() const { return dropped ? std::string() : field_text(date_at(tokens, fixed ? 0 : level), true); }
  bool can_shorten() const { return !dropped && !fixed && level < LAST_LEVEL; }
};

bool fits(const std::string& b, const std::string& d) {
  if (!b.empty() && !d.empty()) return b.size() + d.size() <= BOTH_PARTS_ROOM;
  if (!d.empty()) return d.size() <= DEATH_ALONE_ROOM;
  return b.size() <= BIRTH_ALONE_ROOM;
}

}  // namespace

int year_of(std::string_view raw) {
  std::string u = upper_ascii(raw.substr(0, std::min(raw.size(), DATE_BYTES)));
  int offset = 0;
  if (u.find("HEBREW") != std::string::npos) offset = -3760;
  if (u.find("FRENCH") != std::string::npos) offset = 1791;
  for (const Token& t : tokens_of(u)) {
    if (t.kind != Kind::year) continue;
    int v = 0;
    for (size_t i = 0; i < t.text.size() && is_digit(t.text[i]) && i < 6; ++i) v = v * 10 + (t.text[i] - '0');
    // "63 BC", "63 B.C", "63 BCE": the era stays with its year.
    if (t.text.find(" B") != std::string::npos) return -v;
    return v + offset;
  }
  return 0;
}

DateParts fit_dates(std::string_view birth, std::string_view death) {
  Part b{tokens_of(birth)}, d{tokens_of(death)};
  // The longer part is shortened first, one level at a time; when neither
  // can be shortened more, a date without a year goes.
  for (;;) {
    std::string bt = b.text(), dt = d.text();
    if (fits(bt, dt)) return {bt, dt};
    Part* longer = bt.size() >= dt.size() ? &b : &d;
    Part* other = longer == &b ? &d : &b;
    if (longer->can_shorten()) ++longer->level;
    else if (other->can_shorten()) ++other->level;
    else if (longer->fixed && !longer->dropped) longer->dropped = true;
    else if (other->fixed && !other->dropped) other->dropped = true;
    else break;
  }
  // Still too long, which no real date is: words at the end of the longer
  // part go, the birth part keeping at least half the room.
  std::string bt = b.text(), dt = d.text();
  if (!bt.empty() && !dt.empty()) {
    size_t half = BOTH_PARTS_ROOM / 2;
    if (dt.size() > half) dt = cut_at_word(dt, std::max(half, BOTH_PARTS_ROOM - bt.size()));
    bt = cut_at_word(bt, BOTH_PARTS_ROOM - dt.size());
  } else {
    bt = cut_at_word(bt, BIRTH_ALONE_ROOM);
    dt = cut_at_word(dt, DEATH_ALONE_ROOM);
  }
  return {bt, dt};
}

std::string events_text(const std::string& birth, const std::string& death) {
  DateParts parts = fit_dates(birth, death);
  std::string out;
  if (!parts.birth.empty()) out += "b. " + parts.birth;
  if (!parts.death.empty()) out += (out.empty() ? "d. " : "; d. ") + parts.death;
  if (!out.empty()) out += '.';
  return out;
}

}  // namespace kin::gedcom

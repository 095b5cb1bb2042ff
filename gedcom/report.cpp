// The descendant report of one person, the --find listing, the limit's
// advice and the split into several reports.
#include <unicode/locid.h>
#include <unicode/unistr.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <ctime>

#include "gedcom/tree.h"

namespace kin::gedcom {

namespace {

// The three limits count bytes of code page 437 text, one byte to a character, so they hold for
// text that to_report_text has already converted, not for UTF-8.
constexpr size_t SURNAME_CHARS = 14;  // what the reader keeps of a surname
constexpr size_t GIVEN_CHARS = 38;    // of the given names, with the blank after them
constexpr size_t EVENTS_CHARS = 40;   // of the events text

// Returns a view into the caller's text, so that text must outlive the result; name_of copies each
// result into a string for this reason.
std::string_view trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
  return s;
}

// Blanks and control characters as single spaces, "@@" as "@", no blanks at
// either end.
std::string clean(std::string_view s) {
  std::string out;
  for (size_t i = 0; i < s.size(); ++i) {
    unsigned char c = static_cast<unsigned char>(s[i]);
    // The second at sign is skipped and c is written once, so "@@@" gives "@@": one pair and one
    // single.
    if (c == '@' && i + 1 < s.size() && s[i + 1] == '@') ++i;
    if (c < 0x20 || c == ' ' || c == 0x7F) {
      // A blank is written only after something else, so leading blanks vanish and a run of them
      // leaves one; at most one can then stand at the end.
      if (!out.empty() && out.back() != ' ') out += ' ';
    } else {
      out += static_cast<char>(c);
    }
  }
  if (!out.empty() && out.back() == ' ') out.pop_back();
  return out;
}

// Empty parts are passed over, so a missing prefix, suffix or surname leaves no doubled or
// trailing blank.
std::string join(std::initializer_list<std::string_view> parts) {
  std::string out;
  for (std::string_view p : parts) {
    if (p.empty()) continue;
    if (!out.empty()) out += ' ';
    out += p;
  }
  return out;
}

std::string upper_utf8(std::string_view s) {
  icu::UnicodeString u = icu::UnicodeString::fromUTF8(
      icu::StringPiece(s.data(), static_cast<int32_t>(s.size())));
  // The root locale keeps the result the same on every machine; a Turkish locale, for one, would
  // turn "i" into a dotted capital. Upper case can be longer than the text it came from (sharp s
  // becomes "SS").
  u.toUpper(icu::Locale::getRoot());
  std::string out;
  u.toUTF8String(out);
  return out;
}

// An empty prefix fits every text. name_of relies on this: without a surname prefix it takes the
// surname as it stands.
bool starts_with_ci(std::string_view s, std::string_view prefix) {
  if (s.size() < prefix.size()) return false;
  for (size_t i = 0; i < prefix.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(s[i])) !=
        std::tolower(static_cast<unsigned char>(prefix[i])))
      return false;
  return true;
}

// A person's name in UTF-8: the given names (with any prefix and suffix)
// and the surname, from the first NAME's parts where present, else from its
// "Given /Surname/ Suffix" text.
struct Name {
  std::string given;  // prefix, given names, suffix
  std::string core;   // the given names alone
  std::string surname;
};

// The NAME text is cut at its slashes first: "Dr. Hans /Berg/ Jr." gives before "Dr. Hans",
// between "Berg" and after "Jr.". Each piece is then used only where the person's own part for it
// is empty.
Name name_of(const File::Data& d, uint32_t p) {
  const Individual& person = d.people[p];
  auto text = [&](Text raw) { return clean(to_utf8(d.view(raw), d.charset)); };
  std::string full = text(person.name);
  // A name without a slash is all given names and leaves the surname empty. With an opening slash
  // alone, the surname runs to the end and there is no suffix.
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
    // Keeps the surname's prefix from being written twice: prefix "van" with surname "Van Dyk"
    // stays "Van Dyk", with "Dyk" it becomes "van Dyk".
    n.surname = starts_with_ci(surn, spfx) ? surn : join({spfx, surn});
  } else {
    n.surname = between;
  }
  std::string suffix = person.suffix.empty() ? after : text(person.suffix);
  std::string prefix = text(person.prefix);
  // Given names taken from the NAME text often hold the prefix already: "Dr." before "Dr. Hans" is
  // dropped.
  if (!prefix.empty() && starts_with_ci(n.core, prefix)) prefix.clear();
  n.given = join({prefix, n.core, suffix});
  return n;
}

// Code page 437 text with every character at which the reader cuts a line
// replaced; in the events text also the ";" that ends the birth part on the
// chart, and the "b. " and "d. " it looks for.
std::string field_text(std::string_view cp437, bool events) {
  std::string out;
  for (char c : cp437) {
    // In events a comma must be caught before stand_in sees it, because stand_in makes it ";", the
    // very character that ends the birth part.
    if (events && c == ',') c = '.';
    else if (events && c == ';') c = ':';
    else c = stand_in(c);
    out += c;
  }
  if (events) {
    // Runs after the replacements, since a comma turned into "." can make a new "b. ". The full
    // stop goes and the letter stays: "Feb. 1850" becomes "Feb 1850". Writing i + 2 on the left
    // keeps an empty text from wrapping the unsigned size.
    for (size_t i = 0; i + 2 < out.size(); ++i)
      if ((out[i] == 'b' || out[i] == 'd') && out[i + 1] == '.' && out[i + 2] == ' ') out.erase(i + 1, 1);
  }
  return out;
}

// Blanks at the end go even when nothing was cut, so a limit that falls just after a word leaves
// no blank behind.
std::string cut(std::string s, size_t n) {
  if (s.size() > n) s.resize(n);
  while (!s.empty() && s.back() == ' ') s.pop_back();
  return s;
}

// ---- dates ---------------------------------------------------------------

enum class Token { qualifier, day, month, year, other };

// The text is ready to write: a qualifier holds its written form, a month is capitalised, and
// days, years and other words stand as in the file.
struct DateToken {
  Token kind;
  std::string text;
};

struct Keyword {
  const char* gedcom;
  const char* written;
};
// A whole word must match, so "ABT." with a full stop becomes an other token. date_at compares the
// written forms by their text, so a form changed here must be changed there too.
constexpr Keyword QUALIFIERS[] = {{"ABT", "abt"}, {"ABOUT", "abt"}, {"CAL", "cal"}, {"EST", "est"},
                                  {"BEF", "bef"}, {"AFT", "aft"},   {"BET", "bet"}, {"AND", "and"},
                                  {"FROM", "from"}, {"TO", "to"}};
constexpr const char* MONTHS[] = {
    "JAN", "FEB", "MAR", "APR", "MAY", "JUN", "JUL", "AUG", "SEP", "OCT", "NOV", "DEC",
    // French republican and Hebrew months
    "VEND", "BRUM", "FRIM", "NIVO", "PLUV", "VENT", "GERM", "FLOR", "PRAI", "MESS", "THER",
    "FRUC", "COMP", "TSH", "CSH", "KSL", "TVT", "SHV", "ADR", "ADS", "NSN", "IYR", "SVN", "TMZ",
    "AAV", "ELL"};
// MAY is absent because its full name is its short one, already in MONTHS.
constexpr const char* MONTH_NAMES[] = {"JANUARY", "FEBRUARY", "MARCH",     "APRIL",   "JUNE",
                                       "JULY",    "AUGUST",   "SEPTEMBER", "OCTOBER", "NOVEMBER",
                                       "DECEMBER"};
constexpr const char* CALENDARS[] = {"JULIAN", "GREGORIAN", "HEBREW", "FRENCH_R", "ROMAN", "UNKNOWN"};

// Changes ASCII letters alone, so code page 437 bytes above 0x7F pass through as they are,
// whatever the locale.
std::string upper_ascii(std::string_view s) {
  std::string u(s);
  for (char& c : u)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
  return u;
}

std::string capitalised(std::string_view s) {
  std::string out(s);
  for (size_t i = 0; i < out.size(); ++i) {
    char& c = out[i];
    if (i == 0 && c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
    if (i > 0 && c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
  }
  return out;
}

bool all_digits(std::string_view s) {
  if (s.empty()) return false;
  for (char c : s)
    if (c < '0' || c > '9') return false;
  return true;
}

// A GEDCOM date in the words a person writes it with.
std::vector<DateToken> date_tokens(std::string_view text) {
  std::string s(text);
  // The calendar escapes of 5.5 ("@#DJULIAN@"); the date is written as is.
  for (size_t at = s.find("@#"); at != std::string::npos; at = s.find("@#")) {
    // An escape without its closing at sign takes the rest of the text with it. Each pass removes
    // the "@#" it found, so the search can start again from the front and still ends.
    size_t close = s.find('@', at + 2);
    s.erase(at, close == std::string::npos ? std::string::npos : close - at + 1);
  }
  std::vector<DateToken> tokens;
  // A phrase in parentheses: written without them when it is all there is,
  // dropped after a date (INT 1850 (about then)).
  std::string phrase;
  if (size_t open = s.find('('); open != std::string::npos) {
    size_t close = s.rfind(')');
    phrase = s.substr(open + 1, close == std::string::npos || close < open ? std::string::npos
                                                                          : close - open - 1);
    // Everything from the parenthesis on is dropped, words after the closing one included.
    s.erase(open);
  }
  std::vector<std::string> words;
  for (size_t i = 0; i < s.size();) {
    while (i < s.size() && s[i] == ' ') ++i;
    size_t j = i;
    while (j < s.size() && s[j] != ' ') ++j;
    if (j > i) words.push_back(s.substr(i, j - i));
    i = j;
  }
  for (size_t i = 0; i < words.size(); ++i) {
    std::string u = upper_ascii(words[i]);
    if (u == "INT") continue;
    if (std::find_if(std::begin(CALENDARS), std::end(CALENDARS),
                     [&](const char* c) { return u == c; }) != std::end(CALENDARS))
      continue;
    auto q = std::find_if(std::begin(QUALIFIERS), std::end(QUALIFIERS),
                          [&](const Keyword& k) { return u == k.gedcom; });
    if (q != std::end(QUALIFIERS)) {
      tokens.push_back({Token::qualifier, q->written});
      continue;
    }
    bool month = std::find_if(std::begin(MONTHS), std::end(MONTHS),
                              [&](const char* m) { return u == m; }) != std::end(MONTHS) ||
                 std::find_if(std::begin(MONTH_NAMES), std::end(MONTH_NAMES),
                              [&](const char* m) { return u == m; }) != std::end(MONTH_NAMES);
    if (month) {
      tokens.push_back({Token::month, capitalised(u)});
      continue;
    }
    // A number of one or two digits is a day only when a month follows. In "12 MAR 1850" the 12 is
    // a day; in "MAR 12" it is taken as a year, which date_at keeps longer than a day.
    bool next_is_month = false;
    if (i + 1 < words.size()) {
      std::string n = upper_ascii(words[i + 1]);
      next_is_month = std::find_if(std::begin(MONTHS), std::end(MONTHS),
                                   [&](const char* m) { return n == m; }) != std::end(MONTHS) ||
                      std::find_if(std::begin(MONTH_NAMES), std::end(MONTH_NAMES),
                                   [&](const char* m) { return n == m; }) != std::end(MONTH_NAMES);
    }
    if (all_digits(u) && u.size() <= 2 && next_is_month) {
      tokens.push_back({Token::day, words[i]});
    } else if (isdigit(static_cast<unsigned char>(u[0])) &&
               std::all_of(u.begin(), u.end(), [](char c) { return isdigit(static_cast<unsigned char>(c)) || c == '/'; })) {
      // The slash is allowed so that a double year such as "1750/51" stays one token and is
      // shortened or kept as a whole.
      tokens.push_back({Token::year, words[i]});
    } else {
      tokens.push_back({Token::other, words[i]});
    }
  }
  if (tokens.empty() && !phrase.empty()) tokens.push_back({Token::other, phrase});
  return tokens;
}

// The date at shortening level 0 (as written) to 5 (its first year alone).
std::string date_at(const std::vector<DateToken>& tokens, int level) {
  // A phrase without a year has nothing to keep at level 5.
  if (level >= 5 && std::none_of(tokens.begin(), tokens.end(),
                                 [](const DateToken& t) { return t.kind == Token::year; }))
    level = 4;
  // Each level drops a little more. "ABT 12 MARCH 1850" reads "abt 12 March 1850" at level 0, "abt
  // 12 Mar 1850" at 1, "abt Mar 1850" at 2, "abt 1850" at 3, "c1850" at 4 and "1850" at 5.
  std::vector<std::string> words;
  bool range = false;
  for (const DateToken& t : tokens) {
    switch (t.kind) {
      case Token::day:
        if (level < 2) words.push_back(t.text);
        break;
      case Token::month:
        if (level < 3) words.push_back(level >= 1 ? t.text.substr(0, 3) : t.text);
        break;
      case Token::qualifier:
        if (level >= 5) break;
        if (level < 4) {
          words.push_back(t.text);
        } else if (t.text == "abt" || t.text == "cal" || t.text == "est") {
          words.push_back("c");
        } else if (t.text == "bef") {
          words.push_back("<");
        } else if (t.text == "aft") {
          words.push_back(">");
        } else if (t.text == "and" || t.text == "to") {
          range = true;
          words.push_back("~");
        }
        break;
      case Token::year:
        // Leaves with the first year found, whatever words came before. The check at the top has
        // lowered the level to 4 for dates without a year, so level 5 does reach this return.
        if (level >= 5) return t.text;
        words.push_back(t.text);
        break;
      case Token::other:
        if (level < 5) words.push_back(t.text);
        break;
    }
  }
  std::string out;
  for (size_t i = 0; i < words.size(); ++i) {
    // At level 4 the short forms stick to their year: "c1850", "<1908", "1794~1796".
    bool glue = level >= 4 && i > 0 &&
                (words[i - 1] == "c" || words[i - 1] == "<" || words[i - 1] == ">" ||
                 words[i - 1] == "~" || words[i] == "~");
    if (!out.empty() && !glue) out += ' ';
    out += words[i];
  }
  (void)range;
  return out;
}

// Finds the first number that is not a day and returns it as a year of the common calendar, or 0
// when there is none. It is given the file's own text, in which the calendar escape still stands:
// "@#DHEBREW@ 5 TSH 5600" passes over the 5 and gives 5600 - 3760 = 1840.
int year_of(std::string_view raw) {
  std::string u = upper_ascii(raw);
  int offset = 0;
  if (u.find("HEBREW") != std::string::npos) offset = -3760;
  if (u.find("FRENCH") != std::string::npos) offset = 1791;
  for (size_t i = 0; i < u.size(); ++i) {
    if (!isdigit(static_cast<unsigned char>(u[i]))) continue;
    size_t j = i;
    int v = 0;
    while (j < u.size() && isdigit(static_cast<unsigned char>(u[j])) && j - i < 6) v = v * 10 + (u[j++] - '0');
    // A day has one or two digits, then a blank and a letter. In "BET 1794 AND 1796" a letter
    // follows 1794 too, but its four digits make it the year.
    bool day = j < u.size() && u[j] == ' ' && j + 1 < u.size() && isalpha(static_cast<unsigned char>(u[j + 1])) && j - i <= 2;
    if (!day || offset == 1791) return v + offset;
    i = j;
  }
  // Callers read 0 as unknown: years writes "?" for it and may_be_alive answers false.
  return 0;
}

// The events text: "b. DATE; d. DATE." shortened until it fits the reader's
// 40 characters, months first, then days, then qualifiers; both years stay.
std::string events_text(const std::string& birth, const std::string& death) {
  std::vector<DateToken> bt = date_tokens(birth), dt = date_tokens(death);
  // field_text is applied to each date before the marks are added, so the "b. " and "; d. "
  // written here survive and are the ones the reader finds.
  auto compose = [&](int b, int d) {
    std::string out;
    if (!bt.empty()) out += "b. " + field_text(date_at(bt, b), true);
    if (!dt.empty()) out += (out.empty() ? "d. " : "; d. ") + field_text(date_at(dt, d), true);
    if (!out.empty()) out += '.';
    return out;
  };
  // Both dates lose the same things, level by level; within a level the
  // longer date first.
  std::string text = compose(0, 0);
  // At the start of each round both dates stand at level - 1. For "abt 12 September 1850" and "bef
  // 3 November 1908" the text has 49 characters; shortening the birth's month gives 43, the
  // death's too gives 38, "b. abt 12 Sep 1850; d. bef 3 Nov 1908.", and the loop ends.
  for (int level = 1; level <= 5 && text.size() > EVENTS_CHARS; ++level) {
    bool birth_longer = date_at(bt, level - 1).size() >= date_at(dt, level - 1).size();
    text = birth_longer ? compose(level, level - 1) : compose(level - 1, level);
    if (text.size() > EVENTS_CHARS) text = compose(level, level);
  }
  if (text.size() > EVENTS_CHARS) {
    // Phrases without a year: each part cut to its share.
    std::string b = bt.empty() ? "" : field_text(date_at(bt, 5), true);
    std::string d = dt.empty() ? "" : field_text(date_at(dt, 5), true);
    // The room is what the marks leave: with both parts 40 - 1 - 3 - 3 - 2 = 31 characters, with
    // one part 36.
    size_t room = EVENTS_CHARS - 1 - (b.empty() ? 0 : 3) - (d.empty() ? 0 : 3) - (b.empty() || d.empty() ? 0 : 2);
    // The birth gets half the room, or more when the death is short: of 31, a death of 10 leaves
    // it 21, a death of 40 leaves it 15. What the birth does not use then goes to the death.
    size_t share = d.empty() ? room : b.empty() ? 0 : std::max(room / 2, room - std::min(d.size(), room));
    b = cut(b, share);
    d = cut(d, room - b.size());
    text.clear();
    if (!b.empty()) text += "b. " + b;
    if (!d.empty()) text += (text.empty() ? "d. " : "; d. ") + d;
    if (!text.empty()) text += '.';
  }
  return text;
}

// ---- the walk over the descendants -------------------------------------

struct Entry {
  // One line of the chart. A spouse carries the generation of the person they stand beside, and
  // the root's generation is 0.
  uint32_t person;
  int8_t generation;
  bool spouse;
};

// Depth-first and in the order of the chart: a person, then for each family the partners followed
// by the children with all their own descendants. Someone reached by two lines is counted and
// stored each time; only a loop is cut. It holds references to the data and the options, so both
// must outlive it.
struct Walk {
  const File::Data& d;
  const Options& options;
  int this_year;
  size_t keep_limit;  // entries stored at most
  size_t budget;      // people counted at most, then the walk stops
  // Null for walks that only count, which then report no loops.
  std::vector<std::string>* notes = nullptr;

  std::vector<Entry> entries;
  size_t total = 0;
  bool exhausted = false;
  // path[g] is the person at generation g on the line now being followed; places beyond the
  // current generation hold leftovers. options.generations must not exceed MAX_GENERATIONS, or
  // descend would write past the end.
  uint32_t path[MAX_GENERATIONS] = {};
  std::vector<uint32_t> looped;

  bool may_be_alive(uint32_t p) const {
    const Individual& i = d.people[p];
    if (i.death_event) return false;
    // The next date is used only when the one before is empty, not when it merely lacks a year.
    Text first = !i.birth.empty() ? i.birth : !i.christening.empty() ? i.christening : i.other_date;
    int year = year_of(d.view(first));
    // Someone born in 1920 may be alive in 2019 (99 years) but no longer in 2020 (100). Without a
    // year the answer is no.
    return year > 0 && this_year - year < 100;
  }
  bool left_out(uint32_t p) const { return options.living == Living::exclude && may_be_alive(p); }

  void add(uint32_t p, int generation, bool spouse) {
    // The count goes on after the entries are full, so a caller can keep nothing and still learn
    // the size.
    ++total;
    if (entries.size() < keep_limit) entries.push_back({p, static_cast<int8_t>(generation), spouse});
    if (total >= budget) exhausted = true;
  }

  void descend(uint32_t p, int generation) {
    if (exhausted) return;
    // The starting person is added without asking left_out, so report, split and too_large ask it
    // for their roots themselves.
    add(p, generation, false);
    path[generation] = p;
    for (const uint32_t* f = d.families_of.begin(p); f != d.families_of.end(p) && !exhausted; ++f) {
      // This loop does not look at exhausted, so total can pass the budget by the remaining
      // partners of one family.
      for (const uint32_t* q = d.partners.begin(*f); q != d.partners.end(*f); ++q)
        if (*q != p && !left_out(*q)) add(*q, generation, true);
      // Spouses of the last generation are still listed, their children are not: with one
      // generation the chart is the root and the root's spouses.
      if (generation + 1 >= options.generations) continue;
      for (const uint32_t* c = d.children.begin(*f); c != d.children.end(*f) && !exhausted; ++c) {
        // Searches the line from the root down to p itself. Without it a person linked as their
        // own descendant would be followed round until the generations or the budget ran out.
        if (std::find(path, path + generation + 1, *c) != path + generation + 1) {
          note_loop(*c);
          continue;
        }
        // A child left out takes all their descendants out of the chart as well.
        if (left_out(*c)) continue;
        descend(*c, generation + 1);
      }
    }
  }

  void note_loop(uint32_t p);
};

std::string display(const File::Data& d, uint32_t p) {
  Name n = name_of(d, p);
  std::string name = join({n.given, upper_utf8(n.surname)});
  return name.empty() ? "(no name)" : name;
}

std::string xref_text(const File::Data& d, uint32_t p) {
  std::string_view x = d.view(d.people[p].xref);
  return x.empty() ? "(no xref)" : std::string(x);
}

void Walk::note_loop(uint32_t p) {
  // One note per person and walk, however many times the loop is met.
  if (notes == nullptr || std::find(looped.begin(), looped.end(), p) != looped.end()) return;
  looped.push_back(p);
  notes->push_back(xref_text(d, p) + " " + display(d, p) +
                   " would be their own descendant (the file links them in a loop); written once\n");
}

int current_year() {
  time_t now = time(nullptr);
  struct tm tm;
  gmtime_r(&now, &tm);
  return tm.tm_year + 1900;
}

Walk walk(const File::Data& d, const Options& options, uint32_t root, size_t keep, size_t budget,
          std::vector<std::string>* notes = nullptr) {
  // The values follow the order of Walk's fields, so a field added there needs its place here. A
  // this_year of 0 means the clock's year, in UTC; a set one makes the result repeatable.
  Walk w{d, options, options.this_year ? options.this_year : current_year(), keep, budget, notes, {}, 0, false, {}, {}};
  w.descend(root, 0);
  return w;
}

// ---- the report's lines -------------------------------------------------

std::string safe_line(std::string line) {
  // A line holding either of these is skipped by the reader.
  for (size_t at = line.find("HEARTH LINE"); at != std::string::npos; at = line.find("HEARTH LINE"))
    line[at + 6] = '_';
  // Names can bring this in, since stand_in turns "-" into "=": "----" arrives as "====" and
  // leaves as "===~". Each pass breaks one run, so the loop ends.
  for (size_t at = line.find("===="); at != std::string::npos; at = line.find("===="))
    line[at + 3] = '~';
  return line;
}

// The entries must hold at least the root, which is read as entries[0], so the walk must have been
// made with a keep limit above 0. People are numbered from 1 in the order of the entries.
std::string write_report(const File::Data& d, const Walk& w) {
  auto person_fields = [&](uint32_t p, std::string& surname, std::string& given, std::string& events) {
    Name n = name_of(d, p);
    bool alive = w.options.living != Living::include && w.may_be_alive(p);
    if (alive && w.options.living == Living::private_) {
      surname.clear();
      given = "Living";
      events.clear();
      return;
    }
    // Conversion comes before the cut, so that the limit counts characters and cannot split a
    // UTF-8 sequence.
    surname = cut(field_text(to_report_text(n.surname, true), false), SURNAME_CHARS);
    given = cut(field_text(to_report_text(n.given, false), false), GIVEN_CHARS);
    events.clear();
    // Reached by a living person with no-dates or exclude: the name stays and the events are left
    // empty.
    if (alive) return;
    const Individual& i = d.people[p];
    std::string_view b = d.view(!i.birth.empty() ? i.birth : i.christening);
    std::string_view dd = d.view(!i.death.empty() ? i.death : i.burial);
    events = events_text(to_report_text(clean(to_utf8(b, d.charset)), false),
                         to_report_text(clean(to_utf8(dd, d.charset)), false));
  };

  std::string out;
  {
    Name root = name_of(d, w.entries[0].person);
    // The header stays one line of the reader's (at most 131 characters):
    // what a longer one would leave over could read as a person line.
    std::string title = "        HEARTH LINE  Descendants of " +
                        cut(to_report_text(join({root.given, upper_utf8(root.surname)}), false), 80);
    // The words before the name take 36 characters, so with a name of 80 the title has at most
    // 116. The underline is as long as the title without its 8 leading blanks.
    out += title + "\n        " + std::string(title.size() - 8, '=') + "\n\n";
  }
  int number = 0;
  for (const Entry& e : w.entries) {
    std::string surname, given, events;
    person_fields(e.person, surname, given, events);
    std::string line;
    // The test below 0x80 holds the letter to ASCII, because isalpha may accept accented letters
    // in some locales.
    const bool letter_first = !surname.empty() && isalpha(static_cast<unsigned char>(surname[0])) &&
                              static_cast<unsigned char>(surname[0]) < 0x80;
    std::string shown_surname = surname.empty() ? " " : surname;
    if (e.generation == 0 && e.spouse) {
      line = " sp-" + shown_surname;
    } else if (e.generation == 0 && letter_first) {
      line = " " + surname;
    } else {
      // A generation line; the root's too when its surname does not begin
      // with a letter (a root line must).
      line = " ";
      // A child of generation 3 gets " |  |  |  3-LEE, Ann (#7)": two bars from the loop, one
      // after it. A spouse there has "sp" in place of the 3.
      for (int g = 1; g < e.generation; ++g) line += "|  ";
      line += '|';
      line += e.spouse ? "  sp" : "  " + std::to_string(e.generation);
      line += '-';
      line += shown_surname;
    }
    line += ", " + given + (given.empty() ? "" : " ") + "(#" + std::to_string(++number) + ")";
    if (!events.empty()) line += " " + events;
    out += safe_line(std::move(line)) + "\n";
  }
  // The reader takes a report that is valid UTF-8 as UTF-8. Code page 437
  // text is that only by chance: sharp s (0xE1) before two accented letters
  // (0x80 to 0xBF) is a UTF-8 sequence. Then sharp s is written as "ss".
  if (!is_valid_utf8(out)) return out;
  // Plain ASCII text comes this way too, being valid UTF-8, and is copied unchanged as it holds no
  // 0xE1.
  std::string plain;
  for (char c : out) {
    if (static_cast<unsigned char>(c) == 0xE1) plain += "ss";
    else plain += c;
  }
  return plain;
}

std::string people_text(size_t n) { return std::to_string(n) + (n == 1 ? " person" : " people"); }

// The advice when a chart would be too large.
std::string too_large(const File::Data& d, const Options& options, uint32_t root, const Walk& all) {
  std::string m = "The chart of " + xref_text(d, root) + " " + display(d, root) + " would hold " +
                  (all.exhausted ? "more than " : "") + people_text(all.total) +
                  "; a chart holds at most " + std::to_string(MAX_CHART_PEOPLE) + ".\n";
  // Counts down, so the first number that fits is the largest. If even one generation is too many,
  // no such line is written.
  for (int g = options.generations - 1; g >= 1; --g) {
    Options fewer = options;
    fewer.generations = g;
    // Stores nothing and stops one person past the limit, which is enough to know that the chart
    // does not fit.
    Walk w = walk(d, fewer, root, 0, MAX_CHART_PEOPLE + 1);
    if (w.total <= MAX_CHART_PEOPLE) {
      m += "It fits with --generations " + std::to_string(g) + " (" + people_text(w.total) + ").\n";
      break;
    }
  }
  std::vector<uint32_t> seen;
  std::string fitting;
  for (const uint32_t* f = d.families_of.begin(root); f != d.families_of.end(root); ++f) {
    for (const uint32_t* c = d.children.begin(*f); c != d.children.end(*f); ++c) {
      // A child may be linked twice or stand in two of the root's families; each is tried once.
      if (*c == root || std::find(seen.begin(), seen.end(), *c) != seen.end()) continue;
      seen.push_back(*c);
      Walk w = walk(d, options, *c, 0, MAX_CHART_PEOPLE + 1);
      if (w.left_out(*c)) continue;
      if (w.total <= MAX_CHART_PEOPLE)
        fitting += "  " + xref_text(d, *c) + " " + display(d, *c) + ": " + people_text(w.total) + "\n";
    }
  }
  if (!fitting.empty()) m += "The charts of these children fit:\n" + fitting;
  m += "--split DIR writes several reports that each fit.\n";
  return m;
}

// An unknown side is written "?", as in "1698-?"; when neither year is known the text is empty and
// find_line leaves the column out.
std::string years(const File::Data& d, uint32_t p) {
  const Individual& i = d.people[p];
  int b = year_of(d.view(!i.birth.empty() ? i.birth : i.christening));
  int dd = year_of(d.view(!i.death.empty() ? i.death : i.burial));
  if (b == 0 && dd == 0) return "";
  return (b ? std::to_string(b) : "?") + "-" + (dd ? std::to_string(dd) : "?");
}

std::string find_line(const File::Data& d, const Options& options, uint32_t p) {
  constexpr size_t FIND_BUDGET = 1000;  // beyond that, "more than 1000"
  // The budget bounds the work for each person found, since a short search text can match a great
  // many.
  Walk w = walk(d, options, p, 0, FIND_BUDGET);
  std::string y = years(d, p);
  return xref_text(d, p) + "  " + display(d, p) + (y.empty() ? "" : "  " + y) + "  " +
         (w.exhausted ? "more than " : "") + people_text(w.total) + "\n";
}

// The people whose name fits, in file order; the names are decoded and
// compared on several threads.
template <class Fits>
std::vector<uint32_t> matching(const File::Data& d, Fits fits) {
  // Bytes and not vector<bool>: the threads write neighbouring elements at once, and packed bits
  // would share a byte and lose marks. The test passed in runs on several threads too, so it must
  // not change anything shared.
  std::vector<uint8_t> hit(d.people.size(), 0);
  prepare_text_threads();
  in_parallel(d.people.size(), [&](size_t begin, size_t end) {
    for (size_t p = begin; p < end; ++p)
      if (!d.people[p].duplicate && fits(name_of(d, static_cast<uint32_t>(p)))) hit[p] = 1;
  });
  // The marks are gathered in one pass afterwards, so the order does not depend on which thread
  // finished first.
  std::vector<uint32_t> out;
  for (size_t p = 0; p < hit.size(); ++p)
    if (hit[p]) out.push_back(static_cast<uint32_t>(p));
  return out;
}

}  // namespace

// Replaces the characters that give a report line its structure by ones that look alike, byte for
// byte, so lengths stay the same.
char stand_in(char c) {
  switch (c) {
    case '(': return '[';
    case ')': return ']';
    case '#': return '+';
    case '|': return '!';
    case ',': return ';';
    case '-': return '=';
    default: return c;
  }
}

// Words are matched exactly, in lower case. An unknown one gives false and leaves *out as it was.
bool parse_living(std::string_view text, Living* out) {
  if (text == "include") *out = Living::include;
  else if (text == "no-dates") *out = Living::no_dates;
  else if (text == "private") *out = Living::private_;
  else if (text == "exclude") *out = Living::exclude;
  else return false;
  return true;
}

File::File() : d_(std::make_unique<Data>()) {}
File::~File() = default;

// Counts the records kept in the data, those marked duplicate included. The other methods take a
// person as an index below this number and do not check it.
int File::people() const { return static_cast<int>(d_->people.size()); }
std::string File::xref(int person) const { return xref_text(*d_, static_cast<uint32_t>(person)); }
std::string File::display_name(int person) const { return display(*d_, static_cast<uint32_t>(person)); }

namespace {

Result prepare(File::Data& d, std::string_view raw) {
  size_t mark = 0;
  Bom bom = detect_bom(raw, &mark);
  raw.remove_prefix(mark);
  if (bom == Bom::utf16le || bom == Bom::utf16be) {
    // When called from File::parse, raw is a view of d.owned itself. The converted text is
    // complete before the assignment replaces what it was read from.
    d.owned = utf16_to_utf8(raw, bom == Bom::utf16be);
    d.bytes = d.owned;
    // The text is UTF-8 by now, so a character set named in the header must not be applied to it
    // again.
    d.detect_charset = false;
  } else {
    d.bytes = raw;
    d.detect_charset = bom != Bom::utf8;
  }
  d.charset = Charset::utf8;
  return d.parse();
}

}  // namespace

Result File::open(const std::string& path) {
  // Starts from fresh data, so nothing of an earlier file remains, even when opening fails.
  d_ = std::make_unique<Data>();
  d_->name = path;
  if (int e = d_->mapped.open(path); e != 0)
    return Result{EXIT_FILE, "cannot read " + path + ": " + std::strerror(e) + "\n"};
  return prepare(*d_, d_->mapped.bytes());
}

Result File::parse(std::string bytes, std::string_view name) {
  d_ = std::make_unique<Data>();
  d_->name = std::string(name);
  // The file keeps the bytes itself, because the parsed data refer to them by view; they are moved
  // in before prepare takes its view.
  d_->owned = std::move(bytes);
  return prepare(*d_, d_->owned);
}

Result File::resolve(std::string_view query, int* person) const {
  const Data& d = *d_;
  std::string q(trim(query));
  // The xref may be given with or without its at signs: "P5" is looked up as "@P5@".
  std::string x = q.size() >= 2 && q.front() == '@' && q.back() == '@' ? q : "@" + q + "@";
  uint32_t v = d.xrefs.find(x);
  // An xref that belongs to a family is no person, so such a query goes on to the search by name.
  if (v != XrefTable::EMPTY_SLOT && (v & XrefTable::FAMILY_BIT) == 0) {
    *person = static_cast<int>(v);
    return Result{};
  }
  std::string want = fold_for_match(q);
  std::vector<uint32_t> hits;
  // An empty name would equal that of every person without one, so it is not searched.
  if (!want.empty()) {
    hits = matching(d, [&](const Name& n) {
      // The whole name must match, in one of four forms: with prefix and suffix, without them,
      // surname first, and surname first with a comma.
      return fold_for_match(join({n.given, n.surname})) == want || fold_for_match(join({n.core, n.surname})) == want ||
             fold_for_match(join({n.surname, n.core})) == want || fold_for_match(n.surname + ", " + n.core) == want;
    });
  }
  if (hits.size() == 1) {
    *person = static_cast<int>(hits[0]);
    return Result{};
  }
  if (hits.empty())
    return Result{EXIT_USAGE, "nobody in " + d.name + " has the xref or the name \"" + q + "\"\n"};
  std::string m = people_text(hits.size()) + " in " + d.name + " have the name \"" + q +
                  "\"; name one by its xref:\n";
  // The listing counts people with the default options, as resolve is given none.
  Options options;
  for (uint32_t p : hits) m += find_line(d, options, p);
  return Result{EXIT_USAGE, m};
}

std::vector<std::string> File::find(std::string_view text, const Options& options) const {
  const Data& d = *d_;
  std::string want = fold_for_match(text);
  std::vector<std::string> lines;
  for (uint32_t p : matching(d, [&](const Name& n) {
         // Any part of the name may match, and an empty text matches everybody.
         return fold_for_match(join({n.given, n.surname})).find(want) != std::string::npos;
       }))
    lines.push_back(find_line(d, options, p));
  return lines;
}

Result File::report(int person, const Options& options, std::string& out, std::string& notes) const {
  const Data& d = *d_;
  uint32_t root = static_cast<uint32_t>(person);
  std::vector<std::string> loop_notes;
  // Keeps one entry more than a chart holds but counts up to a million, so that the advice can
  // name the real size. When total is within the limit, the entries are complete.
  Walk w = walk(d, options, root, MAX_CHART_PEOPLE + 1, 1000000, &loop_notes);
  if (w.left_out(root)) {
    return Result{EXIT_USAGE, xref_text(d, root) + " " + display(d, root) +
                                  " may be living, and --living exclude leaves them out\n"};
  }
  if (w.total > MAX_CHART_PEOPLE) return Result{EXIT_TOO_LARGE, too_large(d, options, root, w)};
  // Past the last failure: out and notes are added to only when the report is written.
  for (const std::string& n : loop_notes) notes += n;
  out += write_report(d, w);
  return Result{};
}

Result File::split(int person, const Options& options, std::vector<Part>& parts, std::string& index,
                   std::string& notes) const {
  const Data& d = *d_;
  // Each person heads at most one report. This also ends the recursion when the file links people
  // in a loop, since a walk knows only the line from its own root.
  std::vector<bool> done(d.people.size(), false);
  std::vector<std::string> loop_notes;
  Result failure;
  // One report for `root` with as many of `generations` as fit, then one for
  // each person at its lowest generation whose descendants it leaves out.
  auto part = [&](auto& self, uint32_t root, int generations) -> void {
    if (!failure.ok() || done[root]) return;
    done[root] = true;
    Options o = options;
    // One above, because the loop lowers g before each try; the first try has all the generations
    // asked for.
    int g = generations + 1;
    size_t total = 0;
    do {
      o.generations = --g;
      total = walk(d, o, root, 0, MAX_CHART_PEOPLE + 1).total;
    } while (total > MAX_CHART_PEOPLE && g > 1);
    if (total > MAX_CHART_PEOPLE) {
      failure = Result{EXIT_TOO_LARGE, xref_text(d, root) + " " + display(d, root) + " alone with " +
                                           "their spouses holds more than " +
                                           std::to_string(MAX_CHART_PEOPLE) + " people\n"};
      return;
    }
    // The tries above pass no notes; only the walk that is written reports its loops.
    Walk kept = walk(d, o, root, MAX_CHART_PEOPLE + 1, MAX_CHART_PEOPLE + 1, &loop_notes);
    // The running number keeps names apart even when two xrefs have the same letters and digits:
    // "@a b:1@" in the first report gives "01-ab1.txt".
    std::string name = std::to_string(parts.size() + 1);
    if (name.size() < 2) name = "0" + name;
    name += '-';
    for (char c : xref_text(d, root))
      if (isalnum(static_cast<unsigned char>(c))) name += c;
    name += ".txt";
    parts.push_back({name, write_report(d, kept)});
    index += name + ": " + xref_text(d, root) + " " + display(d, root) + ", " + std::to_string(g) +
             (g == 1 ? " generation, " : " generations, ") + people_text(kept.total) + "\n";
    for (const Entry& e : kept.entries)
      index += "  " + std::string(static_cast<size_t>(e.generation) * 2, ' ') + (e.spouse ? "sp " : "") +
               xref_text(d, e.person) + " " + display(d, e.person) + "\n";
    if (g == generations) return;
    // Here the lowest generation is the root, already marked done, so going on below would lose
    // the descendants. The children head the next reports instead, with one generation fewer.
    if (g == 1) {
      for (const uint32_t* f = d.families_of.begin(root); f != d.families_of.end(root); ++f)
        for (const uint32_t* c = d.children.begin(*f); c != d.children.end(*f); ++c)
          if (*c != root && !kept.left_out(*c)) self(self, *c, generations - 1);
      return;
    }
    // With 6 generations asked and 4 that fit, the people at generation 3 head reports of 6 - 3 =
    // 3 generations. They stand in both reports, which ties the two together.
    for (const Entry& e : kept.entries) {
      if (e.spouse || e.generation != g - 1) continue;
      bool has_children = false;
      for (const uint32_t* f = d.families_of.begin(e.person); f != d.families_of.end(e.person); ++f)
        if (d.children.size(*f) > 0) has_children = true;
      // Someone without children is already shown in full, so a report of their own would add
      // nothing.
      if (has_children) self(self, e.person, generations - (g - 1));
    }
  };
  // Made for its left_out alone, hence the smallest limits.
  Walk first = walk(d, options, static_cast<uint32_t>(person), 1, 1);
  if (first.left_out(static_cast<uint32_t>(person))) {
    return Result{EXIT_USAGE, xref_text(d, static_cast<uint32_t>(person)) + " " +
                                  display(d, static_cast<uint32_t>(person)) +
                                  " may be living, and --living exclude leaves them out\n"};
  }
  part(part, static_cast<uint32_t>(person), options.generations);
  if (!failure.ok()) {
    // All or nothing: after a failure no part of the split is handed back.
    parts.clear();
    index.clear();
    return failure;
  }
  // Several reports can meet the same loop, and each walk notes it afresh, so notes are compared
  // by their text.
  for (const std::string& n : loop_notes)
    if (notes.find(n) == std::string::npos) notes += n;
  return Result{};
}

}  // namespace kin::gedcom

#include "gedcom/dates.h"

#include <algorithm>
#include <cctype>
#include <iterator>
#include <vector>

#include "gedcom/fields.h"

namespace kin::gedcom {

namespace {

enum class Token { qualifier, day, month, year, other };

struct DateToken {
  Token kind;
  std::string text;
};

struct Keyword {
  const char* gedcom;
  const char* written;
};
constexpr Keyword QUALIFIERS[] = {{"ABT", "abt"}, {"ABOUT", "abt"}, {"CAL", "cal"}, {"EST", "est"},
                                  {"BEF", "bef"}, {"AFT", "aft"},   {"BET", "bet"}, {"AND", "and"},
                                  {"FROM", "from"}, {"TO", "to"}};
constexpr const char* MONTHS[] = {
    "JAN", "FEB", "MAR", "APR", "MAY", "JUN", "JUL", "AUG", "SEP", "OCT", "NOV", "DEC",
    // French republican and Hebrew months
    "VEND", "BRUM", "FRIM", "NIVO", "PLUV", "VENT", "GERM", "FLOR", "PRAI", "MESS", "THER",
    "FRUC", "COMP", "TSH", "CSH", "KSL", "TVT", "SHV", "ADR", "ADS", "NSN", "IYR", "SVN", "TMZ",
    "AAV", "ELL"};
constexpr const char* MONTH_NAMES[] = {"JANUARY", "FEBRUARY", "MARCH",     "APRIL",   "JUNE",
                                       "JULY",    "AUGUST",   "SEPTEMBER", "OCTOBER", "NOVEMBER",
                                       "DECEMBER"};
constexpr const char* CALENDARS[] = {"JULIAN", "GREGORIAN", "HEBREW", "FRENCH_R", "ROMAN", "UNKNOWN"};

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

}  // namespace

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
    bool day = j < u.size() && u[j] == ' ' && j + 1 < u.size() && isalpha(static_cast<unsigned char>(u[j + 1])) && j - i <= 2;
    if (!day || offset == 1791) return v + offset;
    i = j;
  }
  return 0;
}

std::string events_text(const std::string& birth, const std::string& death) {
  std::vector<DateToken> bt = date_tokens(birth), dt = date_tokens(death);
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
  for (int level = 1; level <= 5 && text.size() > EVENTS_CHARS; ++level) {
    bool birth_longer = date_at(bt, level - 1).size() >= date_at(dt, level - 1).size();
    text = birth_longer ? compose(level, level - 1) : compose(level - 1, level);
    if (text.size() > EVENTS_CHARS) text = compose(level, level);
  }
  if (text.size() > EVENTS_CHARS) {
    // Phrases without a year: each part cut to its share.
    std::string b = bt.empty() ? "" : field_text(date_at(bt, 5), true);
    std::string d = dt.empty() ? "" : field_text(date_at(dt, 5), true);
    size_t room = EVENTS_CHARS - 1 - (b.empty() ? 0 : 3) - (d.empty() ? 0 : 3) - (b.empty() || d.empty() ? 0 : 2);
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

}  // namespace kin::gedcom

// A person found by xref or by name, and the --find listing: every name of
// a person matched as written, whatever its case, accents, hyphens and
// particles, and ranked by how well it matches.
#include <algorithm>
#include <cctype>
#include <initializer_list>
#include <string_view>

#include "gedcom/dates.h"
#include "gedcom/fields.h"
#include "gedcom/names.h"
#include "gedcom/text.h"
#include "gedcom/tree.h"
#include "gedcom/walk.h"

namespace kin::gedcom {

namespace {

constexpr size_t CLOSEST = 10;  // people a message lists at most

// How well a name matches what was asked.
enum Match : uint8_t {
  NONE = 0,
  HOLDS = 1,         // --find: the text stands in the name
  PREFIXES = 2,      // each word asked begins a word of the name
  WORDS = 3,         // each word asked is a word of the name
  WHOLE = 4,         // the name itself, given names and surname either way round
};

constexpr std::string_view PARTICLES[] = {"de",  "du",  "des", "del", "della", "di",  "da",  "dos", "das", "van",
                                     "von", "der", "den", "ter", "ten",   "zu",  "af",  "ap",  "ab",  "ferch",
                                     "verch", "le", "la", "of",  "the",   "bin", "ibn", "al"};

// The words a name is matched by: folded (no case, no accents), apart at
// blanks, hyphens, underscores and punctuation, without particles.
std::vector<std::string> match_words(std::string_view utf8) {
  std::string folded = fold_for_match(utf8);
  std::vector<std::string> out;
  std::string word;
  auto end_word = [&] {
    bool particle = word.size() <= 5 && std::find(std::begin(PARTICLES), std::end(PARTICLES), word) != std::end(PARTICLES);
    if (!word.empty() && !particle) out.push_back(word);
    word.clear();
  };
  for (char c : folded) {
    if (c == '\'') continue;  // O'Connor as oconnor
    if (c == ' ' || c == '-' || c == '_' || c == ',' || c == '.' || c == '"' || c == '(' || c == ')' ||
        c == '[' || c == ']' || c == '/')
      end_word();
    else
      word += c;
  }
  end_word();
  return out;
}

std::string joined(const std::vector<std::string>& words) {
  std::string out;
  for (const std::string& w : words) out += (out.empty() ? "" : " ") + w;
  return out;
}

struct Query {
  std::vector<std::string> words;
  std::string text;  // the words with a blank between each two
};

// Whether two words differ by at most one letter left out, added or
// changed (two in words of eight letters or more): a word mistyped.
bool nearly(const std::string& a, const std::string& b) {
  const size_t allowed = std::min(a.size(), b.size()) >= 8 ? 2 : 1;
  if (a.size() < 3 || b.size() < 3 || (a.size() > b.size() ? a.size() - b.size() : b.size() - a.size()) > allowed)
    return false;
  std::vector<size_t> row(b.size() + 1), next(b.size() + 1);
  for (size_t j = 0; j <= b.size(); ++j) row[j] = j;
  for (size_t i = 1; i <= a.size(); ++i) {
    next[0] = i;
    for (size_t j = 1; j <= b.size(); ++j)
      next[j] = std::min({row[j] + 1, next[j - 1] + 1, row[j - 1] + (a[i - 1] == b[j - 1] ? 0 : 1)});
    row.swap(next);
  }
  return row[b.size()] <= allowed;
}

// How well the name matches, and how many words asked it holds (a whole
// word counts three, the beginning of one two, one mistyped one), for
// ranking the near misses; of two matches as good, the one on the name the
// box shows ranks first. Two bytes: a large file has a score per person.
struct Score {
  Match match : 7 = NONE;
  bool later : 1 = false;  // the match is on another name than the box's
  uint8_t words = 0;
  bool operator>(const Score& o) const {
    if (match != o.match) return match > o.match;
    return words != o.words ? words > o.words : !later && o.later;
  }
};
static_assert(sizeof(Score) == 2, "a large file has a score per person");

char ascii_lower(char c) { return static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c); }

// Whether `word` (folded) can stand in a name made of `texts`: false only
// when they are plain ASCII, without apostrophes or doubled at signs (an
// escaped @), and hold it nowhere, whatever the case. Most names of a large
// file are told apart so without folding them.
bool may_hold(std::initializer_list<std::string_view> texts, const std::string& word) {
  for (std::string_view text : texts) {
    for (size_t i = 0; i < text.size(); ++i) {
      const unsigned char c = static_cast<unsigned char>(text[i]);
      if (c >= 0x80 || c == '\'' || (c == '@' && i + 1 < text.size() && text[i + 1] == '@')) return true;
    }
  }
  for (std::string_view text : texts)
    if (std::search(text.begin(), text.end(), word.begin(), word.end(),
                    [](char a, char b) { return ascii_lower(a) == b; }) != text.end())
      return true;
  return false;
}

Score score(const Query& q, const Name& n, bool typos) {
  if (!typos && !q.words.empty() && !may_hold({n.prefix, n.core, n.suffix, n.surname}, q.words[0])) return {};
  std::vector<std::string> core = match_words(n.core), surname = match_words(n.surname);
  std::vector<std::string> all = match_words(n.prefix);
  all.insert(all.end(), core.begin(), core.end());
  if (!n.suffix.empty()) {
    std::vector<std::string> suffix = match_words(n.suffix);
    all.insert(all.end(), suffix.begin(), suffix.end());
  }
  const size_t given_words = all.size();
  all.insert(all.end(), surname.begin(), surname.end());
  size_t whole = 0, begun = 0, mistyped = 0;
  for (const std::string& w : q.words) {
    bool is_word = false, begins = false;
    for (const std::string& a : all) {
      is_word = is_word || a == w;
      begins = begins || (a.size() >= w.size() && a.compare(0, w.size(), w) == 0);
    }
    whole += is_word;
    begun += begins;
    if (typos && !begins) mistyped += std::any_of(all.begin(), all.end(), [&](const std::string& a) { return nearly(w, a); });
  }
  Score s;
  s.words = static_cast<uint8_t>(std::min<size_t>(255, 3 * whole + 2 * (begun - whole) + mistyped));
  if (q.words.empty()) {
    s.match = HOLDS;  // an empty text is in every name
  } else if (whole == q.words.size()) {
    // The name itself: given names (with or without prefix and suffix) and
    // surname, either way round.
    auto same = [&](const std::vector<std::string>& a, const std::vector<std::string>& b) {
      return a.size() + b.size() == q.words.size() && std::equal(a.begin(), a.end(), q.words.begin()) &&
             std::equal(b.begin(), b.end(), q.words.begin() + static_cast<long>(a.size()));
    };
    std::vector<std::string> given(all.begin(), all.begin() + static_cast<long>(given_words));
    s.match = same(core, surname) || same(given, surname) || same(surname, core) ? WHOLE : WORDS;
  } else if (begun == q.words.size()) {
    s.match = PREFIXES;
  } else if (joined(all).find(q.text) != std::string::npos) {
    s.match = HOLDS;
  }
  return s;
}

// How the list shows a person's other name beside the box's: its type in
// small letters ("married", "aka", "also known as"; GEDCOM 7 writes them
// in capitals, other programs in words of their own) when it is not of the
// first NAME structure, then its surname when the given names are the
// box's, else the whole name; nothing when it reads as the box's name.
std::string brief(const File::Data& d, const Name& box, const WrittenName& w, const Name& n) {
  const std::string whole = join({n.given, upper_utf8(n.surname)});
  if (whole.empty() || whole == join({box.given, upper_utf8(box.surname)})) return "";
  const bool same_given = !n.surname.empty() && fold_for_match(n.given) == fold_for_match(box.given);
  std::string type = w.first ? "" : clean(to_utf8(value_head(w.type), d.charset));
  std::transform(type.begin(), type.end(), type.begin(), ascii_lower);
  return join({type, same_given ? upper_utf8(n.surname) : whole});
}

// The best of a person's names as they are read: of two as good, the
// box's, else a NAME before a variant, else the first read. With the box's
// name (`box`), also how the list shows the best, empty when it is the
// box's.
struct BestName {
  const File::Data& d;
  const Query& q;
  bool typos;
  const Name* box = nullptr;
  Score score{};
  std::string shown{};
  bool variant = false;  // the best is a variant

  void consider(const NameTexts& t, bool later, const WrittenName* w) {
    // A name's parts are cut from its texts and joined with blanks, and a
    // word holds none, so a name holds the word only where its texts do.
    if (!typos && !q.words.empty() &&
        !may_hold({t.name, t.given, t.surname, t.prefix, t.suffix, t.surname_prefix, t.romanised}, q.words[0]))
      return;
    const Name n = name_from(d, t);
    Score s = kin::gedcom::score(q, n, typos);
    s.later = later;
    const bool is_variant = w != nullptr && w->variant;
    if (!(s > score) && (score > s || !variant || is_variant)) return;
    score = s;
    variant = is_variant;
    if (box != nullptr) shown = later ? brief(d, *box, *w, n) : "";
  }
  // A name names_of() gives: a NAME structure as the box makes it of its
  // texts (the first NAME is the box's), and as written when the box makes
  // it of its letters in another script; a variant as it is.
  void consider(const WrittenName& w) {
    if (w.variant) return consider(w.texts, true, &w);
    consider(w.texts, !w.first, &w);
    if (w.texts.romanised.empty()) return;
    NameTexts written = w.texts;
    written.romanised = {};
    consider(written, true, &w);
  }
};

// The person's best name. `last`: where their last NAME stands
// (last_name_of); a record of one name without variants is read only to
// the end of it, a record of more up to its last.
BestName person_score(const File::Data& d, const Query& q, bool typos, uint32_t p, uint32_t last,
                      const Name* box = nullptr) {
  BestName best{d, q, typos, box};
  if (last == 0) {
    const PersonTexts texts = texts_of(d, p, true);
    if (texts.romanised.empty()) {
      best.consider(texts, false, nullptr);
      return best;
    }
  }
  names_of(d, p, last, [&](const WrittenName& w) { best.consider(w); });
  return best;
}

// Every person's score, found on several threads, each going through the
// people named again of its part in step.
std::vector<Score> scores(const File::Data& d, const Query& q, bool typos) {
  std::vector<Score> out(d.people.size());
  prepare_text_threads();
  in_parallel(d.people.size(), [&](size_t begin, size_t end) {
    auto again = std::lower_bound(d.named_again.begin(), d.named_again.end(), begin,
                                  [](const File::Data::NamedAgain& n, size_t p) { return n.person < p; });
    for (size_t p = begin; p < end; ++p) {
      uint32_t last = 0;
      if (again != d.named_again.end() && again->person == p) last = (again++)->last;
      if (!d.people[p].duplicate) out[p] = person_score(d, q, typos, static_cast<uint32_t>(p), last).score;
    }
  });
  return out;
}

// The people whose score passes, best first, then in file order; at most
// `limit` of them.
std::vector<uint32_t> ranked(const std::vector<Score>& s, bool (*passes)(const Score&), size_t limit) {
  std::vector<uint32_t> out;
  for (size_t p = 0; p < s.size(); ++p)
    if (passes(s[p])) out.push_back(static_cast<uint32_t>(p));
  auto better = [&](uint32_t a, uint32_t b) { return s[a] > s[b]; };
  if (out.size() > limit) {
    std::partial_sort(out.begin(), out.begin() + static_cast<long>(limit), out.end(),
                      [&](uint32_t a, uint32_t b) { return better(a, b) || (!better(b, a) && a < b); });
    out.resize(limit);
  } else {
    std::stable_sort(out.begin(), out.end(), better);
  }
  return out;
}

std::string years(const File::Data& d, uint32_t p) {
  const PersonTexts i = texts_of(d, p);
  int b = year_of(!i.birth.empty() ? i.birth : i.christening);
  int dd = year_of(!i.death.empty() ? i.death : i.burial);
  if (b == 0 && dd == 0) return "";
  auto year = [](int y) { return y == 0 ? std::string("?") : y < 0 ? std::to_string(-y) + " BC" : std::to_string(y); };
  return year(b) + "-" + year(dd);
}

// A person listed: "@I7@  Anna MILLER (married SMITH)  1801-1870  30
// people", the other name when the match was on it.
std::string find_line(const File::Data& d, const Options& options, const Query& q, bool typos, uint32_t p) {
  constexpr size_t FIND_BUDGET = 1000;  // beyond that, "more than 1000"
  Walk w = walk(d, options, p, 0, FIND_BUDGET);
  std::string y = years(d, p);
  const Name box = name_of(d, p);
  const std::string other = person_score(d, q, typos, p, last_name_of(d, p), &box).shown;
  return xref_text(d, p) + "  " + display(d, p) + (other.empty() ? "" : " (" + other + ")") +
         (y.empty() ? "" : "  " + y) + "  " + (w.exhausted ? "more than " : "") + people_text(w.total) + "\n";
}

// The lines of the people listed, made on several threads.
std::vector<std::string> find_lines(const File::Data& d, const Options& options, const Query& q, bool typos,
                                    const std::vector<uint32_t>& people) {
  std::vector<std::string> lines(people.size());
  in_parallel(people.size(), [&](size_t begin, size_t end) {
    for (size_t i = begin; i < end; ++i) lines[i] = find_line(d, options, q, typos, people[i]);
  });
  return lines;
}

std::string listing(const File::Data& d, const Query& q, const std::vector<uint32_t>& people, size_t total) {
  std::string m;
  for (const std::string& line : find_lines(d, Options{}, q, true, people)) m += line;
  if (total > people.size()) m += "and " + std::to_string(total - people.size()) + " more\n";
  return m;
}

// PERSON given as the xref of a family: its partners and its children, to
// name one of.
Result family_named(const File::Data& d, uint32_t family) {
  std::vector<uint32_t> people(d.partners.begin(family), d.partners.end(family));
  for (const uint32_t* c = d.children.begin(family); c != d.children.end(family); ++c)
    if (std::find(people.begin(), people.end(), *c) == people.end()) people.push_back(*c);
  std::string m = std::string(d.view(d.families[family].xref)) + " is a family in " + d.name + ", not a person";
  if (people.empty()) return Result{EXIT_USAGE, m + ", and names nobody\n"};
  const size_t total = people.size();
  if (people.size() > CLOSEST) people.resize(CLOSEST);
  return Result{EXIT_USAGE, m + "; name one of its people by their xref:\n" + listing(d, Query{}, people, total)};
}

bool whole(const Score& s) { return s.match == WHOLE; }
bool near(const Score& s) { return s.words > 0; }
bool found(const Score& s) { return s.match != NONE; }

}  // namespace

Result File::resolve(std::string_view query, int* person) const {
  const Data& d = *d_;
  std::string q(trim(query));
  if (q.empty() || q == "@@") return Result{EXIT_USAGE, "the PERSON is empty: name one by an xref or a name\n"};
  // An xref with its at signs, without them, or with one of them.
  std::string_view bare = q;
  if (bare.front() == '@') bare.remove_prefix(1);
  if (!bare.empty() && bare.back() == '@') bare.remove_suffix(1);
  std::string x(1, '@');
  x.append(bare).push_back('@');
  uint32_t v = d.xrefs.find(x);
  if (v != XrefTable::EMPTY_SLOT && (v & XrefTable::FAMILY_BIT) == 0) {
    *person = static_cast<int>(v);
    return Result{};
  }
  if (v != XrefTable::EMPTY_SLOT) return family_named(d, v & ~XrefTable::FAMILY_BIT);
  Query want{match_words(value_head(q)), {}};
  want.text = joined(want.words);
  if (want.words.empty()) return Result{EXIT_USAGE, "nobody in " + d.name + " has the xref or the name \"" + q + "\"\n"};
  std::vector<Score> s = scores(d, want, true);
  size_t hits = static_cast<size_t>(std::count_if(s.begin(), s.end(), whole));
  std::vector<uint32_t> best = ranked(s, whole, hits == 1 ? 1 : CLOSEST);
  if (hits == 1) {
    *person = static_cast<int>(best[0]);
    return Result{};
  }
  if (hits > 1)
    return Result{EXIT_USAGE, people_text(hits) + " in " + d.name + " have the name \"" + q +
                                  "\"; name one by its xref:\n" + listing(d, want, best, hits)};
  std::string m = "nobody in " + d.name + " has the xref or the name \"" + q + "\"\n";
  size_t close = static_cast<size_t>(std::count_if(s.begin(), s.end(), near));
  if (close == 0) return Result{EXIT_USAGE, m};
  return Result{EXIT_USAGE, m + "The closest names; name one by its xref, or see more with --find:\n" +
                                listing(d, want, ranked(s, near, CLOSEST), close)};
}

std::vector<std::string> File::find(std::string_view text, const Options& options) const {
  const Data& d = *d_;
  Query want{match_words(value_head(text)), {}};
  want.text = joined(want.words);
  return find_lines(d, options, want, false, ranked(scores(d, want, false), found, d.people.size()));
}

Result File::find(std::string_view text, const Options& options, std::string* list) const {
  for (const std::string& line : find(text, options)) *list += line;
  if (!list->empty()) return Result{};
  return Result{EXIT_USAGE, "nobody in " + d_->name + " has a name that holds \"" + std::string(trim(text)) + "\"\n"};
}

}  // namespace kin::gedcom

/*
 * Turns a parsed family file into descendant charts written as text. Walk::descend goes depth
 * first from a root and collects entries, while total counts people even past the storage limit,
 * so the same walk serves for measuring and for writing. write_report prints the stored entries in
 * walk order. When a chart holds too many, too_large tries smaller charts by counting alone, and
 * split_reports writes a report, then starts again from the people at its lower edge. The walk
 * does not test its root against the living option; split_reports does that itself before it
 * begins.
 */
#include "gedcom/walk.h"

#include <algorithm>
#include <cctype>
#include <ctime>

#include "gedcom/dates.h"
#include "gedcom/fields.h"
#include "gedcom/names.h"
#include "gedcom/text.h"

namespace kin::gedcom {

bool Walk::may_be_alive(uint32_t p) const {
  const PersonTexts i = texts_of(d, p);
  if (i.death_event) return false;
  // The first of the three texts that is not empty decides alone.
  std::string_view first = !i.birth.empty() ? i.birth : !i.christening.empty() ? i.christening : i.other_date;
  int year = year_of(first);
  // A year of zero or below counts as not living, so someone without a usable date is shown in
  // full. With this_year 2026, a birth in 1927 gives 99 and may be alive; 1926 gives 100 and is
  // not.
  return year > 0 && this_year - year < 100;
}

bool Walk::left_out(uint32_t p) const { return options.living == Living::exclude && may_be_alive(p); }
bool Walk::hidden(uint32_t p) const { return options.living == Living::private_ && may_be_alive(p); }

void Walk::add(uint32_t p, int generation, bool spouse) {
  // Counted even when not stored: a keep_limit of 0 makes the walk a pure count.
  ++total;
  if (entries.size() < keep_limit) entries.push_back({p, static_cast<int8_t>(generation), spouse});
  if (total >= budget) exhausted = true;
}

// Writes p, then family by family the spouse followed by that family's children with their own
// lines, so a second spouse comes after the descendants of the first marriage.
void Walk::descend(uint32_t p, int generation) {
  if (exhausted) return;
  add(p, generation, false);
  // Slots 0 to generation hold the line from the root to p; a sibling visited later overwrites the
  // deeper slots. options.generations must not exceed MAX_GENERATIONS, since the check below is
  // what keeps the index inside the array.
  path[generation] = p;
  for (const uint32_t* f = d.families_of.begin(p); f != d.families_of.end(p) && !exhausted; ++f) {
    for (const uint32_t* q = d.partners.begin(*f); q != d.partners.end(*f); ++q)
      if (*q != p && !left_out(*q)) add(*q, generation, true);
    // The last generation still gets its spouses, so this skips only the children and goes on to
    // the next family.
    if (generation + 1 >= options.generations) continue;
    for (const uint32_t* c = d.children.begin(*f); c != d.children.end(*f) && !exhausted; ++c) {
      // Only the current line is searched, not all entries: the child of married cousins appears
      // under both lines, while a person who is their own ancestor is stopped here.
      if (std::find(path, path + generation + 1, *c) != path + generation + 1) {
        note_loop(*c);
        continue;
      }
      // Leaving out a child drops the whole branch below, including any descendants who have died.
      if (left_out(*c)) continue;
      descend(*c, generation + 1);
    }
  }
}

void Walk::note_loop(uint32_t p) {
  // One note per person and walk, though the loop may be reached along several lines.
  if (notes == nullptr || std::find(looped.begin(), looped.end(), p) != looped.end()) return;
  looped.push_back(p);
  notes->push_back(xref_text(d, p) + " " + display(d, p) +
                   " would be their own descendant (the file links them in a loop); written once\n");
}

namespace {

int current_year() {
  time_t now = time(nullptr);
  struct tm tm;
  gmtime_r(&now, &tm);
  return tm.tm_year + 1900;
}

}  // namespace

Walk walk(const File::Data& d, const Options& options, uint32_t root, size_t keep, size_t budget,
          std::vector<std::string>* notes) {
  // A this_year of 0 means the clock's year. The Walk keeps references to d and options, so both
  // must outlive it. The initializers follow the order of the fields in the struct.
  Walk w{d, options, options.this_year ? options.this_year : current_year(), keep, budget, notes, {}, 0, false, {}, {}};
  w.descend(root, 0);
  return w;
}

// ---- the report's lines -------------------------------------------------

namespace {

std::string safe_line(std::string line) {
  // A line holding either of these is skipped by the reader.
  for (size_t at = line.find("HEARTH LINE"); at != std::string::npos; at = line.find("HEARTH LINE"))
    line[at + 6] = '_';
  // Each pass breaks the match it found, so the search ends: eight signs become "===~====" and
  // then "===~===~".
  for (size_t at = line.find("===="); at != std::string::npos; at = line.find("===="))
    line[at + 3] = '~';
  return line;
}

// What stands before the surname on a person's line: " " for the root,
// " sp-" for its spouses, " |  |  2-" or " |  |  sp-" in generation 2; the
// root's a generation line too when its surname does not begin with a
// letter (a root line must).
std::string line_start(const Entry& e, bool letter_first) {
  if (e.generation == 0 && e.spouse) return " sp-";
  // A root without a leading letter falls through to the general form and gets " |  0-".
  if (e.generation == 0 && letter_first) return " ";
  std::string start(1, ' ');
  for (int g = 1; g < e.generation; ++g) start += "|  ";
  start += '|';
  start += e.spouse ? "  sp" : "  " + std::to_string(e.generation);
  start += '-';
  return start;
}

}  // namespace

// Needs a walk that stored at least its root, because the header reads entries[0].
std::string write_report(const File::Data& d, const Walk& w) {
  auto person_fields = [&](uint32_t p, std::string& surname, std::string& given, std::string& events) {
    // With Living::no_dates a person who may be alive keeps the name and loses only the events;
    // with Living::private_ both go.
    bool alive = w.options.living != Living::include && w.may_be_alive(p);
    if (alive && w.options.living == Living::private_) {
      surname.clear();
      given = "Living";
      events.clear();
      return;
    }
    PrintedName name = printed_name(name_of(d, p));
    surname = name.surname;
    given = name.given;
    events.clear();
    if (alive) return;
    const PersonTexts i = texts_of(d, p);
    auto date = [&](std::string_view raw) { return to_report_text(clean(to_utf8(value_head(raw), d.charset)), false); };
    // A christening stands in for a missing birth, and a burial for a missing death.
    events = events_text(date(!i.birth.empty() ? i.birth : i.christening), date(!i.death.empty() ? i.death : i.burial));
  };

  std::string out;
  {
    const uint32_t p = w.entries[0].person;
    Name root = name_of(d, p);
    // The header stays one line of the reader's (at most 131 characters):
    // what a longer one would leave over could read as a person line.
    // A root shown as "Living" is named so there too.
    std::string title = "        HEARTH LINE  Descendants of " +
                        (w.hidden(p) ? std::string("Living")
                                     : cut(to_report_text(join({root.given, upper_utf8(root.surname)}), false), 80));
    // The text before the name takes 36 characters, so a name cut to 80 gives 116. The 8
    // subtracted are the leading spaces, which the underline repeats before its signs.
    out += title + "\n        " + std::string(title.size() - 8, '=') + "\n\n";
  }
  int number = 0;
  for (const Entry& e : w.entries) {
    std::string surname, given, events;
    person_fields(e.person, surname, given, events);
    // The cast keeps isalpha defined for bytes above 0x7F, and the second test refuses such bytes
    // even where the locale calls them letters.
    const bool letter_first = !surname.empty() && isalpha(static_cast<unsigned char>(surname[0])) &&
                              static_cast<unsigned char>(surname[0]) < 0x80;
    // A private root has no surname, so its line reads " |  0- , Living (#1)".
    std::string line = line_start(e, letter_first) + (surname.empty() ? " " : surname);
    line += ", " + given + (given.empty() ? "" : " ") + "(#" + std::to_string(++number) + ")";
    if (!events.empty()) line += " " + events;
    // Only person lines are altered; the header and underline must keep the very marks safe_line
    // breaks up.
    out += safe_line(std::move(line)) + "\n";
  }
  // The reader takes a report that is valid UTF-8 as UTF-8. Code page 437
  // text is that only by chance (a hyphen, 0xC4, before an accented letter
  // is a UTF-8 sequence): then the underline ends in a double line, 0xCD,
  // which no UTF-8 text holds before a line end.
  const bool high = std::any_of(out.begin(), out.end(), [](char c) { return static_cast<unsigned char>(c) >= 0x80; });
  if (high && is_valid_utf8(out)) {
    // The first line end closes the title, the second the underline.
    size_t underline_end = out.find('\n', out.find('\n') + 1);
    out.insert(underline_end, 1, '\xCD');
  }
  return out;
}

std::string people_text(size_t n) { return std::to_string(n) + (n == 1 ? " person" : " people"); }

// The advice when a chart would be too large.
std::string too_large(const File::Data& d, const Options& options, uint32_t root, const Walk& all) {
  std::string m = "The chart of " + xref_text(d, root) + " " + display(d, root) + " would hold " +
                  (all.exhausted ? "more than " : "") + people_text(all.total) +
                  "; a chart holds at most " + std::to_string(MAX_CHART_PEOPLE) + ".\n";
  // Going down from the largest count makes the first fit the deepest chart possible. A budget one
  // above the limit is enough to tell that a chart is too large without walking the rest.
  for (int g = options.generations - 1; g >= 1; --g) {
    Options fewer = options;
    fewer.generations = g;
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
      // A child linked to several of the root's families is offered once.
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


// ---- the split ----------------------------------------------------------

Result split_reports(const File::Data& d, uint32_t person, const Options& options,
                     std::vector<File::Part>& parts, std::string& index, std::string& notes) {
  // Each person heads at most one report, which also ends the recursion when the links form a
  // loop.
  std::vector<bool> done(d.people.size(), false);
  std::vector<std::string> loop_notes;
  Result failure;
  // One report for `root` with as many of `generations` as fit, then one for
  // each person at its lowest generation whose descendants it leaves out.
  auto part = [&](auto& self, uint32_t root, int generations) -> void {
    if (!failure.ok() || done[root]) return;
    done[root] = true;
    Options o = options;
    // Starts one too high because the loop lowers g before its first walk: 7 generations are tried
    // as 7, 6 and so on down to 1.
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
    // The total is known to fit by now, so this walk stores everyone. It is also the only one here
    // given loop_notes, as the counting walks would repeat them.
    Walk kept = walk(d, o, root, MAX_CHART_PEOPLE + 1, MAX_CHART_PEOPLE + 1, &loop_notes);
    std::string name = std::to_string(parts.size() + 1);
    if (name.size() < 2) name = "0" + name;
    name += '-';
    for (char c : xref_text(d, root))
      if (isalnum(static_cast<unsigned char>(c))) name += c;
    name += ".txt";
    // Stored before any recursion, so parts.size() + 1 numbers the next report and a report
    // precedes those that continue it.
    parts.push_back({name, write_report(d, kept)});
    // The index names people as the reports do: "Living" by --living private.
    auto shown = [&](uint32_t p) { return xref_text(d, p) + " " + (kept.hidden(p) ? "Living" : display(d, p)); };
    index += name + ": " + shown(root) + ", " + std::to_string(g) + (g == 1 ? " generation, " : " generations, ") +
             people_text(kept.total) + "\n";
    for (const Entry& e : kept.entries)
      index += "  " + std::string(static_cast<size_t>(e.generation) * 2, ' ') + (e.spouse ? "sp " : "") +
               shown(e.person) + "\n";
    if (g == generations) return;
    // With one generation the root is itself the lowest edge and already marked done, so the split
    // goes on from the children, with one generation fewer.
    if (g == 1) {
      for (const uint32_t* f = d.families_of.begin(root); f != d.families_of.end(root); ++f)
        for (const uint32_t* c = d.children.begin(*f); c != d.children.end(*f); ++c)
          if (*c != root && !kept.left_out(*c)) self(self, *c, generations - 1);
      return;
    }
    for (const Entry& e : kept.entries) {
      if (e.spouse || e.generation != g - 1) continue;
      bool has_children = false;
      for (const uint32_t* f = d.families_of.begin(e.person); f != d.families_of.end(e.person); ++f)
        if (d.children.size(*f) > 0) has_children = true;
      // The person heads the new report and counts as its first generation. If 4 of 7 generations
      // fit, those at generation 3 start reports of 7 - 3 = 4 generations, reaching the original
      // generation 6.
      if (has_children) self(self, e.person, generations - (g - 1));
    }
  };
  // Walks no further than the root; it is made only to ask left_out.
  Walk first = walk(d, options, person, 1, 1);
  if (first.left_out(person)) {
    return Result{EXIT_USAGE, xref_text(d, person) + " " +
                                  display(d, person) +
                                  " may be living, and --living exclude leaves them out\n"};
  }
  part(part, person, options.generations);
  if (!failure.ok()) {
    // A failure deep in the recursion discards the reports already made, so the caller gets the
    // full split or none.
    parts.clear();
    index.clear();
    return failure;
  }
  // Separate reports can meet the same loop, so a note whose text is already present is not added
  // again.
  for (const std::string& n : loop_notes)
    if (notes.find(n) == std::string::npos) notes += n;
  return Result{};
}

std::string spouse_notes(const File::Data& d, const Walk& w) {
  constexpr size_t BOX_SPOUSES = 2;
  std::string notes;
  std::vector<uint32_t> told;
  for (const Entry& e : w.entries) {
    // Someone reached along two lines has several entries but is told once.
    if (e.spouse || std::find(told.begin(), told.end(), e.person) != told.end()) continue;
    size_t spouses = 0;
    for (const uint32_t* f = d.families_of.begin(e.person); f != d.families_of.end(e.person); ++f)
      for (const uint32_t* q = d.partners.begin(*f); q != d.partners.end(*f); ++q)
        spouses += *q != e.person && !w.left_out(*q);
    if (spouses <= BOX_SPOUSES) continue;
    told.push_back(e.person);
    notes += xref_text(d, e.person) + " " + display(d, e.person) + " has " + std::to_string(spouses) +
             " spouses; a box shows the first two\n";
  }
  return notes;
}

}  // namespace kin::gedcom

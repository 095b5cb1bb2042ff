// The File of the library: a GEDCOM file opened, a person found by xref or
// name, the --find lines, and the report or the split of their descendants.
#include <cerrno>
#include <cstring>

#include "gedcom/dates.h"
#include "gedcom/fields.h"
#include "gedcom/names.h"
#include "gedcom/text.h"
#include "gedcom/tree.h"
#include "gedcom/walk.h"

namespace kin::gedcom {

namespace {

std::string years(const File::Data& d, uint32_t p) {
  const PersonTexts i = texts_of(d, p);
  int b = year_of(!i.birth.empty() ? i.birth : i.christening);
  int dd = year_of(!i.death.empty() ? i.death : i.burial);
  if (b == 0 && dd == 0) return "";
  return (b ? std::to_string(b) : "?") + "-" + (dd ? std::to_string(dd) : "?");
}

std::string find_line(const File::Data& d, const Options& options, uint32_t p) {
  constexpr size_t FIND_BUDGET = 1000;  // beyond that, "more than 1000"
  Walk w = walk(d, options, p, 0, FIND_BUDGET);
  std::string y = years(d, p);
  return xref_text(d, p) + "  " + display(d, p) + (y.empty() ? "" : "  " + y) + "  " +
         (w.exhausted ? "more than " : "") + people_text(w.total) + "\n";
}

// The people whose name fits, in file order; the names are decoded and
// compared on several threads.
template <class Fits>
std::vector<uint32_t> matching(const File::Data& d, Fits fits) {
  std::vector<uint8_t> hit(d.people.size(), 0);
  prepare_text_threads();
  in_parallel(d.people.size(), [&](size_t begin, size_t end) {
    for (size_t p = begin; p < end; ++p)
      if (!d.people[p].duplicate && fits(name_of(d, static_cast<uint32_t>(p)))) hit[p] = 1;
  });
  std::vector<uint32_t> out;
  for (size_t p = 0; p < hit.size(); ++p)
    if (hit[p]) out.push_back(static_cast<uint32_t>(p));
  return out;
}

}  // namespace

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

int File::people() const { return static_cast<int>(d_->people.size()); }
std::string File::xref(int person) const { return xref_text(*d_, static_cast<uint32_t>(person)); }
std::string File::display_name(int person) const { return display(*d_, static_cast<uint32_t>(person)); }

namespace {

Result prepare(File::Data& d, std::string_view raw) {
  size_t mark = 0;
  Bom bom = detect_bom(raw, &mark);
  raw.remove_prefix(mark);
  if (bom == Bom::utf16le || bom == Bom::utf16be) {
    d.owned = utf16_to_utf8(raw, bom == Bom::utf16be);
    d.bytes = d.owned;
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
  d_ = std::make_unique<Data>();
  d_->name = path;
  if (int e = d_->mapped.open(path); e != 0)
    return Result{EXIT_FILE, "cannot read " + path + ": " + std::strerror(e) + "\n"};
  return prepare(*d_, d_->mapped.bytes());
}

Result File::parse(std::string bytes, std::string_view name) {
  d_ = std::make_unique<Data>();
  d_->name = std::string(name);
  d_->owned = std::move(bytes);
  return prepare(*d_, d_->owned);
}

Result File::resolve(std::string_view query, int* person) const {
  const Data& d = *d_;
  std::string q(trim(query));
  std::string x = q.size() >= 2 && q.front() == '@' && q.back() == '@' ? q : "@" + q + "@";
  uint32_t v = d.xrefs.find(x);
  if (v != XrefTable::EMPTY_SLOT && (v & XrefTable::FAMILY_BIT) == 0) {
    *person = static_cast<int>(v);
    return Result{};
  }
  std::string want = fold_for_match(q);
  std::vector<uint32_t> hits;
  if (!want.empty()) {
    hits = matching(d, [&](const Name& n) {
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
  Options options;
  for (uint32_t p : hits) m += find_line(d, options, p);
  return Result{EXIT_USAGE, m};
}

std::vector<std::string> File::find(std::string_view text, const Options& options) const {
  const Data& d = *d_;
  std::string want = fold_for_match(text);
  std::vector<std::string> lines;
  for (uint32_t p : matching(d, [&](const Name& n) {
         return fold_for_match(join({n.given, n.surname})).find(want) != std::string::npos;
       }))
    lines.push_back(find_line(d, options, p));
  return lines;
}

Result File::report(int person, const Options& options, std::string& out, std::string& notes) const {
  const Data& d = *d_;
  uint32_t root = static_cast<uint32_t>(person);
  std::vector<std::string> loop_notes;
  Walk w = walk(d, options, root, MAX_CHART_PEOPLE + 1, 1000000, &loop_notes);
  if (w.left_out(root)) {
    return Result{EXIT_USAGE, xref_text(d, root) + " " + display(d, root) +
                                  " may be living, and --living exclude leaves them out\n"};
  }
  if (w.total > MAX_CHART_PEOPLE) return Result{EXIT_TOO_LARGE, too_large(d, options, root, w)};
  for (const std::string& n : loop_notes) notes += n;
  out += write_report(d, w);
  return Result{};
}

Result File::split(int person, const Options& options, std::vector<Part>& parts, std::string& index,
                   std::string& notes) const {
  return split_reports(*d_, static_cast<uint32_t>(person), options, parts, index, notes);
}

}  // namespace kin::gedcom

// The File of the library: a GEDCOM file opened, and the report or the
// split of a person's descendants (find.cpp finds the person).
#include <cerrno>
#include <cstring>

#include "gedcom/dates.h"
#include "gedcom/fields.h"
#include "gedcom/names.h"
#include "gedcom/text.h"
#include "gedcom/tree.h"
#include "gedcom/walk.h"

namespace kin::gedcom {

// The words match exactly, case included; an unknown one gives false and leaves *out as it was.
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

// Settles the encoding before d.parse() runs: a byte order mark is cut off, UTF-16 becomes UTF-8,
// and charset detection is switched off where a UTF-8 or UTF-16 mark has answered the question.
Result prepare(File::Data& d, std::string_view raw) {
  size_t mark = 0;
  Bom bom = detect_bom(raw, &mark);
  raw.remove_prefix(mark);
  if (bom == Bom::utf16le || bom == Bom::utf16be) {
    // From File::parse, raw is a view of d.owned itself, so raw must not be read after this
    // assignment.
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
  // A fresh Data drops what an earlier file left, so person numbers from before the call no longer
  // hold, even when opening fails.
  d_ = std::make_unique<Data>();
  d_->name = path;
  int e = d_->file.open(path);
  if (e == 0) e = d_->file.read();
  // The two FILE_ codes are tested before strerror, which expects system error numbers.
  if (e == FILE_TOO_LARGE) return Result{EXIT_FILE, "cannot read " + path + ": it is larger than 2 GiB\n"};
  if (e == FILE_CHANGED)
    return Result{EXIT_NOT_GEDCOM, "cannot read " + path + ": the file changed while it was read\n"};
  if (e != 0) return Result{EXIT_FILE, "cannot read " + path + ": " + std::strerror(e) + "\n"};
  return prepare(*d_, d_->file.bytes());
}

Result File::parse(std::string bytes, std::string_view name) {
  d_ = std::make_unique<Data>();
  d_->name = std::string(name);
  // The bytes move into Data first, so that the view given to prepare points at a string that
  // lives as long as d_.
  d_->owned = std::move(bytes);
  return prepare(*d_, d_->owned);
}

Result File::report(int person, const Options& options, std::string& out, std::string& notes) const {
  const Data& d = *d_;
  uint32_t root = static_cast<uint32_t>(person);
  // Kept aside until both checks below have passed, so that a refused report adds nothing to out
  // or notes.
  std::vector<std::string> loop_notes;
  Walk w = walk(d, options, root, MAX_CHART_PEOPLE + 1, 1000000, &loop_notes);
  if (w.left_out(root)) {
    return Result{EXIT_USAGE, xref_text(d, root) + " " + display(d, root) +
                                  " may be living, and --living exclude leaves them out\n"};
  }
  if (w.total > MAX_CHART_PEOPLE) return Result{EXIT_TOO_LARGE, too_large(d, options, root, w)};
  notes += d.notes;
  for (const std::string& n : loop_notes) notes += n;
  notes += spouse_notes(d, w);
  out += write_report(d, w);
  return Result{};
}

Result File::split(int person, const Options& options, std::vector<Part>& parts, std::string& index,
                   std::string& notes) const {
  // Holds the split's own notes until it succeeds; after a failure notes is unchanged, and on
  // success the file's notes come first.
  std::string own;
  Result r = split_reports(*d_, static_cast<uint32_t>(person), options, parts, index, own);
  if (r.ok()) notes += d_->notes + own;
  return r;
}

}  // namespace kin::gedcom

#include "chart/book.h"

#include <unicode/coll.h>
#include <unicode/locid.h>
#include <unicode/unistr.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <optional>
#include <tuple>

#include <unistd.h>

#include "chart/printed.h"
#include "compose/text_line.h"
#include "compose/tiles.h"
#include "gedcom/gedcom.h"
#include "layout/connectors.h"
#include "layout/family.h"
#include "layout/slot_table.h"
#include "platform/batch/batch.h"
#include "platform/exit.h"
#include "platform/memory_source.h"
#include "platform/output/output_file.h"
#include "preview/book.h"
#include "preview/chart.h"
#include "preview/page_size.h"
#include "print/ibm8/band_printer.h"
#include "print/lq24/band_printer.h"
#include "print/print_report.h"
#include "report/read_report.h"

namespace kin::chart {

// ---- what the boxes print --------------------------------------------------

namespace {

// A text of the table as the cells print it, in UTF-8: a letter of code
// page 437 as itself, the hyphen byte as "-", any other byte beyond ASCII
// blank.
std::string printed_text(std::string_view cp437) {
  std::string out;
  for (const char ch : cp437) {
    const int code = tile_of_text_byte(static_cast<unsigned char>(ch));
    if (code < 0x80) {
      out += static_cast<char>(code);
      continue;
    }
    const uint32_t u = letter(code).code_point;
    out += static_cast<char>(0xC0 | (u >> 6));
    out += static_cast<char>(0x80 | (u & 0x3F));
  }
  return out;
}

}  // namespace

std::string printed_name(const PersonTable& t, int16_t p) {
  TextLine line;
  make_name_line(t.person[p], line);
  const std::string_view s(line.c);
  const size_t a = s.find_first_not_of(' ');
  if (a == std::string_view::npos) return "";
  return printed_text(s.substr(a, s.find_last_not_of(' ') - a + 1));
}

namespace {

// The year of one part of an events text: its first run of three or four
// digits, the first year of a range ("bet 1857 and 1858", "1919~1920").
std::string year_in(std::string_view part) {
  for (size_t i = 0; i < part.size();) {
    size_t j = i;
    while (j < part.size() && part[j] >= '0' && part[j] <= '9') ++j;
    if (j - i == 3 || j - i == 4) return std::string(part.substr(i, j - i));
    i = j == i ? i + 1 : j;
  }
  return "";
}

}  // namespace

std::string years_of(const PersonTable& t, int16_t p) {
  const std::string_view e(t.person[p].events);
  const size_t d = e.find("d. ");
  const std::string_view birth = e.substr(0, std::min(e.find(';'), d));
  const std::string born = e.substr(0, 3) == "b. " ? year_in(birth) : "";
  const std::string died = d == std::string_view::npos ? "" : year_in(e.substr(d));
  if (born.empty() && died.empty()) return "";
  return born + "-" + died;
}

std::string sheet_of_unit(bool ibm, int unit) {
  const preview::PrinterGeometry& g = preview::geometry(ibm ? preview::PrinterFamily::kIbm8 : preview::PrinterFamily::kLq24);
  const int64_t sheet_rows = int64_t{preview::SHEET_INCHES} * g.rows_per_inch;
  return "sheet " + std::to_string(int64_t{unit} * g.unit_rows / sheet_rows + 1);
}

namespace {

// Each record's unit: a descendant's own, a spouse's that of the box they
// are shown in; -1 for one shown in none.
struct Place {
  int16_t unit = -1;
  int16_t generation = 0;
};

std::vector<Place> units_of_records(const Run& core) {
  const PersonTable& t = core.people;
  std::vector<Place> place(static_cast<size_t>(t.last_person + 1));
  for (int16_t g = 0; g < GENERATIONS; ++g) {
    for (int16_t u = 0; u <= core.slots.last_unit; ++u) {
      const int16_t p = core.slots.slot[g][u].person;
      if (p < 0) continue;
      place[static_cast<size_t>(p)] = Place{u, g};
      for (const int16_t s : {first_spouse(t, p), second_spouse(t, p)}) {
        if (s >= 0) place[static_cast<size_t>(s)] = Place{u, g};
      }
    }
  }
  return place;
}

}  // namespace

// ---- where boxes stand -------------------------------------------------------

Places::Places(const Options& o, const preview::OutputOptions& pic)
    : ibm_(o.ibm),
      tiles_(pic.layout == preview::PdfLayout::kTiles),
      paper_inches_(o.picture.paper_inches),
      pic_(pic) {}

std::string Places::of(int units, int u, int g) const {
  if (!tiles_) return sheet_of_unit(ibm_, u);
  const preview::PrinterFamily family = ibm_ ? preview::PrinterFamily::kIbm8 : preview::PrinterFamily::kLq24;
  return "tile " + preview::tile_of_box(family, paper_inches_, units, pic_, u + 1, g);
}

// ---- the name index --------------------------------------------------------

struct NameIndex::Data {
  struct Item {
    std::string surname_key, given_key;
    preview::IndexEntry entry;
    int chart;
    int unit;
  };
  std::unique_ptr<icu::Collator> collator;
  std::vector<Item> items;

  // The bytes that sort a text as the index does: letters alone, accents
  // and case ignored.
  std::string key(const char* cp437) const {
    if (!collator) return cp437;
    const icu::UnicodeString s = icu::UnicodeString::fromUTF8(printed_text(cp437));
    uint8_t buf[256];
    const int32_t n = collator->getSortKey(s, buf, sizeof buf);
    return std::string(reinterpret_cast<const char*>(buf), static_cast<size_t>(std::min<int32_t>(n, sizeof buf)));
  }
};

NameIndex::NameIndex() : d_(std::make_unique<Data>()) {
  UErrorCode status = U_ZERO_ERROR;
  d_->collator.reset(icu::Collator::createInstance(icu::Locale::getRoot(), status));
  if (U_FAILURE(status)) {
    d_->collator.reset();
  } else {
    d_->collator->setStrength(icu::Collator::PRIMARY);
  }
}

NameIndex::~NameIndex() = default;

size_t NameIndex::size() const { return d_->items.size(); }

void NameIndex::add(const Run& core, int chart, const Places& places) {
  const PersonTable& t = core.people;
  const std::vector<Place> place = units_of_records(core);
  const int units = core.slots.last_unit + 1;
  for (int16_t p = 0; p <= t.last_person; ++p) {
    const int u = place[static_cast<size_t>(p)].unit;
    if (u < 0) continue;
    const std::string where = "chart " + std::to_string(chart) + ", " + places.of(units, u, place[static_cast<size_t>(p)].generation);
    Data::Item item{d_->key(t.person[p].surname), d_->key(t.person[p].given_names),
                    {printed_name(t, p), years_of(t, p), where}, chart, u};
    d_->items.push_back(std::move(item));
  }
}

std::vector<preview::IndexEntry> NameIndex::sorted() const {
  std::vector<const Data::Item*> order;
  for (const Data::Item& i : d_->items) order.push_back(&i);
  std::stable_sort(order.begin(), order.end(), [](const Data::Item* a, const Data::Item* b) {
    return std::tie(a->surname_key, a->given_key, a->chart, a->unit) <
           std::tie(b->surname_key, b->given_key, b->chart, b->unit);
  });
  std::vector<preview::IndexEntry> out;
  out.reserve(order.size());
  for (const Data::Item* i : order) out.push_back(i->entry);
  return out;
}

// ---- a single chart's index -------------------------------------------------

bool write_indexed_pdf(const Run& core, const preview::Printout& printout, const Options& o,
                       const preview::OutputOptions& pic, std::FILE* out, preview::OutputError* error,
                       int* index_pages) {
  NameIndex index;
  index.add(core, 1, Places(o, pic));
  std::vector<preview::ChartBox> boxes;
  if (pic.text_layer && !preview::read_boxes(printout, &boxes, error)) return false;
  preview::PdfBook pdf(pic, out);
  if (!pdf.chart(printout, boxes, {}, error)) return false;
  const int chart_pages = pdf.pages();
  if (!pdf.index(index.sorted(), error) || !pdf.finish(error)) return false;
  *index_pages = pdf.pages() - chart_pages;
  return true;
}

shell::Result refuse_idle_options(const Options& o, shell::OutputFormat format) {
  if (o.index && format != shell::OutputFormat::kPdf) {
    return usage_error(std::string("--index does nothing for ") + shell::format_name(format) +
                       ": it adds the name index to a PDF");
  }
  const std::string idle = preview::idle_picture_option(o.picture, format);
  if (!idle.empty()) return usage_error(idle);
  return shell::Result::go_on();
}

std::string closing_line(const Options& o, const Run& core, const preview::Printout& printout,
                         shell::OutputFormat format, int index_pages) {
  const int people = core.people.last_person + 1;
  const int units = core.slots.last_unit + 1;
  std::string line = std::to_string(people) + (people == 1 ? " person, " : " people, ") + std::to_string(units) +
                     (units == 1 ? " unit, " : " units, ");
  const preview::StreamStats& s = printout.stats();
  char inches[64];
  std::snprintf(inches, sizeof inches, "%.2f inches of ",
                static_cast<double>(s.position) / preview::geometry(s.family).rows_per_inch);
  if (format == shell::OutputFormat::kPdf) {
    preview::OutputOptions pic = o.picture.output;
    pic.format = format;
    if (!o.picture.page_given) pic.page = preview::system_page_size();
    const int64_t sheets = preview::pdf_pages(printout, pic);
    const std::string index = index_pages == 0   ? ""
                              : index_pages == 1 ? " and an index page"
                                                 : " and " + std::to_string(index_pages) + " index pages";
    if (pic.layout == preview::PdfLayout::kPoster) return line + "1 poster page" + index;
    const std::string n = std::to_string(sheets) + (sheets == 1 ? " sheet" : " sheets");
    if (pic.layout == preview::PdfLayout::kActualSize) return line + n + " at full size" + index;
    return line + n + " of " + preview::page_name(pic.page) + index;
  }
  if (format == shell::OutputFormat::kPrn) {
    return line + inches + "fanfold paper for " + (o.ibm ? "an 8-pin" : "a 24-pin") + " printer";
  }
  return line + inches + "paper";
}

bool named_gedcom(const std::string& name) {
  const size_t n = name.size();
  if (n < 5 || name[n - 4] != '.') return false;
  std::string ext = name.substr(n - 3);
  for (char& ch : ext) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
  return ext == "ged";
}

shell::Result not_a_report(const std::string& name, uint64_t size) {
  if (size == 0) {
    return shell::fail(PROGRAM, gedcom::EXIT_NOT_GEDCOM, name + " is empty: neither a GEDCOM file nor a descendant report");
  }
  if (named_gedcom(name)) {
    return shell::fail(PROGRAM, gedcom::EXIT_NOT_GEDCOM,
                       name + " is not a GEDCOM file: it does not begin with a record of level 0 (a GEDCOM file begins \"0 HEAD\")");
  }
  return usage_error(name + " is a descendant report: a PERSON is only for a GEDCOM file");
}

shell::Result not_text(const std::string& name, uint64_t nul_offset) {
  return shell::fail(PROGRAM, gedcom::EXIT_NOT_GEDCOM,
                     name + " holds a NUL byte at offset " + std::to_string(nul_offset) +
                         ": neither a GEDCOM file nor a descendant report (both are text)");
}

std::string nul_reason(uint64_t nul_offset) {
  return "it holds a NUL byte at offset " + std::to_string(nul_offset) + " (a report is text)";
}

std::string input_missing(const Options& o) {
  std::string m = "I can't find " + o.files[0];
  if (o.files.size() >= 2 && named_gedcom(o.files[1]) && access(o.files[1].c_str(), R_OK) == 0)
    m += " (" + o.files[1] + " is a GEDCOM file: name it first, then the PERSON)";
  return m;
}

shell::Result person_forgotten(const Options& o) {
  const std::string& second = o.files[1];
  if (shell::format_of_path(second) == shell::OutputFormat::kNone) return shell::Result::go_on();
  return usage_error(o.files[0] + " is a GEDCOM file: name the PERSON to chart before OUTPUT '" + second +
                     "' (kinprint-chart --find NAME " + o.files[0] + " lists its people)");
}

// ---- a family larger than a chart -----------------------------------------

namespace {

constexpr const char* BOOK_ADVICE = "--book makes a book of charts that holds them all.\n";

}  // namespace

shell::Result refuse_deeper_family(const gedcom::File& file, int person, const Options& o) {
  if (o.generations_given) return shell::Result::go_on();
  const gedcom::File::Size size = file.family_size(person, o.gedcom, 0);
  if (size.generations <= gedcom::MAX_GENERATIONS) return shell::Result::go_on();
  return shell::fail(PROGRAM, gedcom::EXIT_TOO_LARGE,
                     "The family of " + file.xref(person) + " " + file.display_name(person) + " holds " +
                         std::to_string(size.people) + " people of " + std::to_string(size.generations) +
                         " generations; a chart holds at most " + std::to_string(gedcom::MAX_CHART_PEOPLE) +
                         " people of " + std::to_string(gedcom::MAX_GENERATIONS) + ".\n" + BOOK_ADVICE +
                         "--generations N (1 to 7) charts its first N generations.\n");
}

gedcom::Result with_book_advice(gedcom::Result r) {
  if (r.exit_code != gedcom::EXIT_TOO_LARGE) return r;
  const std::string split = "--split DIR writes several reports that each fit.\n";
  const size_t at = r.message.find(split);
  if (at != std::string::npos) r.message.erase(at, split.size());
  r.message += BOOK_ADVICE;
  return r;
}

}  // namespace kin::chart

// kinprint-chart --book and --split: the family cut into charts, each laid
// out once to know where every box stands, then printed one at a time.
#include <malloc.h>

#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <new>
#include <optional>
#include <string>
#include <vector>

#include "chart/book.h"
#include "chart/chart.h"
#include "chart/printed.h"
#include "compose/text_line.h"
#include "gedcom/gedcom.h"
#include "layout/slot_table.h"
#include "platform/batch/batch.h"
#include "platform/exit.h"
#include "platform/memory_source.h"
#include "platform/output/output_file.h"
#include "platform/output/output_folder.h"
#include "platform/threads/threads.h"
#include "preview/book.h"
#include "preview/chart.h"
#include "preview/page_size.h"
#include "print/ibm8/band_printer.h"
#include "print/lq24/band_printer.h"
#include "print/print_report.h"
#include "report/read_report.h"

namespace kin::chart {

namespace {

using shell::OutputFormat;
using shell::Result;

// The printing core's tables and what the charts are printed to, in static
// storage as the printing programs' run.
// One chart printed: the core's tables and the printout, and what its pages
// need. A book's PDF prints the next chart into the other while it writes
// the pages of one.
struct Press {
  Run core;
  Printed printed;
  std::optional<batch::SinkPrinter> printer;
  std::vector<preview::ChartBox> boxes;
  std::vector<preview::PageNote> notes;
  preview::OutputError error;
  bool read = true;  // the boxes were read back
};

struct BookRun {
  Press press[2];
  Run& core = press[0].core;
  Printed& printed = press[0].printed;
  batch::InputFile in;
  batch::MessageConsole console;
  batch::BatchProcess process;
  output::OutputFile out;
  std::string input_name;

  // Every press prints to its own printout, through the run's console.
  void set_printers(const char* name) {
    for (Press& p : press) {
      p.printer.emplace(p.printed, name);
      p.core.platform = Platform{&console, nullptr, &*p.printer, &process};
    }
  }
};

BookRun g_book;

Result fail(int code, const std::string& text) { return shell::fail(PROGRAM, code, text); }

// "1 person", "2 people": a count and its noun, singular for one.
std::string count_of(long n, const char* one, const char* many) {
  return std::to_string(n) + " " + (n == 1 ? one : many);
}
std::string people_of(long n) { return count_of(n, "person", "people"); }
std::string charts_of(size_t n) { return count_of(static_cast<long>(n), "chart", "charts"); }

void end_of_run(int code, void* context) {
  BookRun& b = *static_cast<BookRun*>(context);
  if (code == 0) return;
  (void)fail(code, b.out.write_failed() ? b.out.error() : b.console.messages());
  b.out.discard();
}

// What each chart holds once laid out: every record's unit, the units,
// the names of its branches' first people.
struct Laid {
  std::vector<int16_t> unit;
  std::vector<int8_t> generation;
  int units = 0;
  std::vector<int16_t> roots;  // the records of generation 0 that are no spouse, in order
  std::vector<std::string> root_names;
};

// The report into the core's tables, laid out as it will print, every
// branch side by side.
void lay_out(Run& core, const std::string& report) {
  SpanSource in(reinterpret_cast<const uint8_t*>(report.data()), report.size());
  if (read_report(in, core.people) != 0) end_program(EXIT_RENDER);  // a string is never unreadable
  cut_event_texts(core.people);
  clear_slot_table(core.slots);
  assign_slots(core.people, core.slots, Roots::kEvery);
}

Laid laid_of(const Run& core) {
  Laid l;
  const PersonTable& t = core.people;
  l.unit.assign(static_cast<size_t>(t.last_person + 1), -1);
  l.generation.assign(static_cast<size_t>(t.last_person + 1), 0);
  for (int16_t g = 0; g < GENERATIONS; ++g) {
    for (int16_t u = 0; u <= core.slots.last_unit; ++u) {
      const int16_t p = core.slots.slot[g][u].person;
      if (p < 0) continue;
      l.unit[static_cast<size_t>(p)] = u;
      l.generation[static_cast<size_t>(p)] = static_cast<int8_t>(g);
    }
  }
  for (int16_t p = 0; p <= t.last_person; ++p) {
    if (t.person[p].generation == 0 && !is_spouse_record(t.person[p])) {
      l.roots.push_back(p);
      l.root_names.push_back(printed_name(t, p));
    }
  }
  l.units = core.slots.last_unit + 1;
  return l;
}

int sheets_of(bool ibm, int units) {
  if (units <= 0) return 1;
  return std::stoi(sheet_of_unit(ibm, units - 1).substr(6));
}

// Where record r of chart c (from 0) stands: "chart 2, sheet 3".
std::string where(const Places& places, const std::vector<Laid>& laid, int c, int r) {
  const Laid& l = laid[static_cast<size_t>(c)];
  return "chart " + std::to_string(c + 1) + ", " +
         places.of(l.units, l.unit[static_cast<size_t>(r)], l.generation[static_cast<size_t>(r)]);
}

// The overview's lines: each chart's branches and where it hangs.
preview::BookContents contents_of(const gedcom::File::Book& book, const std::vector<Laid>& laid, const Places& places,
                                  bool ibm) {
  preview::BookContents c;
  c.title = "Descendants of " + (laid[0].root_names.empty() ? std::string() : laid[0].root_names[0]);
  c.summary = people_of(book.people) + " (" + count_of(book.descendants, "descendant", "descendants") + " and " +
              count_of(book.people - book.descendants, "spouse", "spouses") + ") in " + charts_of(book.charts.size());
  for (size_t i = 0; i < book.charts.size(); ++i) {
    const gedcom::File::Chart& chart = book.charts[i];
    preview::BookChart b;
    for (const std::string& n : laid[i].root_names) b.branches += (b.branches.empty() ? "" : ", ") + n;
    for (const gedcom::File::Branch& br : chart.branches) {
      if (br.from_chart < 0) continue;
      b.from_chart = br.from_chart + 1;
      b.hangs = where(places, laid, br.from_chart, br.from_record);
      break;
    }
    b.people = static_cast<int>(chart.records.size());
    b.boxes = chart.boxes;
    b.pages = sheets_of(ibm, laid[i].units);
    c.charts.push_back(std::move(b));
  }
  return c;
}

// The notes in the margins of chart c (its tables in the core): where its
// boxes' branches go on, and where each of its branches hangs.
std::vector<preview::PageNote> notes_of(const gedcom::File::Book& book, const std::vector<Laid>& laid, size_t c,
                                        const Run& core, const Places& places) {
  std::vector<preview::PageNote> notes;
  std::map<int, std::string> goes_on;  // record -> the charts it goes on in
  for (size_t k = 0; k < book.charts.size(); ++k) {
    for (const gedcom::File::Branch& b : book.charts[k].branches) {
      if (b.from_chart != static_cast<int>(c)) continue;
      std::string& s = goes_on[b.from_record];
      const std::string n = std::to_string(k + 1);
      if (s.find(" " + n + ",") == std::string::npos) s += " " + n + ",";
    }
  }
  for (const auto& [record, charts] : goes_on) {
    const std::string list = charts.substr(1, charts.size() - 2);
    const bool several = list.find(',') != std::string::npos;
    notes.push_back({laid[c].unit[static_cast<size_t>(record)] + 1,
                     printed_name(core.people, static_cast<int16_t>(record)) + " continues in chart" +
                         (several ? "s " : " ") + list});
  }
  const auto& branches = book.charts[c].branches;
  for (size_t i = 0; i < branches.size() && i < laid[c].roots.size(); ++i) {
    if (branches[i].from_chart < 0) continue;
    const int16_t root = laid[c].roots[i];
    notes.push_back({laid[c].unit[static_cast<size_t>(root)] + 1,
                     laid[c].root_names[i] + ": continued from " +
                         where(places, laid, branches[i].from_chart, branches[i].from_record)});
  }
  return notes;
}

// Chart c's report printed by the core into the run's printout (and into
// `file`, a printer file, when given).
Result print_one(const Options& o, const std::string& report, std::FILE* file, Press& p = g_book.press[0]) {
  BookRun& b = g_book;
  const preview::PrinterFamily family = o.ibm ? preview::PrinterFamily::kIbm8 : preview::PrinterFamily::kLq24;
  p.printed.start(family, file, o.picture.paper_inches, file != nullptr);
  p.core.roots = Roots::kEvery;
  SpanSource source(reinterpret_cast<const uint8_t*>(report.data()), report.size());
  print_report(p.core, source, b.input_name.c_str(), o.ibm ? ibm8::BUILD : lq24::BUILD);
  if (p.core.printer.finish() != 0) b.process.exit(EXIT_FILE);
  if (!p.printed.finish()) {
    // The printing core sent what the reader refuses: a fault of this
    // program, never of the input.
    const preview::StreamError& e = p.printed.printout().error();
    return fail(EXIT_RENDER, "the printer stream is invalid at offset " + std::to_string(e.offset) + ": " + e.message);
  }
  return Result::go_on();
}

// INPUT opened and told a GEDCOM file by what it holds, before the other
// operands are counted: a report given to a book is told as that.
Result open_book_input(const Options& o) {
  BookRun& b = g_book;
  const std::string& input = o.files[0];
  b.input_name = input == "-" ? "standard input" : input;
  switch (b.in.open(input.c_str())) {
    case OpenResult::kOpened: break;
    case OpenResult::kNotFound: return fail(EXIT_FILE, input_missing(o));
    case OpenResult::kCannotOpen: return fail(EXIT_FILE, "I can't open " + input);
  }
  InputKind kind = InputKind::kReport;
  uint64_t nul = 0;
  if (const int err = read_input_kind(b.in, &kind, &nul); err != 0) {
    return fail(EXIT_FILE, "cannot read " + b.input_name + ": " + std::strerror(err));
  }
  if (kind == InputKind::kNotText) return not_text(b.input_name, nul);
  if (kind != InputKind::kGedcom) {
    return usage_error(b.input_name + " is not a GEDCOM file: a book is made of a GEDCOM file's family");
  }
  return Result::go_on();
}

// The GEDCOM file read and PERSON found.
Result open_family(const Options& o, gedcom::File& file, int* person) {
  BookRun& b = g_book;
  const std::string& input = o.files[0];
  gedcom::Result r;
  if (input != "-" && b.in.regular()) {
    r = file.open(input);
  } else {
    r = read_gedcom_stream(b.in, b.input_name, file);
  }
  if (r.ok()) r = file.resolve(o.files[1], person);
  return r.ok() ? Result::go_on() : fail(r.exit_code, r.message);
}

// The operands and options a book takes.
Result check_book_usage(const Options& o) {
  const bool text = o.format == OutputFormat::kText;
  const bool split = !o.split.empty();
  const size_t want = text || split ? 2 : 3;
  if (o.files.size() < 2) return usage_error("a book needs FILE.ged and the PERSON whose descendants it holds");
  if (o.files.size() != want) {
    if (want == 2) return usage_error(std::string(split ? "--split DIR" : "--text") + " takes no OUTPUT, not '" + o.files[2] + "'");
    return usage_error("no OUTPUT given: name the book's PDF (BOOK.pdf), or --text");
  }
  if (want == 3) {
    const OutputFormat f = o.format != OutputFormat::kNone ? o.format : shell::format_of_path(o.files[2]);
    if (f != OutputFormat::kPdf) return usage_error("a book is a PDF: name OUTPUT BOOK.pdf, or use --text or --split DIR");
  }
  if (o.picture.output.layout == preview::PdfLayout::kActualSize) {
    return usage_error("--actual-size does not go with --book: its pages have no room for the notes");
  }
  if (split && (text || o.format != OutputFormat::kNone)) {
    return usage_error(std::string("--split DIR writes printer files: ") + (text ? "--text" : "--format") +
                       " does not go with it");
  }
  return refuse_idle_options(o, split ? OutputFormat::kPrn : text ? OutputFormat::kText : OutputFormat::kPdf);
}


// The book's PDF: the picture options, on the system's paper unless --paper
// names one.
preview::OutputOptions book_picture(const Options& o) {
  preview::OutputOptions pic = o.picture.output;
  pic.format = preview::OutputFormat::kPdf;
  if (!o.picture.page_given) {
    std::string note;
    pic.page = preview::system_page_size(&note);
    if (!note.empty()) shell::tell(PROGRAM, note);
  }
  return pic;
}

// A failed write is told as such, whatever the library made of it.
Result book_failed(const preview::OutputError& e) {
  BookRun& b = g_book;
  const bool failed_write = b.out.write_failed();
  const std::string why = failed_write ? b.out.error() : e.message;
  b.out.discard();
  return fail(failed_write ? EXIT_FILE : EXIT_RENDER, why);
}

// The printing core prints to the run's printout; OUTPUT opened for it.
Result open_output(const Options& o, const std::string& output) {
  BookRun& b = g_book;
  if (output::same_file(o.files[0], output)) return usage_error("OUTPUT " + output + " is INPUT itself");
  output::guard_output_signals();
  if (!b.out.open(output)) return fail(EXIT_FILE, b.out.error());
  b.set_printers(output.c_str());
  return Result::go_on();
}

// The pages of a book in its closing line: "149 sheets of A4"; a poster
// is a page of its own size, so posters are told apart from the overview's
// and the index's pages, which are of the paper: "7 poster pages and 13
// sheets of A4".
std::string book_pages(const preview::OutputOptions& pic, int pages, int chart_pages) {
  const std::string paper = " of " + preview::page_name(pic.page);
  if (pic.layout != preview::PdfLayout::kPoster) return count_of(pages, "sheet", "sheets") + paper;
  return count_of(chart_pages, "poster page", "poster pages") + " and " +
         count_of(pages - chart_pages, "sheet", "sheets") + paper;
}

Result write_pdf_book(const Options& o, const gedcom::File::Book& book, const std::vector<Laid>& laid,
                      const NameIndex& index, const Places& places) {
  BookRun& b = g_book;
  if (Result r = open_output(o, o.files[2]); r.ended()) return r;
  const preview::OutputOptions pic = book_picture(o);
  preview::OutputError e;
  int units = 0;
  preview::PdfBook pdf(pic, b.out.stream());
  bool ok = pdf.overview(contents_of(book, laid, places, o.ibm), &e);
  const int overview_pages = pdf.pages();
  // Chart c + 1 is printed and read back on a thread of its own while
  // the pages of chart c are written.
  auto prepare = [&](size_t c, Press& p) {
    Result r = print_one(o, book.charts[c].report, nullptr, p);
    if (r.ended()) return r;
    p.boxes.clear();
    p.read = !pic.text_layer || preview::read_boxes(p.printed.printout(), &p.boxes, &p.error);
    p.notes = notes_of(book, laid, c, p.core, places);
    return r;
  };
  Result next = book.charts.empty() ? Result::go_on() : prepare(0, b.press[0]);
  for (size_t c = 0; c < book.charts.size() && ok; ++c) {
    if (next.ended()) {
      b.out.discard();
      return next;
    }
    Press& p = b.press[c % 2];
    std::optional<threads::ThreadGroup> ahead;
    if (c + 1 < book.charts.size()) {
      auto make_next = [&, c](unsigned) { next = prepare(c + 1, b.press[(c + 1) % 2]); };
      ahead.emplace(1, make_next);
      if (ahead->started() == 0) make_next(0);  // no thread to be had: the next chart is made here
    }
    ok = p.read ? pdf.chart(p.printed.printout(), p.boxes, p.notes, &e) : (e = p.error, false);
    if (ahead) ahead->join();
    p.printed.release();
    units += laid[c].units;
  }
  const int chart_pages = pdf.pages() - overview_pages;
  ok = ok && pdf.index(index.sorted(), &e) && pdf.finish(&e);
  if (!ok) return book_failed(e);
  if (!b.out.commit()) return fail(EXIT_FILE, b.out.error());
  std::fprintf(stderr, "%s: %s, %s, %s, %s, wrote %s\n", PROGRAM.name, people_of(book.people).c_str(),
               charts_of(book.charts.size()).c_str(), count_of(units, "unit", "units").c_str(),
               book_pages(pic, pdf.pages(), chart_pages).c_str(), b.out.name().c_str());
  return Result::done();
}

// Every box of every chart as text, a line each, its chart first.
Result write_text_book(const Options& o, const gedcom::File::Book& book) {
  BookRun& b = g_book;
  b.set_printers("standard output");
  preview::OutputOptions pic = o.picture.output;
  pic.format = preview::OutputFormat::kText;
  for (size_t c = 0; c < book.charts.size(); ++c) {
    if (Result r = print_one(o, book.charts[c].report, nullptr); r.ended()) return r;
    char* text = nullptr;
    size_t size = 0;
    std::FILE* mem = open_memstream(&text, &size);
    if (mem == nullptr) throw std::bad_alloc();
    preview::OutputError e;
    const bool ok = preview::write_chart(b.printed.printout(), pic, mem, &e);
    std::fclose(mem);
    const std::unique_ptr<char, decltype(&std::free)> held(text, &std::free);
    b.printed.release();
    if (!ok) return fail(EXIT_RENDER, e.message);
    for (const char* line = text; *line != '\0';) {
      const char* end = std::strchr(line, '\n');
      const size_t n = end == nullptr ? std::strlen(line) : static_cast<size_t>(end - line);
      std::printf("%zu\t%.*s\n", c + 1, static_cast<int>(n), line);
      line += n + (end == nullptr ? 0 : 1);
    }
  }
  if (Result w = shell::flush_standard_output(PROGRAM); w.ended()) return w;
  std::fprintf(stderr, "%s: %s, %s, wrote standard output\n", PROGRAM.name, people_of(book.people).c_str(),
               charts_of(book.charts.size()).c_str());
  return Result::done();
}

// The overview and the name index as text, for a folder of printer files.
std::string index_text(const preview::BookContents& c, const std::vector<std::string>& files,
                       const std::vector<preview::IndexEntry>& index) {
  std::string t = c.title + "\n" + c.summary + "\n\nThe charts in the order to print, and where each hangs:\n";
  std::vector<int> depth(c.charts.size(), 0);
  for (size_t i = 0; i < c.charts.size(); ++i) {
    const preview::BookChart& ch = c.charts[i];
    if (ch.from_chart >= 1 && static_cast<size_t>(ch.from_chart) <= i) depth[i] = depth[static_cast<size_t>(ch.from_chart - 1)] + 1;
    t += files[i] + ": " + std::string(static_cast<size_t>(depth[i]) * 2, ' ') + "chart " + std::to_string(i + 1) +
         ", " + ch.branches + (ch.hangs.empty() ? "" : ", from " + ch.hangs) + ", " + count_of(ch.boxes, "box", "boxes") +
         " on " + count_of(ch.pages, "sheet", "sheets") + "\n";
  }
  t += "\nIndex of names (name, years, where):\n";
  for (const preview::IndexEntry& e : index) t += e.name + "\t" + e.years + "\t" + e.where + "\n";
  return t;
}

// The charts' printer files in DIR, in the order to print, and index.txt;
// the folder is written whole or left as it was.
Result write_split_book(const Options& o, const gedcom::File& file, const gedcom::File::Book& book,
                        const std::vector<Laid>& laid, const NameIndex& index, const Places& places) {
  BookRun& b = g_book;
  output::guard_output_signals();
  output::OutputFolder folder;
  if (!folder.open(o.split, o.files[0])) return fail(EXIT_FILE, folder.error());
  b.set_printers(o.split.c_str());
  std::vector<std::string> files;
  int units = 0;
  for (size_t c = 0; c < book.charts.size(); ++c) {
    char number[24];
    std::snprintf(number, sizeof number, "%02zu-", c + 1);
    std::string name = number;
    for (const char ch : file.xref(book.charts[c].branches[0].person)) {
      if (std::isalnum(static_cast<unsigned char>(ch))) name += ch;
    }
    name += ".prn";
    std::FILE* f = folder.begin(name);
    if (f == nullptr) return fail(EXIT_FILE, folder.error());
    if (Result r = print_one(o, book.charts[c].report, f); r.ended()) return r;
    b.printed.release();
    if (!folder.end()) return fail(EXIT_FILE, folder.error());
    files.push_back(name);
    units += laid[c].units;
  }
  if (!folder.add("index.txt", index_text(contents_of(book, laid, places, o.ibm), files, index.sorted())) ||
      !folder.commit()) {
    return fail(EXIT_FILE, folder.error());
  }
  std::fprintf(stderr, "%s: %s, %s, %s, wrote %s\n", PROGRAM.name, people_of(book.people).c_str(),
               charts_of(book.charts.size()).c_str(), count_of(units, "unit", "units").c_str(), o.split.c_str());
  return Result::done();
}

Result write_book(const Options& o, const gedcom::File& file, const gedcom::File::Book& book,
                  const std::vector<Laid>& laid, const NameIndex& index, const Places& places) {
  if (o.format == OutputFormat::kText) return write_text_book(o, book);
  if (!o.split.empty()) return write_split_book(o, file, book, laid, index, places);
  return write_pdf_book(o, book, laid, index, places);
}

}  // namespace

Result run_book(const Options& o) {
  if (!o.files.empty()) {
    if (Result r = open_book_input(o); r.ended()) return r;
  }
  if (Result r = check_book_usage(o); r.ended()) return r;
  // Every page's images are made and let go in turn: kept by the heap
  // rather than mapped and unmapped again each time (a tenth of the time).
  mallopt(M_MMAP_THRESHOLD, 32 << 20);
  mallopt(M_TRIM_THRESHOLD, 64 << 20);
  BookRun& b = g_book;
  b.process.set_way_out(end_of_run, &b);
  set_way_out(WayOut{&b.console, &b.process});
  gedcom::File file;
  int person = 0;
  if (Result r = open_family(o, file, &person); r.ended()) return r;
  gedcom::File::Book book;
  std::string notes;
  const int generations = o.generations_given ? o.gedcom.generations : 0;
  if (gedcom::Result r = file.book(person, o.gedcom, generations, book, notes); !r.ok()) {
    return fail(r.exit_code, r.message);
  }
  // Every chart laid out once: where each box stands, for the notes, the
  // overview and the index, before a page is written.
  std::vector<Laid> laid;
  NameIndex index;
  // The places of a printer file's boxes are its sheets'.
  const bool pdf = o.split.empty() && o.format != OutputFormat::kText;
  preview::OutputOptions pic = pdf ? book_picture(o) : o.picture.output;
  if (!pdf) pic.layout = preview::PdfLayout::kFit;
  const Places places(o, pic);
  for (size_t c = 0; c < book.charts.size(); ++c) {
    lay_out(b.core, book.charts[c].report);
    laid.push_back(laid_of(b.core));
    index.add(b.core, static_cast<int>(c + 1), places);
  }
  return write_book(o, file, book, laid, index, places);
}

}  // namespace kin::chart

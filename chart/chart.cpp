#include "chart/chart.h"

#include <cstdio>
#include <cstring>
#include <memory>
#include <optional>
#include <string>

#include "chart/book.h"
#include "chart/options.h"
#include "chart/printed.h"
#include "gedcom/gedcom.h"
#include "platform/batch/batch.h"
#include "platform/exit.h"
#include "platform/memory_source.h"
#include "platform/output/output_file.h"
#include "preview/chart.h"
#include "preview/page_size.h"
#include "preview/stream_stats.h"
#include "print/ibm8/band_printer.h"
#include "print/lq24/band_printer.h"
#include "print/print_report.h"
#include "print/print_run.h"
#include "shell/program.h"

namespace kin::chart {

namespace {

using shell::OutputFormat;
using shell::Result;

// The most a GEDCOM file read from a pipe may hold, as kinprint-report
// takes a file.
constexpr size_t MAX_GEDCOM_BYTES = size_t{2} << 30;

// What one run holds from the input to the output, in static storage as
// the printing programs' run: the printing core's tables are large and of
// fixed size.
struct ChartRun {
  Run core;  // the printing core's tables and printer stream
  batch::InputFile in;
  std::string input_name;  // in messages: the path, or "standard input"
  bool gedcom = false;     // INPUT is a GEDCOM file, else a report
  std::string report;      // a GEDCOM file's report, which the core reads
  bool has_output = false;  // an OUTPUT was given (not so for --text)
  std::string output;
  OutputFormat format = OutputFormat::kNone;  // what is written
  output::OutputFile out;
  batch::MessageConsole console;
  batch::BatchProcess process;
  Printed printed;
  std::optional<batch::SinkPrinter> printer;
  int index_pages = 0;  // the pages of --index's name index
  std::string reason;   // why the report could not be read, in our words
};

ChartRun g_chart;

Result fail(int code, const std::string& text) { return shell::fail(PROGRAM, code, text); }

// The printing core ends the run (no person, more than 300 people, the
// output cannot be written): one line saying why, and no half-made output.
void end_of_run(int code, void* context) {
  ChartRun& c = *static_cast<ChartRun*>(context);
  if (code == 0) return;
  (void)fail(code, c.out.write_failed() ? c.out.error() : c.console.messages());
  c.out.discard();
}

// INPUT opened, and the name it goes by in messages.
Result open_input(const Options& o, ChartRun& c) {
  const std::string& input = o.files[0];
  c.input_name = input == "-" ? "standard input" : input;
  switch (c.in.open(input.c_str())) {
    case OpenResult::kOpened: return Result::go_on();
    case OpenResult::kNotFound: return fail(EXIT_FILE, input_missing(o));
    case OpenResult::kCannotOpen: return fail(EXIT_FILE, "I can't open " + input);
  }
  return Result::go_on();
}

// What the operands name once INPUT is known to be a report or a GEDCOM
// file: the PERSON (a GEDCOM file's only), OUTPUT and what to write there.
Result name_operands(const Options& o, ChartRun& c) {
  const size_t person_files = c.gedcom ? 1 : 0;
  if (!c.gedcom && (o.files.size() == 3 || named_gedcom(c.input_name))) {
    return not_a_report(c.input_name, c.in.head_offset() + c.in.head_size());
  }
  if (c.gedcom && o.files.size() < 2) return usage_error(c.input_name + " is a GEDCOM file: give the PERSON to chart");
  if (c.gedcom && o.files.size() == 2 && o.format != OutputFormat::kText) {
    if (Result r = person_forgotten(o); r.ended()) return r;
  }
  c.has_output = o.files.size() > 1 + person_files;
  c.output = c.has_output ? o.files[1 + person_files] : "";
  c.format = o.format;
  if (c.format == OutputFormat::kText && c.has_output) {
    return usage_error("--text prints to standard output: give no OUTPUT, not '" + c.output + "'");
  }
  if (c.format == OutputFormat::kNone) {
    if (!c.has_output) return usage_error("no OUTPUT given (or --text for the chart as text)");
    c.format = c.output == "-" ? OutputFormat::kPrn : shell::format_of_path(c.output);
    if (c.format == OutputFormat::kNone || c.format == OutputFormat::kText) {
      return usage_error("cannot tell the format of '" + c.output + "': give --format prn, pdf, svg or png");
    }
  }
  if (!c.has_output && c.format != OutputFormat::kText) return usage_error("no OUTPUT given");
  if (c.has_output && output::same_file(o.files[0], c.output)) {
    return usage_error("OUTPUT " + c.output + " is INPUT itself");
  }
  return Result::go_on();
}

// A GEDCOM file's errors, as kinprint-report tells them: whole lines.
Result gedcom_failed(const gedcom::Result& r) { return fail(r.exit_code, r.message); }

// The GEDCOM file INPUT holds: a regular file read by its name, the
// fastest way the reader has, anything else from the descriptor.
gedcom::Result read_gedcom(const Options& o, ChartRun& c, gedcom::File& file) {
  return o.files[0] != "-" && c.in.regular() ? file.open(o.files[0]) : read_gedcom_stream(c.in, c.input_name, file);
}

// The report of PERSON's descendants in the GEDCOM file, into c.report;
// the file's notes go to standard error a line each.
Result gedcom_report(const Options& o, ChartRun& c) {
  gedcom::File file;
  gedcom::Result r = read_gedcom(o, c, file);
  if (!r.ok()) return gedcom_failed(r);
  int person = 0;
  r = file.resolve(o.files[1], &person);
  if (!r.ok()) return gedcom_failed(r);
  if (Result deep = refuse_deeper_family(file, person, o); deep.ended()) return deep;
  std::string notes;
  r = with_book_advice(file.report(person, o.gedcom, c.report, notes));
  shell::tell_each_line(PROGRAM, notes);
  if (!r.ok()) return gedcom_failed(r);
  return Result::go_on();
}

// The input step: INPUT opened and told apart by what it holds, the
// operands named, and a GEDCOM file made into its report.
Result read_input(const Options& o, ChartRun& c) {
  if (Result r = open_input(o, c); r.ended()) return r;
  InputKind kind = InputKind::kReport;
  uint64_t nul = 0;
  if (const int err = read_input_kind(c.in, &kind, &nul); err != 0) {
    return fail(EXIT_UNREADABLE_REPORT, "Sorry, I can't read " + c.input_name + ": " + std::strerror(err));
  }
  if (kind == InputKind::kNotText) return not_text(c.input_name, nul);
  c.gedcom = kind == InputKind::kGedcom;
  if (Result r = name_operands(o, c); r.ended()) return r;
  if (Result r = refuse_idle_options(o, c.format); r.ended()) return r;
  return c.gedcom ? gedcom_report(o, c) : Result::go_on();
}

// A report's NUL byte told as the reason the report cannot be read.
const char* explain_nul(int err, void* context) {
  ChartRun& c = *static_cast<ChartRun*>(context);
  if (err != batch::InputFile::kNulByte || !c.in.found_nul()) return nullptr;
  c.reason = nul_reason(c.in.nul_offset());
  return c.reason.c_str();
}

// The print step: the printing core reads the report and prints the chart
// to a sink of this program's, with no one at the console.
Result print_chart(const Options& o, ChartRun& c) {
  output::guard_output_signals();
  if (c.has_output && !c.out.open(c.output)) return fail(EXIT_FILE, c.out.error());
  c.process.set_way_out(end_of_run, &c);
  c.process.set_explain(explain_nul, &c);
  const bool prn = c.format == OutputFormat::kPrn;
  // The printer stream hands over its bytes in 64 KiB pieces: a printer
  // file takes them as they are, without a copy through a second buffer.
  if (prn) std::setvbuf(c.out.stream(), nullptr, _IONBF, 0);
  const preview::PrinterFamily family = o.ibm ? preview::PrinterFamily::kIbm8 : preview::PrinterFamily::kLq24;
  c.printed.start(family, prn ? c.out.stream() : nullptr, o.picture.paper_inches);
  c.printer.emplace(c.printed, c.has_output ? c.output.c_str() : "standard output");
  c.core.platform = Platform{&c.console, nullptr, &*c.printer, &c.process};
  set_way_out(WayOut{&c.console, &c.process});
  const Build& build = o.ibm ? ibm8::BUILD : lq24::BUILD;
  if (c.gedcom) {
    SpanSource source(reinterpret_cast<const uint8_t*>(c.report.data()), c.report.size());
    print_report(c.core, source, c.input_name.c_str(), build);
  } else {
    c.in.refuse_nul();  // a report is text: the reader would take a NUL as a letter
    print_report(c.core, c.in, c.input_name.c_str(), build);
  }
  if (c.core.printer.finish() != 0) c.process.exit(EXIT_FILE);
  if (!c.printed.finish()) {
    // The printing core sent what kinprint-preview refuses: a fault of this
    // program, never of the input.
    const preview::StreamError& e = c.printed.printout().error();
    c.out.discard();
    return fail(EXIT_RENDER, "the printer stream is invalid at offset " + std::to_string(e.offset) + ": " + e.message);
  }
  return Result::go_on();
}

// The picture of the printed paper, into OUTPUT or (--text) standard output.
Result write_picture(const Options& o, ChartRun& c) {
  preview::OutputOptions pic = o.picture.output;
  pic.format = c.format;
  // Only a PDF has pages; the system's paper is looked up for it alone.
  if (c.format == OutputFormat::kPdf && !o.picture.page_given) {
    std::string note;
    pic.page = preview::system_page_size(&note);
    if (!note.empty()) shell::tell(PROGRAM, note);
  }
  preview::OutputError e;
  std::FILE* to = c.has_output ? c.out.stream() : stdout;
  const bool ok = o.index ? write_indexed_pdf(c.core, c.printed.printout(), o, pic, to, &e, &c.index_pages)
                          : preview::write_chart(c.printed.printout(), pic, to, &e);
  if (!c.has_output) {
    if (Result w = shell::flush_standard_output(PROGRAM); w.ended()) return w;
    return ok ? Result::go_on() : fail(EXIT_RENDER, e.message);
  }
  // A failed write is told as such, whatever the library made of it.
  if (!ok) {
    const bool failed_write = c.out.write_failed();
    const std::string why = failed_write ? c.out.error() : e.message;
    c.out.discard();
    return fail(failed_write ? EXIT_FILE : EXIT_RENDER, why);
  }
  return Result::go_on();
}

// The output step: the picture written (a printer file is written as it
// prints), the file put in place, and one line saying what was written.
Result write_output(const Options& o, ChartRun& c) {
  if (c.format != OutputFormat::kPrn) {
    if (Result r = write_picture(o, c); r.ended()) return r;
  }
  if (c.has_output && !c.out.commit()) return fail(EXIT_FILE, c.out.error());
  const std::string written = c.has_output ? c.out.name() : "standard output";
  shell::tell(PROGRAM, closing_line(o, c.core, c.printed.printout(), c.format, c.index_pages) + ", wrote " + written);
  return Result::done();
}

// --find: the people of the GEDCOM file whose name matches, on standard
// output, as kinprint-report lists them.
Result find_people(const Options& o, ChartRun& c) {
  if (Result r = open_input(o, c); r.ended()) return r;
  InputKind kind = InputKind::kReport;
  uint64_t nul = 0;
  if (const int err = read_input_kind(c.in, &kind, &nul); err != 0) {
    return fail(EXIT_FILE, "cannot read " + c.input_name + ": " + std::strerror(err));
  }
  if (kind == InputKind::kNotText) return not_text(c.input_name, nul);
  if (kind != InputKind::kGedcom)
    return usage_error("--find takes a GEDCOM file, and " + c.input_name + " is a descendant report");
  gedcom::File file;
  gedcom::Result r = read_gedcom(o, c, file);
  std::string list;
  if (r.ok()) r = file.find(o.find, o.gedcom, &list);
  if (!r.ok()) return gedcom_failed(r);
  if (Result w = shell::write_standard_output(PROGRAM, list); w.ended()) return w;
  return Result::done();
}

Result run(int argc, char** argv) {
  Options o;
  if (Result r = parse_options(argc, argv, &o); r.ended()) return r;
  // --text, a book's --text and --find would write into the file read.
  const bool to_stdout = o.finding || o.format == OutputFormat::kText;
  if (to_stdout && !o.files.empty() && output::same_file(o.files[0], "-")) {
    return usage_error("standard output is INPUT itself");
  }
  if (o.finding) return find_people(o, g_chart);
  if (o.book || !o.split.empty()) return run_book(o);
  ChartRun& c = g_chart;
  if (Result r = read_input(o, c); r.ended()) return r;
  if (Result r = print_chart(o, c); r.ended()) return r;
  return write_output(o, c);
}

// The character at `at` of a head in `wide` (0: 8-bit, 1: UTF-16 LE, 2: UTF-16
// BE) and where the next begins; -1 past the end or for one beyond ASCII
// in UTF-16.
int char_at(const uint8_t* head, size_t n, int wide, size_t* at) {
  if (wide == 0) return *at < n ? head[(*at)++] : -1;
  if (*at + 1 >= n) return -1;
  const uint8_t lo = wide == 1 ? head[*at] : head[*at + 1];
  const uint8_t hi = wide == 1 ? head[*at + 1] : head[*at];
  *at += 2;
  return hi == 0 ? lo : -1;
}

// How a file's characters are written, told by its first bytes: where the
// first character begins (past a byte-order mark) and `wide` as char_at
// takes it.
struct Encoding {
  size_t at = 0;
  int wide = 0;
};

Encoding encoding_of(const uint8_t* head, size_t n) {
  if (n >= 3 && head[0] == 0xEF && head[1] == 0xBB && head[2] == 0xBF) return {3, 0};
  if (n >= 2 && head[0] == 0xFF && head[1] == 0xFE) return {2, 1};
  if (n >= 2 && head[0] == 0xFE && head[1] == 0xFF) return {2, 2};
  if (n >= 2 && head[0] != 0 && head[1] == 0) return {0, 1};
  if (n >= 2 && head[0] == 0 && head[1] != 0) return {0, 2};
  return {};
}

bool blank(int c) { return c == ' ' || c == '\t'; }
bool line_end(int c) { return c == -1 || c == '\r' || c == '\n'; }

// Where the first character from `at` on that is no blank and no line end
// begins; where less than a character is left when there is none.
size_t past_blank_lines(const uint8_t* head, size_t n, int wide, size_t at) {
  for (size_t next = at; next < n; at = next) {
    const int c = char_at(head, n, wide, &next);
    if (!blank(c) && c != '\r' && c != '\n') break;
  }
  return at;
}

// True when the line at `at` is a record of level 0 as the GEDCOM reader
// reads one: the level, a blank, perhaps a cross-reference, and a tag.
bool record_of_level_0(const uint8_t* head, size_t n, int wide, size_t at) {
  int c = char_at(head, n, wide, &at);
  for (int digits = 0; c >= '0' && c <= '9'; ++digits) {
    if (c != '0' || digits == 2) return false;
    c = char_at(head, n, wide, &at);
  }
  if (!blank(c)) return false;
  while (blank(c)) c = char_at(head, n, wide, &at);
  if (c == '@') {
    do c = char_at(head, n, wide, &at);
    while (c != '@' && !line_end(c));
    if (c != '@') return false;
    c = char_at(head, n, wide, &at);
    while (blank(c)) c = char_at(head, n, wide, &at);
  }
  return !line_end(c);
}

}  // namespace

bool looks_like_gedcom(const uint8_t* head, size_t n) {
  // The first characters as ASCII: a GEDCOM file's first line is ASCII in
  // every character set one is written in. Its header may be missing.
  const Encoding e = encoding_of(head, n);
  return record_of_level_0(head, n, e.wide, past_blank_lines(head, n, e.wide, e.at));
}

gedcom::Result read_gedcom_stream(batch::InputFile& in, const std::string& name, gedcom::File& file) {
  std::string bytes;
  uint8_t buf[1 << 16];
  for (;;) {
    const long n = in.read(buf, sizeof buf);
    if (n < 0) return {gedcom::EXIT_FILE, "cannot read " + name + ": " + std::strerror(static_cast<int>(-n)) + "\n"};
    if (n == 0) break;
    if (bytes.size() + static_cast<size_t>(n) > MAX_GEDCOM_BYTES) {
      return {gedcom::EXIT_FILE, "cannot read " + name + ": it is larger than 2 GiB\n"};
    }
    bytes.append(reinterpret_cast<const char*>(buf), static_cast<size_t>(n));
    // A NUL makes it no text, and the reader refuses it there.
    if (gedcom::find_nul(bytes, bytes.size() - static_cast<size_t>(n)) != std::string::npos) break;
  }
  return file.parse(std::move(bytes), name);
}

int read_input_kind(batch::InputFile& in, InputKind* kind, uint64_t* nul_offset) {
  if (const int err = in.read_head(); err != 0) return err;
  const Encoding e = encoding_of(in.head(), in.head_size());
  const size_t unit = e.wide == 0 ? 1 : 2;
  // The head moves on past the mark and the blank lines, however many, so
  // that the first line that is not blank begins it, with the whole head
  // to be read in; the input holds what it passed as runs of equal lines,
  // and an endless run of them costs no memory.
  size_t at = past_blank_lines(in.head(), in.head_size(), e.wide, e.at);
  while (at > 0 && !in.ended_in_head()) {
    if (const int err = in.move_head(at); err != 0) return err;
    at = past_blank_lines(in.head(), in.head_size(), e.wide, 0);
  }
  size_t next = at;
  if (at + unit <= in.head_size() && char_at(in.head(), in.head_size(), e.wide, &next) == 0) {
    *kind = InputKind::kNotText;
    *nul_offset = in.head_offset() + at;
  } else {
    *kind = record_of_level_0(in.head(), in.head_size(), e.wide, at) ? InputKind::kGedcom : InputKind::kReport;
  }
  return 0;
}

int run_chart(int argc, char** argv) { return shell::program_main(PROGRAM, argc, argv, run); }

}  // namespace kin::chart

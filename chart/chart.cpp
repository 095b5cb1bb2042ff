#include "chart/chart.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>
#include <string>

#include "app/driver.h"
#include "chart/options.h"
#include "gedcom/gedcom.h"
#include "platform/batch/batch.h"
#include "platform/exit.h"
#include "platform/memory_source.h"
#include "preview/chart.h"
#include "platform/output/output_file.h"
#include "preview/stream.h"
#include "print/ibm8/band_printer.h"
#include "print/lq24/band_printer.h"
#include "print/print_run.h"

namespace kin::chart {

namespace {

constexpr const char* PROGRAM = "kinprint-chart";

// The printing core's tables and printer stream: fixed size, static
// storage, as in the printing programs.
Run g_run;

// The printer's bytes: into the output file for a printer file, and through
// kinprint-preview's reader, which checks them, counts the paper and, for a
// picture, lays the dots on the paper.
class Printed : public batch::ByteSink {
 public:
  // With a file, the bytes go there and nothing else is done with them
  // (the summary is counted from the chart's units); without one, they are
  // read into paper for a picture.
  Printed(preview::PrinterFamily family, std::FILE* file, double paper_inches) : file_(file) {
    if (file == nullptr) chart_ = std::make_unique<preview::Printout>(family, paper_inches);
  }

  int put(const uint8_t* data, size_t n) override {
    if (file_ != nullptr) return std::fwrite(data, 1, n, file_) == n ? 0 : errno != 0 ? errno : EIO;
    if (chart_ok_) chart_ok_ = chart_->feed(data, n);
    return 0;
  }
  bool finish() { return file_ != nullptr || (chart_ok_ && chart_->finish()); }
  // The paper of a picture (none for a printer file).
  const preview::Printout& chart() const { return *chart_; }

 private:
  std::unique_ptr<preview::Printout> chart_;
  std::FILE* file_;
  bool chart_ok_ = true;
};

// What kinprint-preview would count in the printer file of a chart of
// `units` units: every unit's rows, and the form feed at the end to the top
// of the next sheet.
preview::StreamStats printed_stats(preview::PrinterFamily family, int64_t units) {
  const preview::PrinterGeometry& g = preview::geometry(family);
  preview::StreamStats s;
  s.family = family;
  s.chart_rows = units * g.unit_rows;
  const int64_t sheet = int64_t{preview::SHEET_INCHES} * g.rows_per_inch;
  s.position = (s.chart_rows + sheet - 1) / sheet * sheet;
  s.ending = preview::Ending::kFinished;
  return s;
}

// What the way out needs once the printing core ends the run.
struct Ending {
  batch::MessageConsole* console = nullptr;
  output::OutputFile* out = nullptr;
};

// The printing core ends the run (no person, more than 300 people, the
// output cannot be written): one line saying why, and no half-made output.
void end_of_run(int code, void* context) {
  const Ending& e = *static_cast<const Ending*>(context);
  if (code == 0) return;
  const std::string why = e.out->write_failed() ? e.out->error() : e.console->messages();
  std::fprintf(stderr, "%s: %s\n", PROGRAM, why.c_str());
  e.out->discard();
}

// One line on standard error, as kinprint-preview ends a run.
void summary(const preview::StreamStats& s, const std::string& written) {
  std::fprintf(stderr, "%s: %s, wrote %s\n", PROGRAM, preview::describe_stream(s, true).c_str(), written.c_str());
}

int fail(int code, const std::string& text) {
  std::fprintf(stderr, "%s: %s\n", PROGRAM, text.c_str());
  return code;
}

// A GEDCOM file's errors, as kinprint-report tells them: whole lines.
int gedcom_failed(const gedcom::Result& r) {
  std::fprintf(stderr, "%s: %s", PROGRAM, r.message.c_str());
  return r.exit_code;
}

// The report of PERSON's descendants in the GEDCOM file, into *report.
// Returns -1, or the exit code of the failure it has told.
int gedcom_report(const Options& o, batch::InputFile& in, std::string* report) {
  gedcom::Options options;
  options.generations = o.generations;
  if (!gedcom::parse_living(o.living, &options.living)) return usage_error("--living " + o.living);
  gedcom::File file;
  gedcom::Result r;
  if (o.files[0] == "-") {
    // Standard input: all of it (what has been read ahead comes first).
    std::string bytes;
    uint8_t buf[1 << 16];
    for (;;) {
      const long n = in.read(buf, sizeof buf);
      if (n < 0) {
        return fail(gedcom::EXIT_FILE, std::string("cannot read standard input: ") + std::strerror(static_cast<int>(-n)));
      }
      if (n == 0) break;
      bytes.append(reinterpret_cast<const char*>(buf), static_cast<size_t>(n));
    }
    r = file.parse(std::move(bytes), "standard input");
  } else {
    r = file.open(o.files[0]);
  }
  if (!r.ok()) return gedcom_failed(r);
  int person = 0;
  r = file.resolve(o.files[1], &person);
  if (!r.ok()) return gedcom_failed(r);
  std::string notes;
  r = file.report(person, options, *report, notes);
  for (size_t at = 0; at < notes.size();) {
    const size_t end = notes.find('\n', at);
    const std::string line = notes.substr(at, end == std::string::npos ? std::string::npos : end - at);
    std::fprintf(stderr, "%s: %s\n", PROGRAM, line.c_str());
    at = end == std::string::npos ? notes.size() : end + 1;
  }
  if (!r.ok()) return gedcom_failed(r);
  return -1;
}

int run(Options& o) {
  const std::string& input = o.files[0];
  const std::string input_name = input == "-" ? "standard input" : input;
  static batch::InputFile in;
  switch (in.open(input.c_str())) {
    case OpenResult::kOpened: break;
    case OpenResult::kNotFound: return fail(EXIT_FILE, "I can't find " + input);
    case OpenResult::kCannotOpen: return fail(EXIT_FILE, "I can't open " + input);
  }
  if (const int err = in.read_head(); err != 0) {
    return fail(EXIT_UNREADABLE_REPORT, "Sorry, I can't read " + input_name + ": " + std::strerror(err));
  }
  const bool gedcom = looks_like_gedcom(in.head(), in.head_size());
  const size_t person_files = gedcom ? 1 : 0;
  if (!gedcom && o.files.size() == 3) {
    return usage_error(input_name + " is a descendant report: a PERSON is only for a GEDCOM file");
  }
  if (gedcom && o.files.size() < 2) return usage_error(input_name + " is a GEDCOM file: give the PERSON to chart");
  const bool has_output = o.files.size() > 1 + person_files;
  const std::string output = has_output ? o.files[1 + person_files] : "";
  Format format = o.format;
  if (format == Format::kText && has_output) {
    return usage_error("--text prints to standard output: give no OUTPUT, not '" + output + "'");
  }
  if (format == Format::kNone) {
    if (!has_output) return usage_error("no OUTPUT given (or --text for the chart as text)");
    format = output == "-" ? Format::kPrn : format_of_name(output);
    if (format == Format::kNone) {
      return usage_error("cannot tell the format of '" + output + "': give --format prn, pdf, svg or png");
    }
  }
  if (!has_output && format != Format::kText) return usage_error("no OUTPUT given");
  if (has_output && output::same_file(input, output)) {
    return usage_error("OUTPUT " + output + " is INPUT itself");
  }

  // A GEDCOM file becomes its report first; the printing core reads that.
  static std::string report_text;
  if (gedcom) {
    if (const int code = gedcom_report(o, in, &report_text); code >= 0) return code;
  }

  output::guard_output_signals();
  static output::OutputFile out;
  if (has_output && !out.open(output)) return fail(EXIT_FILE, out.error());

  static batch::MessageConsole console;
  static batch::BatchProcess process;
  static Ending ending;
  ending = Ending{&console, &out};
  process.set_way_out(end_of_run, &ending);
  const Build& build = o.ibm ? ibm8::BUILD : lq24::BUILD;
  // The printer stream hands over its bytes in 64 KiB pieces: a printer
  // file takes them as they are, without a copy through a second buffer.
  if (format == Format::kPrn) std::setvbuf(out.stream(), nullptr, _IONBF, 0);
  const preview::PrinterFamily family = o.ibm ? preview::PrinterFamily::kIbm8 : preview::PrinterFamily::kLq24;
  const auto printed =
      std::make_unique<Printed>(family, format == Format::kPrn ? out.stream() : nullptr, o.paper_width);
  static batch::SinkPrinter printer(*printed, has_output ? output.c_str() : "standard output");
  g_run.platform = Platform{&console, nullptr, &printer, &process};
  set_way_out(WayOut{&console, &process});

  if (gedcom) {
    SpanSource source(reinterpret_cast<const uint8_t*>(report_text.data()), report_text.size());
    print_report(g_run, source, input_name.c_str(), build);
  } else {
    print_report(g_run, in, input_name.c_str(), build);
  }
  if (g_run.printer.finish() != 0) process.exit(EXIT_FILE);
  if (!printed->finish()) {
    // The printing core sent what kinprint-preview refuses: a fault of this
    // program, never of the input.
    const preview::StreamError& e = printed->chart().error();
    out.discard();
    return fail(EXIT_RENDER, "the printer stream is invalid at offset " + std::to_string(e.offset) + ": " + e.message);
  }
  if (format != Format::kPrn) {
    preview::OutputOptions& pic = o.picture;
    pic.format = format == Format::kPdf   ? preview::OutputFormat::kPdf
                 : format == Format::kSvg ? preview::OutputFormat::kSvg
                 : format == Format::kPng ? preview::OutputFormat::kPng
                                          : preview::OutputFormat::kText;
    // Only a PDF has pages; the system's page size is looked up for it alone.
    if (format == Format::kPdf && !o.page_given) pic.page = preview::system_page_size();
    std::FILE* to = has_output ? out.stream() : stdout;
    preview::OutputError e;
    const bool ok = preview::write_chart(printed->chart(), pic, to, &e);
    if (!has_output) {
      if (std::fflush(stdout) != 0 || std::ferror(stdout) != 0) {
        return fail(EXIT_FILE, std::string("cannot write standard output: ") + std::strerror(errno));
      }
      if (!ok) return fail(EXIT_RENDER, e.message);
      summary(printed->chart().stats(), "standard output");
      return EXIT_OK;
    }
    // A failed write is told as such, whatever the library made of it.
    if (!ok && out.write_failed()) {
      const std::string why = out.error();
      out.discard();
      return fail(EXIT_FILE, why);
    }
    if (!ok) {
      out.discard();
      return fail(EXIT_RENDER, e.message);
    }
  }
  if (!out.commit()) return fail(EXIT_FILE, out.error());
  summary(format == Format::kPrn ? printed_stats(family, g_run.slots.last_unit + 1) : printed->chart().stats(),
          out.name());
  return EXIT_OK;
}

}  // namespace

bool looks_like_gedcom(const uint8_t* head, size_t n) {
  // The first characters as ASCII: the header record is ASCII in every
  // character set a GEDCOM file is written in.
  size_t at = 0;
  int wide = 0;  // 0: 8-bit, 1: UTF-16 LE, 2: UTF-16 BE
  if (n >= 3 && head[0] == 0xEF && head[1] == 0xBB && head[2] == 0xBF) {
    at = 3;
  } else if (n >= 2 && head[0] == 0xFF && head[1] == 0xFE) {
    at = 2;
    wide = 1;
  } else if (n >= 2 && head[0] == 0xFE && head[1] == 0xFF) {
    at = 2;
    wide = 2;
  } else if (n >= 2 && head[0] != 0 && head[1] == 0) {
    wide = 1;
  } else if (n >= 2 && head[0] == 0 && head[1] != 0) {
    wide = 2;
  }
  char text[32];
  size_t k = 0;
  while (k < sizeof text) {
    if (wide == 0) {
      if (at >= n) break;
      text[k++] = static_cast<char>(head[at++]);
    } else {
      if (at + 1 >= n) break;
      const uint8_t lo = wide == 1 ? head[at] : head[at + 1];
      const uint8_t hi = wide == 1 ? head[at + 1] : head[at];
      if (hi != 0) break;
      text[k++] = static_cast<char>(lo);
      at += 2;
    }
  }
  auto blank = [](char c) { return c == ' ' || c == '\t'; };
  size_t p = 0;
  while (p < k && (blank(text[p]) || text[p] == '\r' || text[p] == '\n')) ++p;
  if (p == k || text[p++] != '0') return false;
  if (p == k || !blank(text[p])) return false;
  while (p < k && blank(text[p])) ++p;
  if (k - p < 4 || std::memcmp(text + p, "HEAD", 4) != 0) return false;
  p += 4;
  return p == k || blank(text[p]) || text[p] == '\r' || text[p] == '\n';
}

int run_chart(int argc, char** argv) {
  Options o;
  const int parsed = parse_options(argc, argv, &o);
  if (parsed >= 0) return parsed;
  try {
    return run(o);
  } catch (const std::bad_alloc&) {
    std::fprintf(stderr, "%s: out of memory\n", PROGRAM);
    return EXIT_RENDER;
  }
}

}  // namespace kin::chart

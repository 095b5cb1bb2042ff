#include "preview/cli.h"

#include <sys/resource.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "platform/output/output_file.h"
#include "preview/chart.h"
#include "preview/page_size.h"
#include "preview/picture_options.h"
#include "preview/stream_stats.h"
#include "shell/command_line.h"
#include "shell/output_format.h"
#include "shell/program.h"

#ifndef KINPRINT_VERSION
#define KINPRINT_VERSION "1.0"
#endif

namespace kin::preview {

namespace {

constexpr const char* PROGRAM = "kinprint-preview";
// Small enough that each piece read stays in the core's cache while it is
// interpreted: reading in larger pieces costs several times as much.
constexpr size_t READ_CHUNK = size_t{64} << 10;
// On a page boundary: copying out of the page cache into a buffer that
// starts just past one (as a large allocation does) costs several times as
// much.
struct alignas(4096) ReadBuffer {
  uint8_t bytes[READ_CHUNK];
};

constexpr const char* SYNOPSIS = "usage: kinprint-preview [options] STREAM [OUTPUT]\n";

constexpr const char* HELP =
    "Plays the printer for a stream that kinprint-ibm or kinprint-lq wrote: checks it\n"
    "and renders the paper as PNG, PDF or SVG. STREAM - reads standard input; OUTPUT -\n"
    "writes to standard output; without OUTPUT the stream is only checked.\n"
    "\n"
    "  --family ibm|lq       the printer family (found from the stream by default)\n"
    "  --format png|pdf|svg  the output format (found from OUTPUT's extension by default)\n"
    "  --text                print the chart's boxes as text on standard output\n"
    "  --dpi N               resolution, 10 to 1200 (PNG 150, PDF 300)\n"
    "  --crisp               one square per dot position instead of round grey dots\n"
    "  --trim                PNG: crop to the ink and a small margin\n"
    "  --as-printed          the printer's orientation instead of the upright view\n"
    "  --paper-width INCHES  width of the fanfold paper, 8.25 to 15 (8.5)\n"
    "  --stats               print what the stream holds\n"
    "PDF pages:\n"
    "  --paper SIZE          letter, a4, legal, a3, tabloid or WxH in inches\n"
    "                        (or WxHmm, WxHcm); the system's paper by default\n"
    "  --margin INCHES       kept clear on every side, 0 to 2 (0.25)\n"
    "  --actual-size         each sheet at full size on a page of its own size\n"
    "  --tiles               the chart at full size (or --scale F) over as many pages\n"
    "                        as it needs, --overlap INCHES between them (0.5)\n"
    "  --poster              the whole chart on one long page, --poster-height INCHES\n"
    "  --help                show this help\n"
    "  --version             show the version\n"
    "\n"
    "Exit codes: 0 done, 1 wrong usage, 2 a file cannot be read or written,\n"
    "3 the stream is invalid, 4 the picture cannot be made or out of memory.\n";

constexpr shell::Program PROGRAM_TEXTS = {PROGRAM, SYNOPSIS, HELP, KINPRINT_VERSION};

struct Options {
  const char* stream = nullptr;
  const char* output = nullptr;
  PrinterFamily family = PrinterFamily::kUnknown;
  shell::OutputFormat format = shell::OutputFormat::kNone;
  bool stats = false;
  bool text = false;
  PictureOptions picture;  // the picture's options but its format
  std::vector<std::string> files;  // STREAM and OUTPUT as given
};

shell::Result usage_error(const std::string& what) { return shell::usage_error(PROGRAM_TEXTS, what); }

// The operands and the format once the options are read: go on, or the end.
shell::Result check_operands(Options* o) {
  if (o->files.empty()) return usage_error("no STREAM given");
  if (o->files.size() > 2) return usage_error("one stream and at most one output, not also '" + o->files[2] + "'");
  o->stream = o->files[0].c_str();
  if (o->files.size() == 2) o->output = o->files[1].c_str();
  // Before anything is read or written: the picture would replace the stream.
  if (o->output != nullptr && output::same_file(o->stream, o->output)) {
    return usage_error("OUTPUT '" + o->files[1] + "' is the STREAM itself: give another OUTPUT");
  }
  // --text and --stats write to standard output, which may be the stream.
  if ((o->text || o->stats) && output::same_file(o->stream, "-")) {
    return usage_error("standard output is the STREAM itself: give it another file");
  }
  if (o->output != nullptr && o->format == shell::OutputFormat::kNone) {
    o->format = std::strcmp(o->output, "-") == 0 ? shell::OutputFormat::kPng : shell::format_of_path(o->output);
    if (o->format != shell::OutputFormat::kPng && o->format != shell::OutputFormat::kPdf &&
        o->format != shell::OutputFormat::kSvg) {
      return usage_error("cannot tell the format of '" + o->files[1] + "': give --format png, pdf or svg");
    }
  }
  if (o->text && o->output != nullptr) {
    return usage_error("--text prints to standard output: give no OUTPUT, not '" + o->files[1] + "'");
  }
  if (o->output == nullptr && o->format != shell::OutputFormat::kNone) return usage_error("--format needs an OUTPUT");
  const std::string idle = idle_picture_option(o->picture, o->text ? shell::OutputFormat::kText : o->format,
                                               o->stats ? "--stats" : "a check without OUTPUT");
  if (!idle.empty()) return usage_error(idle);
  return shell::Result::go_on();
}

// Parses the command line: go on, or the end (a wrong usage told, or
// --help or --version printed).
shell::Result parse(int argc, char** argv, Options* o) {
  using shell::OutputFormat;
  std::vector<shell::Option> options = {
      shell::flag("stats", &o->stats),
      shell::flag("text", &o->text),
      shell::format_option({OutputFormat::kPng, OutputFormat::kPdf, OutputFormat::kSvg}, &o->format),
      {"family", shell::Takes::kValue,
       [o](const char* v) {
         if (std::strcmp(v, "ibm") == 0 || std::strcmp(v, "lq") == 0) {
           o->family = v[0] == 'i' ? PrinterFamily::kIbm8 : PrinterFamily::kLq24;
           return std::string();
         }
         return shell::wrong_value("family", "ibm or lq", v);
       }},
  };
  for (shell::Option& p : picture_options(&o->picture)) options.push_back(std::move(p));
  if (shell::Result r = shell::parse_command_line(PROGRAM_TEXTS, options, argc, argv, &o->files); r.ended()) return r;
  return check_operands(o);
}

const char* stream_name(const Options& o) {
  return std::strcmp(o.stream, "-") == 0 ? "standard input" : o.stream;
}

int fail(int code, const std::string& message) { return shell::fail(PROGRAM_TEXTS, code, message).exit_code(); }

// A fault of the stream, told with its byte offset.
int stream_fault(const Options& o, uint64_t offset, const char* message) {
  return fail(EXIT_INVALID, std::string(stream_name(o)) + ": offset " + std::to_string(offset) + ": " + message);
}

// The end of every run that read a stream: one line on standard error.
void summary(const StreamStats& s, bool valid, const char* written) {
  shell::tell(PROGRAM_TEXTS, describe_stream(s, valid) + ", wrote " + written);
}

void print_stats(std::FILE* to, const StreamStats& s) {
  const PrinterGeometry& g = geometry(s.family);
  std::fprintf(to, "family: %s (%s)\n", family_name(s.family),
              s.family == PrinterFamily::kLq24 ? "24-pin, ESC * 33 bit images at 1/180 inch"
                                        : "8-pin, ESC L bit images at 1/216 inch");
  std::fprintf(to, "commands:\n");
  for (int c = 0; c < static_cast<int>(Command::kCount); ++c) {
    std::fprintf(to, "  %-16s %llu\n", command_name(static_cast<Command>(c)),
                static_cast<unsigned long long>(s.commands[c]));
  }
  std::fprintf(to, "bit-image columns: %llu\n", static_cast<unsigned long long>(s.image_columns));
  std::fprintf(to, "lines fed: %llu\n",
              static_cast<unsigned long long>(s.commands[static_cast<int>(Command::kLineFeed)]));
  const int64_t sheet = int64_t{SHEET_INCHES} * g.rows_per_inch;
  const long long sheets = (s.paper_rows() + sheet - 1) / sheet;
  std::fprintf(to, "paper: %.2f inches (%lld sheet%s of %d inches)\n",
              static_cast<double>(s.paper_rows()) / g.rows_per_inch, sheets, sheets == 1 ? "" : "s",
              SHEET_INCHES);
  if (s.chart_rows % g.unit_rows == 0) {
    std::fprintf(to, "units: %lld\n", static_cast<long long>(s.chart_rows / g.unit_rows));
  } else {
    std::fprintf(to, "units: %.2f\n", static_cast<double>(s.chart_rows) / g.unit_rows);
  }
  std::fprintf(to, "end: %s\n", s.ending == Ending::kFinished    ? "finished (ESC 2, FF)"
                           : s.ending == Ending::kCancelled ? "cancelled"
                                                            : "unfinished (no finish bytes)");
}

// Reads the whole stream into the chart; returns -1 or an exit code.
int read_stream(const Options& o, Printout& printout) {
  std::FILE* in = std::strcmp(o.stream, "-") == 0 ? stdin : std::fopen(o.stream, "rb");
  if (in == nullptr) {
    return fail(EXIT_FILE, "cannot read " + std::string(o.stream) + ": " + std::strerror(errno));
  }
  const auto buffer = std::make_unique_for_overwrite<ReadBuffer>();
  bool ok = true;
  for (;;) {
    const size_t n = std::fread(buffer->bytes, 1, READ_CHUNK, in);
    if (n > 0 && !printout.feed(buffer->bytes, n)) {
      ok = false;
      break;
    }
    if (n < READ_CHUNK) break;
  }
  const bool read_failed = std::ferror(in) != 0;
  const int err = errno;
  if (in != stdin) std::fclose(in);
  if (read_failed) {
    return fail(EXIT_FILE, "cannot read " + std::string(stream_name(o)) + ": " + std::strerror(err));
  }
  if (ok) ok = printout.finish();
  if (!ok) return stream_fault(o, printout.error().offset, printout.error().message);
  return -1;
}

OutputOptions output_options(const Options& o) {
  OutputOptions out = o.picture.output;
  out.format = o.text ? OutputFormat::kText : o.format;
  if (out.format == OutputFormat::kPdf && !o.picture.page_given) {
    std::string note;
    out.page = system_page_size(&note);
    if (!note.empty()) shell::tell(PROGRAM_TEXTS, note);
  }
  return out;
}

// A fault the writer found in the stream, as the reader's faults are told.
int output_failed(const Options& o, const OutputError& e) {
  if (e.kind == OutputError::kStream) return stream_fault(o, e.offset, e.message);
  return fail(EXIT_RENDER, e.message);
}

int write_text(const Options& o, const Printout& printout) {
  OutputError e;
  if (!write_chart(printout, output_options(o), stdout, &e)) return output_failed(o, e);
  return shell::flush_standard_output(PROGRAM_TEXTS).exit_code();
}

int write_output(const Options& o, const Printout& printout) {
  output::OutputFile out;
  if (!out.open(o.output)) return fail(EXIT_FILE, out.error());
  OutputError e;
  const bool ok = write_chart(printout, output_options(o), out.stream(), &e);
  // A failed write is told as such, whatever libpng or cairo made of it;
  // the file is then removed if this run made it, never if it stood there.
  if (ok ? !out.commit() : out.write_failed()) {
    const std::string why = out.error();
    out.discard();
    return fail(EXIT_FILE, why);
  }
  if (!ok) {
    out.discard();
    return output_failed(o, e);
  }
  return EXIT_OK;
}

// The stream played: its figures (--stats), then its text (--text) or its
// picture, and one line on standard error saying what was written.
int play(const Options& o) {
  Printout printout(o.family, o.picture.paper_inches, o.output != nullptr || o.text);
  const int read = read_stream(o, printout);
  if (read == EXIT_FILE) {
    return fail(read, std::string(stream_name(o)) + " cannot be read, wrote nothing");
  }
  if (read >= 0) {
    summary(printout.stats(), false, "nothing");
    return read;
  }
  const StreamStats& stats = printout.stats();
  // With the picture on standard output, the statistics go beside it.
  std::FILE* stats_to = o.output != nullptr && std::strcmp(o.output, "-") == 0 ? stderr : stdout;
  if (o.stats) {
    print_stats(stats_to, stats);
    // The figures may be all this run writes: not written is not done.
    if (std::fflush(stats_to) != 0 || std::ferror(stats_to) != 0) {
      (void)fail(EXIT_FILE, std::string("cannot write standard output: ") + std::strerror(errno));
      summary(stats, true, "nothing");
      return EXIT_FILE;
    }
  }
  if (o.text) {
    const int code = write_text(o, printout);
    summary(stats, true, code == EXIT_OK ? "standard output" : "nothing");
    return code;
  }
  if (o.output == nullptr) {
    summary(stats, true, "nothing");
    return EXIT_OK;
  }
  const int code = write_output(o, printout);
  if (o.stats && code == EXIT_OK) {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    std::fprintf(stats_to, "peak memory: %.1f MiB (paper raster %.1f MiB)\n",
                 static_cast<double>(usage.ru_maxrss) / 1024,
                 static_cast<double>(printout.paper_bytes()) / (1 << 20));
    std::fflush(stats_to);
  }
  summary(stats, true, code == EXIT_OK ? (std::strcmp(o.output, "-") == 0 ? "standard output" : o.output)
                                       : "nothing");
  return code;
}

shell::Result run(int argc, char** argv) {
  Options o;
  if (shell::Result r = parse(argc, argv, &o); r.ended()) return r;
  output::guard_output_signals();
  return shell::Result::end(play(o));
}

}  // namespace

int run_preview(int argc, char** argv) { return shell::program_main(PROGRAM_TEXTS, argc, argv, run); }

}  // namespace kin::preview

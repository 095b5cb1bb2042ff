#include "preview/cli.h"

#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <memory>
#include <new>
#include <string>
#include <utility>

#include <strings.h>
#include <sys/resource.h>

#include "preview/chart.h"
#include "platform/output/output_file.h"
#include "preview/paper.h"
#include "preview/picture_options.h"
#include "preview/stream.h"

#ifndef KINPRINT_VERSION
#define KINPRINT_VERSION "1.0"
#endif

namespace kin::preview {

bool parse_number(const char* text, double lo, double hi, double* out) {
  char* end = nullptr;
  errno = 0;
  const double v = std::strtod(text, &end);
  if (end == text || *end != '\0' || errno != 0 || !std::isfinite(v) || v < lo || v > hi) return false;
  *out = v;
  return true;
}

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

constexpr const char* USAGE =
    "Usage: kinprint-preview [options] STREAM [OUTPUT]\n"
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
    "3 the stream is invalid, 4 the picture cannot be made.\n";

enum class Format { kNone, kPng, kPdf, kSvg };

struct Options {
  const char* stream = nullptr;
  const char* output = nullptr;
  PrinterFamily family = PrinterFamily::kUnknown;
  Format format = Format::kNone;
  bool stats = false;
  bool text = false;
  PictureOptions picture;  // the picture's options but its format
};

int usage_error(const char* fmt, const char* arg) {
  std::fprintf(stderr, "%s: ", PROGRAM);
  std::fprintf(stderr, fmt, arg);
  std::fprintf(stderr, "\nTry 'kinprint-preview --help'.\n");
  return EXIT_USAGE;
}

bool ends_with(const char* s, const char* suffix) {
  const size_t n = std::strlen(s);
  const size_t m = std::strlen(suffix);
  return n >= m && strcasecmp(s + n - m, suffix) == 0;
}

// Sets *out to the value that v names among `names`; false when v names
// none of them.
template <typename T>
bool one_of(const char* v, std::initializer_list<std::pair<const char*, T>> names, T* out) {
  for (const auto& [name, value] : names) {
    if (std::strcmp(v, name) == 0) {
      *out = value;
      return true;
    }
  }
  return false;
}

// Parses the command line; returns -1 to go on, else the exit code.
int parse(int argc, char** argv, Options* o) {
  bool only_files = false;
  int files = 0;
  for (int i = 1; i < argc; ++i) {
    const char* a = argv[i];
    if (!only_files && a[0] == '-' && a[1] == '-') {
      if (a[2] == '\0') {
        only_files = true;
        continue;
      }
      const char* name = a + 2;
      const char* value = nullptr;
      char key[32];
      const char* eq = std::strchr(name, '=');
      if (eq != nullptr) {
        const size_t n = static_cast<size_t>(eq - name);
        if (n >= sizeof key) return usage_error("unknown option '%s'", a);
        std::memcpy(key, name, n);
        key[n] = '\0';
        name = key;
        value = eq + 1;
      }
      auto takes_value = [&]() -> const char* {
        if (value != nullptr) return value;
        if (i + 1 < argc) return argv[++i];
        return nullptr;
      };
      auto is = [&](const char* k) { return std::strcmp(name, k) == 0; };
      if (is("help") || is("version")) {
        if (value != nullptr) return usage_error("option '%s' takes no value", a);
        if (is("help")) {
          std::fputs(USAGE, stdout);
        } else {
          std::printf("kinprint-preview %s\n", KINPRINT_VERSION);
        }
        return EXIT_OK;
      }
      if (is("stats") || is("text")) {
        if (value != nullptr) return usage_error("option '%s' takes no value", a);
        if (is("stats")) o->stats = true;
        if (is("text")) o->text = true;
        continue;
      }
      if (const PictureOptionKind kind = picture_option_kind(name); kind != PictureOptionKind::kNone) {
        const char* v = kind == PictureOptionKind::kValued ? takes_value() : value;
        std::string error;
        if (!take_picture_option(name, v, &o->picture, &error)) return usage_error("%s", error.c_str());
        continue;
      }
      if (is("family") || is("format")) {
        const char* v = takes_value();
        if (v == nullptr) return usage_error("option '%s' needs a value", a);
        if (is("family")) {
          if (!one_of(v, {{"ibm", PrinterFamily::kIbm8}, {"lq", PrinterFamily::kLq24}}, &o->family)) {
            return usage_error("--family is ibm or lq, not '%s'", v);
          }
        } else if (!one_of(v, {{"png", Format::kPng}, {"pdf", Format::kPdf}, {"svg", Format::kSvg}}, &o->format)) {
          return usage_error("--format is png, pdf or svg, not '%s'", v);
        }
        continue;
      }
      return usage_error("unknown option '%s'", a);
    }
    if (!only_files && a[0] == '-' && a[1] != '\0') return usage_error("unknown option '%s'", a);
    if (files == 0) {
      o->stream = a;
    } else if (files == 1) {
      o->output = a;
    } else {
      return usage_error("one stream and at most one output, not also '%s'", a);
    }
    ++files;
  }
  if (o->stream == nullptr) return usage_error("%s", "no STREAM given");
  // Before anything is read or written: the picture would replace the stream.
  if (o->output != nullptr && output::same_file(o->stream, o->output)) {
    return usage_error("OUTPUT '%s' is the STREAM itself: give another OUTPUT", o->output);
  }
  if (o->output != nullptr && o->format == Format::kNone) {
    if (ends_with(o->output, ".png") || std::strcmp(o->output, "-") == 0) {
      o->format = Format::kPng;
    } else if (ends_with(o->output, ".pdf")) {
      o->format = Format::kPdf;
    } else if (ends_with(o->output, ".svg")) {
      o->format = Format::kSvg;
    } else {
      return usage_error("cannot tell the format of '%s': give --format png, pdf or svg", o->output);
    }
  }
  if (o->text && o->output != nullptr) {
    return usage_error("--text prints to standard output: give no OUTPUT, not '%s'", o->output);
  }
  if (o->output == nullptr && o->format != Format::kNone) {
    return usage_error("%s", "--format needs an OUTPUT");
  }
  return -1;
}

const char* stream_name(const Options& o) {
  return std::strcmp(o.stream, "-") == 0 ? "standard input" : o.stream;
}

// The end of every run that read a stream: one line on standard error.
void summary(const StreamStats& s, bool valid, const char* written) {
  std::fprintf(stderr, "%s: %s, wrote %s\n", PROGRAM, describe_stream(s, valid).c_str(), written);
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
    std::fprintf(stderr, "%s: cannot read %s: %s\n", PROGRAM, o.stream, std::strerror(errno));
    return EXIT_FILE;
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
    std::fprintf(stderr, "%s: cannot read %s: %s\n", PROGRAM, o.stream, std::strerror(err));
    return EXIT_FILE;
  }
  if (ok) ok = printout.finish();
  if (!ok) {
    std::fprintf(stderr, "%s: %s: offset %llu: %s\n", PROGRAM, stream_name(o),
                 static_cast<unsigned long long>(printout.error().offset), printout.error().message);
    return EXIT_INVALID;
  }
  return -1;
}

OutputOptions output_options(const Options& o) {
  OutputOptions out = o.picture.output;
  out.format = o.text                       ? OutputFormat::kText
               : o.format == Format::kPdf   ? OutputFormat::kPdf
               : o.format == Format::kSvg   ? OutputFormat::kSvg
                                            : OutputFormat::kPng;
  if (out.format == OutputFormat::kPdf && !o.picture.page_given) out.page = system_page_size();
  return out;
}

// A fault the writer found in the stream, as the reader's faults are told.
int output_failed(const Options& o, const OutputError& e) {
  if (e.kind == OutputError::kStream) {
    std::fprintf(stderr, "%s: %s: offset %llu: %s\n", PROGRAM, stream_name(o),
                 static_cast<unsigned long long>(e.offset), e.message);
    return EXIT_INVALID;
  }
  std::fprintf(stderr, "%s: %s\n", PROGRAM, e.message);
  return EXIT_RENDER;
}

int write_text(const Options& o, const Printout& printout) {
  OutputError e;
  if (!write_chart(printout, output_options(o), stdout, &e)) return output_failed(o, e);
  if (std::fflush(stdout) != 0 || std::ferror(stdout) != 0) {
    std::fprintf(stderr, "%s: cannot write standard output: %s\n", PROGRAM, std::strerror(errno));
    return EXIT_FILE;
  }
  return EXIT_OK;
}

int write_output(const Options& o, const Printout& printout) {
  output::OutputFile out;
  if (!out.open(o.output)) {
    std::fprintf(stderr, "%s: %s\n", PROGRAM, out.error().c_str());
    return EXIT_FILE;
  }
  OutputError e;
  const bool ok = write_chart(printout, output_options(o), out.stream(), &e);
  // A failed write is told as such, whatever libpng or cairo made of it;
  // the file is then removed if this run made it, never if it stood there.
  if (ok ? !out.commit() : out.write_failed()) {
    out.discard();
    std::fprintf(stderr, "%s: %s\n", PROGRAM, out.error().c_str());
    return EXIT_FILE;
  }
  if (!ok) {
    out.discard();
    return output_failed(o, e);
  }
  return EXIT_OK;
}

}  // namespace

int run_preview(int argc, char** argv) {
  Options o;
  const int parsed = parse(argc, argv, &o);
  if (parsed >= 0) return parsed;

  output::guard_output_signals();
  try {
    Printout printout(o.family, o.picture.paper_inches, o.output != nullptr || o.text);
    const int read = read_stream(o, printout);
    if (read == EXIT_FILE) {
      std::fprintf(stderr, "%s: %s cannot be read, wrote nothing\n", PROGRAM,
                   std::strcmp(o.stream, "-") == 0 ? "standard input" : o.stream);
      return read;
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
      std::fflush(stats_to);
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
                   static_cast<double>(printout.paper().bytes()) / (1 << 20));
      std::fflush(stats_to);
    }
    summary(stats, true, code == EXIT_OK ? (std::strcmp(o.output, "-") == 0 ? "standard output" : o.output)
                                         : "nothing");
    return code;
  } catch (const std::bad_alloc&) {
    std::fprintf(stderr, "%s: out of memory\n", PROGRAM);
    return EXIT_RENDER;
  }
}

}  // namespace kin::preview

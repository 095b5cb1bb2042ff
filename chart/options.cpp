#include "chart/options.h"

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <strings.h>

#include "preview/cli.h"
#include "preview/picture_options.h"

#ifndef KINPRINT_VERSION
#define KINPRINT_VERSION "1.0"
#endif

namespace kin::chart {

namespace {

using preview::parse_number;

constexpr const char* USAGE =
    "Usage: kinprint-chart [options] INPUT [PERSON] OUTPUT\n"
    "       kinprint-chart --text [options] INPUT [PERSON]\n"
    "Makes the descendant chart of a report or a GEDCOM file in one step: the\n"
    "printer file kinprint-ibm or kinprint-lq would send, or its picture as\n"
    "kinprint-preview renders it. INPUT is a descendant report or a GEDCOM file\n"
    "(told by what it holds; - reads standard input); PERSON, for a GEDCOM file\n"
    "only, is whose descendants, as kinprint-report takes it. OUTPUT's extension\n"
    "(.prn, .pdf, .svg, .png) or --format picks what is written; - writes to\n"
    "standard output (the printer file unless --format says otherwise).\n"
    "\n"
    "  --lq, --ibm             the printer: 24-pin ESC/P (default) or 8-pin IBM\n"
    "  --format prn|pdf|svg|png  what to write, whatever OUTPUT's name\n"
    "  --text                  the chart as text on standard output, a line per box\n"
    "  --generations N         GEDCOM: generations to chart, 1 to 7 (7)\n"
    "  --living include|no-dates|private|exclude\n"
    "                          GEDCOM: people who may be alive (include)\n"
    "  --paper letter|a4|legal|a3|tabloid|WxH\n"
    "                          PDF: the page (the system's paper size)\n"
    "  --margin INCHES         PDF: kept clear on every side (0.25)\n"
    "  --actual-size           PDF: each sheet at full size on a page of its own\n"
    "  --tiles                 PDF: a wall chart across as many pages as it needs\n"
    "  --scale F               PDF tiles: the chart's size, 1 full size (1)\n"
    "  --overlap INCHES        PDF tiles: what each page repeats of the next (0.5)\n"
    "  --poster                PDF: the whole chart on one long page\n"
    "  --poster-height INCHES  PDF poster: the chart's height (its own 8)\n"
    "  --dpi N                 PNG and PDF: resolution, 10 to 1200 (PNG 150, PDF 300)\n"
    "  --crisp                 one square per dot position instead of round dots\n"
    "  --trim                  PNG: cropped to the ink and a small margin\n"
    "  --as-printed            the printer's orientation instead of the upright view\n"
    "  --paper-width INCHES    width of the fanfold paper, 8.25 to 15 (8.5)\n"
    "  --help                  show this help\n"
    "  --version               show the version\n"
    "\n"
    "Exit codes: 0 done; 1 wrong usage, a report with no person, or no such\n"
    "PERSON; 2 a file cannot be read or written; 3 a report that cannot be read\n"
    "to its end, or a file that is not GEDCOM; 4 the descendants do not fit one\n"
    "chart, or the picture cannot be made; 101 more than 300 people.\n";

bool ends_with(const std::string& s, const char* suffix) {
  const size_t m = std::strlen(suffix);
  return s.size() >= m && strcasecmp(s.c_str() + s.size() - m, suffix) == 0;
}

// The options of its own that take a value, and what each accepts; the
// picture's are kinpreview's.
struct Valued {
  const char* name;
  const char* expected;  // for the message of a wrong value
};
constexpr Valued VALUED[] = {
    {"format", "prn, pdf, svg or png"},
    {"generations", "a number from 1 to 7"},
    {"living", "include, no-dates, private or exclude"},
};

// Takes the value of option `name`; false when it is not one it accepts.
bool take_value(const std::string& name, const char* v, Options* o) {
  if (name == "format") {
    const Format f = format_of_name(std::string(".") + v);
    if (f == Format::kNone || strcasecmp(v, format_name(f)) != 0) return false;
    o->format = f;
    return true;
  }
  if (name == "generations") {
    double g = 0;
    if (!parse_number(v, 1, 7, &g) || g != std::floor(g)) return false;
    o->generations = static_cast<int>(g);
    return true;
  }
  if (name == "living") {
    for (const char* k : {"include", "no-dates", "private", "exclude"}) {
      if (std::strcmp(v, k) == 0) {
        o->living = v;
        return true;
      }
    }
  }
  return false;
}

}  // namespace

const char* format_name(Format f) {
  switch (f) {
    case Format::kPrn: return "prn";
    case Format::kPdf: return "pdf";
    case Format::kSvg: return "svg";
    case Format::kPng: return "png";
    case Format::kText: return "text";
    case Format::kNone: break;
  }
  return "none";
}

Format format_of_name(const std::string& path) {
  if (ends_with(path, ".prn")) return Format::kPrn;
  if (ends_with(path, ".pdf")) return Format::kPdf;
  if (ends_with(path, ".svg")) return Format::kSvg;
  if (ends_with(path, ".png")) return Format::kPng;
  return Format::kNone;
}

int usage_error(const std::string& text) {
  std::fprintf(stderr, "kinprint-chart: %s\nTry 'kinprint-chart --help'.\n", text.c_str());
  return EXIT_USAGE;
}

int parse_options(int argc, char** argv, Options* o) {
  bool only_files = false;
  bool text = false;
  preview::PictureOptions picture;
  picture.output = o->picture;
  picture.page_given = o->page_given;
  picture.paper_inches = o->paper_width;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    if (only_files || a.size() < 2 || a[0] != '-') {
      o->files.push_back(a);
      continue;
    }
    if (a == "--") {
      only_files = true;
      continue;
    }
    if (a[1] != '-') return usage_error("unknown option '" + a + "'");
    std::string name = a.substr(2);
    const char* value = nullptr;
    const size_t eq = name.find('=');
    if (eq != std::string::npos) {
      value = argv[i] + 2 + eq + 1;
      name.resize(eq);
    }
    if (const preview::PictureOptionKind kind = preview::picture_option_kind(name);
        kind != preview::PictureOptionKind::kNone) {
      if (kind == preview::PictureOptionKind::kValued && value == nullptr && i + 1 < argc) value = argv[++i];
      std::string error;
      if (!preview::take_picture_option(name, value, &picture, &error)) return usage_error(error);
      continue;
    }
    const Valued* valued = nullptr;
    for (const Valued& v : VALUED) {
      if (name == v.name) valued = &v;
    }
    if (valued != nullptr) {
      if (value == nullptr) {
        if (i + 1 == argc) return usage_error("option '--" + name + "' needs a value");
        value = argv[++i];
      }
      if (!take_value(name, value, o)) {
        return usage_error("--" + name + " is " + valued->expected + ", not '" + value + "'");
      }
      continue;
    }
    if (value != nullptr) {
      return usage_error("unknown option '" + a + "'");
    }
    if (name == "help") {
      std::fputs(USAGE, stdout);
      return EXIT_OK;
    }
    if (name == "version") {
      std::printf("kinprint-chart %s\n", KINPRINT_VERSION);
      return EXIT_OK;
    }
    if (name == "ibm" || name == "lq") {
      o->ibm = name == "ibm";
    } else if (name == "text") {
      text = true;
    } else {
      return usage_error("unknown option '" + a + "'");
    }
  }
  if (text) {
    if (o->format != Format::kNone) return usage_error("--text and --format cannot go together");
    o->format = Format::kText;
  }
  o->picture = picture.output;
  o->page_given = picture.page_given;
  o->paper_width = picture.paper_inches;
  if (o->files.empty()) return usage_error("no INPUT given");
  if (o->files.size() > 3) return usage_error("one INPUT, a PERSON and one OUTPUT, not also '" + o->files[3] + "'");
  return -1;
}

}  // namespace kin::chart

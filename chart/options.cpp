/*
 * Turns the command line into the Options that the rest of the program works from, and holds the
 * usage and help texts. The option table is put together from this program's own options, those of
 * the GEDCOM report and those of the picture; one parse then fills *o through the setters.
 * Combinations that are wrong whatever INPUT holds are refused afterwards, while checks that
 * depend on INPUT being a report or a GEDCOM file are left to the steps in chart/chart.cpp.
 */
#include "chart/options.h"

#include <string_view>

#include "gedcom/cli/gedcom_options.h"
#include "shell/command_line.h"

#ifndef KINPRINT_VERSION
// Stands in when the build defines no version of its own.
#define KINPRINT_VERSION "1.0"
#endif

namespace kin::chart {

namespace {

constexpr const char* SYNOPSIS =
    "usage: kinprint-chart [options] INPUT [PERSON] OUTPUT\n"
    "       kinprint-chart --text [options] INPUT [PERSON]\n"
    "       kinprint-chart --book [options] FILE.ged PERSON BOOK.pdf\n"
    "       kinprint-chart --split DIR [options] FILE.ged PERSON\n"
    "       kinprint-chart --find TEXT FILE.ged\n";

// The ranges, defaults and exit codes here are plain text that nothing ties to the code enforcing
// them, so a change there has to be repeated here.
constexpr const char* HELP =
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
    "  --book                  GEDCOM: a family of any size as a book of charts in\n"
    "                          one PDF: an overview, the charts, the name index\n"
    "  --index                 PDF: the name index after the chart's pages\n"
    "  --split DIR             GEDCOM: the book's charts as printer files in DIR,\n"
    "                          with index.txt\n"
    "  --find TEXT             GEDCOM: list the people with a name that matches\n"
    "                          TEXT (any of their names), with the size of their\n"
    "                          chart, instead of a chart\n"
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
    "  --poster-height INCHES  PDF poster: the chart's height (the paper's width, 8.5)\n"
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
    "chart, the picture cannot be made, or out of memory; 101 more than 300 people.\n";

}  // namespace

// Passed to the shell functions that print messages, so that the name, usage and help come from
// one place.
const shell::Program PROGRAM = {"kinprint-chart", SYNOPSIS, HELP, KINPRINT_VERSION};

shell::Result usage_error(const std::string& text) { return shell::usage_error(PROGRAM, text); }

// Returns go_on() when *o is complete. On an ended result *o may be partly filled, and the caller
// must return that result without using it.
shell::Result parse_options(int argc, char** argv, Options* o) {
  using shell::OutputFormat;
  // Kept apart from o->format until the parse is over, so that --text given together with --format
  // can still be noticed.
  OutputFormat format = OutputFormat::kNone;
  bool text = false;
  // The setters hold pointers to the two locals above and into *o, so the table must not outlive
  // this call.
  std::vector<shell::Option> options = {
      shell::flag("ibm", &o->ibm),
      shell::flag("lq", &o->ibm, false),
      shell::flag("text", &text),
      shell::flag("book", &o->book),
      shell::flag("index", &o->index),
      shell::word("split", "a folder name", &o->split),
      {"find", shell::Takes::kValue,
       [o](const char* v) {
         // The flag is set beside the text so that --find with an empty TEXT still counts as
         // given. The empty string returned means no error.
         o->find = v;
         o->finding = true;
         return std::string();
       }},
      shell::format_option({OutputFormat::kPrn, OutputFormat::kPdf, OutputFormat::kSvg, OutputFormat::kPng},
                           &format),
  };
  for (shell::Option& g : gedcom::report_options(&o->gedcom)) {
    // A book takes every generation unless --generations itself was given.
    if (std::string_view(g.name) == "generations") {
      // The old setter is moved into the new one before g.take is replaced, so it still checks and
      // stores the value.
      g.take = [take = std::move(g.take), o](const char* v) {
        std::string error = take(v);
        // Set only for an accepted value. The number alone could not tell --generations 7 from the
        // default of 7.
        if (error.empty()) o->generations_given = true;
        return error;
      };
    }
    options.push_back(std::move(g));
  }
  for (shell::Option& p : preview::picture_options(&o->picture)) options.push_back(std::move(p));
  if (shell::Result r = shell::parse_command_line(PROGRAM, options, argc, argv, &o->files); r.ended()) return r;
  // kNone means that no --format was given.
  if (text && format != OutputFormat::kNone) return usage_error("--text and --format cannot go together");
  o->format = text ? OutputFormat::kText : format;
  if (o->finding && o->files.size() != 1) return usage_error("--find takes TEXT and one GEDCOM file");
  // The format was merged just above, so this one test catches both --text and --format.
  if (o->finding && (o->book || !o->split.empty() || o->format != OutputFormat::kNone))
    return usage_error("--find makes no chart: it takes no --book, --split, --text or --format");
  // An empty answer from idle_picture_option means there is nothing to refuse; otherwise the
  // answer is itself the message. When both apply, --index is the one told.
  if (o->finding && (o->index || !preview::idle_picture_option(o->picture, OutputFormat::kNone, "--find").empty()))
    return usage_error(o->index ? "--index does nothing for --find: it adds the name index to a PDF"
                                : preview::idle_picture_option(o->picture, OutputFormat::kNone, "--find"));
  if (o->files.empty()) return usage_error("no INPUT given");
  // Names the first operand too many: for a b c d the message ends in 'd'. Whether three are right
  // depends on INPUT, since only a GEDCOM file takes a PERSON, and name_operands decides that
  // later.
  if (o->files.size() > 3) return usage_error("one INPUT, a PERSON and one OUTPUT, not also '" + o->files[3] + "'");
  return shell::Result::go_on();
}

}  // namespace kin::chart

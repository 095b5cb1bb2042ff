// kinprint-chart's command line.
#pragma once

#include <string>
#include <vector>

#include "preview/chart.h"

namespace kin::chart {

// Exit codes of kinprint-chart's own. The report's errors keep the printing
// programs' codes (1 no person, 3 a read error, 101 more than 300 people),
// a GEDCOM file's errors kinprint-report's (1 no such person, 2 it cannot
// be read, 3 not GEDCOM, 4 too large for one chart).
constexpr int EXIT_OK = 0;
constexpr int EXIT_USAGE = 1;   // a wrong option or argument
constexpr int EXIT_FILE = 2;    // a file cannot be read or written
constexpr int EXIT_RENDER = 4;  // the picture cannot be made

enum class Format { kNone, kPrn, kPdf, kSvg, kPng, kText };

// "prn", "pdf", "svg", "png" or "text".
const char* format_name(Format f);
// The format an output file's extension names (any case), kNone for none.
Format format_of_name(const std::string& path);

struct Options {
  // The files as given: INPUT, then PERSON (a GEDCOM file's only), then
  // OUTPUT. Which is which is known only once INPUT has been read.
  std::vector<std::string> files;
  bool ibm = false;               // --ibm; --lq (the default) clears it
  Format format = Format::kNone;  // --format, or --text
  // GEDCOM input, as kinprint-report takes them.
  int generations = 7;
  std::string living = "include";
  // The picture, as kinprint-preview takes them; its format is set from
  // `format` once that is known. The page is the system's page size unless
  // --paper names one.
  preview::OutputOptions picture;
  bool page_given = false;  // --paper; else a PDF takes the system's page size
  double paper_width = preview::DEFAULT_PAPER_INCHES;  // the fanfold paper
};

// Parses the command line into *o. Returns -1 to go on, else the exit code
// to end with (0 after --help or --version); a wrong usage has been told
// on standard error.
int parse_options(int argc, char** argv, Options* o);

// "kinprint-chart: TEXT\nTry 'kinprint-chart --help'.\n" on standard error;
// returns EXIT_USAGE.
int usage_error(const std::string& text);

}  // namespace kin::chart

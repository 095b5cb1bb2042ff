// kinprint-chart's command line.
#pragma once

#include <string>
#include <vector>

#include "gedcom/gedcom.h"
#include "preview/picture_options.h"
#include "shell/output_format.h"
#include "shell/program.h"

namespace kin::chart {

// Its name, synopsis, help and version, for every message.
extern const shell::Program PROGRAM;

// Exit codes of kinprint-chart's own (shell/exit_codes.h). The report's
// errors keep the printing programs' codes (1 no person, 3 a read error,
// 101 more than 300 people), a GEDCOM file's errors kinprint-report's (1 no
// such person, 2 it cannot be read, 3 not GEDCOM, 4 too large for one
// chart); 4 also when the picture cannot be made or memory ran out.
using shell::EXIT_FILE;
using shell::EXIT_OK;
using shell::EXIT_USAGE;
constexpr int EXIT_RENDER = shell::EXIT_CANNOT_MAKE;

struct Options {
  // The files as given: INPUT, then PERSON (a GEDCOM file's only), then
  // OUTPUT. Which is which is known only once INPUT has been read.
  std::vector<std::string> files;
  bool ibm = false;  // --ibm; --lq (the default) clears it
  // --format, or kText for --text; kNone: OUTPUT's extension names it.
  shell::OutputFormat format = shell::OutputFormat::kNone;
  // GEDCOM input, as kinprint-report takes them.
  gedcom::Options gedcom;
  // The picture, as kinprint-preview takes them. The page is the system's
  // paper unless --paper names one.
  preview::PictureOptions picture;
  // A family of any size: --book cuts it into charts that each fit, into
  // one PDF (or --text); --split DIR writes the charts' printer files and
  // their index into DIR; --index adds the name index to a chart's PDF.
  bool book = false;
  bool index = false;
  std::string split;
  bool generations_given = false;  // --generations: else a book takes every generation
  // --find TEXT: list the people of the GEDCOM file INPUT whose name
  // matches, as kinprint-report --find does, instead of a chart.
  bool finding = false;
  std::string find;
};

// Parses the command line into *o: go on, or the end (a wrong usage told,
// or --help or --version printed).
shell::Result parse_options(int argc, char** argv, Options* o);

// "kinprint-chart: TEXT", the synopsis and "Try 'kinprint-chart --help'."
// on standard error; ends with EXIT_USAGE.
shell::Result usage_error(const std::string& text);

}  // namespace kin::chart

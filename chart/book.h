// kinprint-chart's books: a family of any size cut into charts that each
// fit (kingedcom's File::book), printed one after another with the printing
// core, into one PDF with an overview, notes where branches go on and the
// name index; or as text, a line per box; or as printer files in a folder.
// Also the name index of a single chart's PDF (--index).
#pragma once

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "chart/options.h"
#include "gedcom/gedcom.h"
#include "preview/book_contents.h"
#include "preview/output_options.h"
#include "preview/printout.h"
#include "print/print_run.h"
#include "shell/program.h"

namespace kin::chart {

// The whole run of --book or --split.
shell::Result run_book(const Options& o);

// A single chart's PDF with the name index after its pages (--index): the
// chart laid out in `core`, printed into `printout`; `index_pages` is set
// to the pages the index takes.
bool write_indexed_pdf(const Run& core, const preview::Printout& printout, const Options& o,
                       const preview::OutputOptions& pic, std::FILE* out, preview::OutputError* error,
                       int* index_pages);

// An option that does nothing for the output asked for: exit 1 with its name.
shell::Result refuse_idle_options(const Options& o, shell::OutputFormat format);

// What a run made, for its closing line: "65 people, 37 units, 7 sheets of
// A4" (a PDF), "... 22.00 inches of fanfold paper for a 24-pin printer"
// (a printer file), "... 22.00 inches of paper" (a picture or the text);
// a PDF's index pages are counted after its sheets ("... of A4 and an
// index page").
std::string closing_line(const Options& o, const Run& core, const preview::Printout& printout,
                         shell::OutputFormat format, int index_pages = 0);

// INPUT with a PERSON that is no GEDCOM file: empty (`size`, the bytes
// seen of it, is 0), a .ged file that is no GEDCOM, or a descendant
// report; each told as what it is.
shell::Result not_a_report(const std::string& name, uint64_t size);

// INPUT whose first character that is not blank is a NUL: exit 3, as a
// file that is no GEDCOM file.
shell::Result not_text(const std::string& name, uint64_t nul_offset);

// Why a report with a NUL byte cannot be read, after "Sorry, I can't read
// NAME: ".
std::string nul_reason(uint64_t nul_offset);

// True for a file name that ends in ".ged" (any case).
bool named_gedcom(const std::string& name);

// "I can't find INPUT", and when the operand after it is a GEDCOM file
// that is there (a PERSON named first), that the two are the other way
// round.
std::string input_missing(const Options& o);

// A GEDCOM file and one more operand that names an output: the PERSON is
// missing, and how to find one.
shell::Result person_forgotten(const Options& o);

// A family deeper than a chart, asked for without --generations: exit 4,
// its sizes and the ways on (--book, --generations N). Else go on.
shell::Result refuse_deeper_family(const gedcom::File& file, int person, const Options& o);

// kingedcom's refusal of a chart that holds too many people, with the way
// on that kinprint-chart takes: --book.
gedcom::Result with_book_advice(gedcom::Result r);

// Where a unit's box stands when printed: "sheet 2", counted from 1.
std::string sheet_of_unit(bool ibm, int unit);

// Where a box stands on the pages: "sheet 2", or with --tiles "tile B4".
class Places {
 public:
  Places(const Options& o, const preview::OutputOptions& pic);
  // The box of generation g in unit u (from 0) of a chart of `units` units.
  std::string of(int units, int u, int g) const;

 private:
  bool ibm_;
  bool tiles_;
  double paper_inches_;
  preview::OutputOptions pic_;
};

// The name index of the charts whose tables `core` held in turn: add each
// chart after it is laid out, then take the lines sorted by surname and
// given name, accents and case ignored.
class NameIndex {
 public:
  NameIndex();
  ~NameIndex();
  NameIndex(const NameIndex&) = delete;
  NameIndex& operator=(const NameIndex&) = delete;

  // Everyone in the boxes of the chart numbered `chart` (from 1), laid
  // out in `core`'s tables.
  void add(const Run& core, int chart, const Places& places);
  std::vector<preview::IndexEntry> sorted() const;
  size_t size() const;

 private:
  struct Data;
  std::unique_ptr<Data> d_;
};

// The name a box prints for record p of the table (UTF-8, no blanks
// around it).
std::string printed_name(const PersonTable& t, int16_t p);

// "1801-1870", "1801-", "-1870" or "" from record p's events text.
std::string years_of(const PersonTable& t, int16_t p);

}  // namespace kin::chart

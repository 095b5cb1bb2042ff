// kingedcom: a GEDCOM file read into a family tree, and the descendant
// report of one of its people written in the form the report reader takes.
//
// The whole API of the library. A program that takes a GEDCOM file and a
// person (kinprint-report, kinprint-chart) does:
//
//   kin::gedcom::File file;
//   Result r = file.open(path);               // exit 2 or 3 on failure
//   int person;
//   if (r.ok()) r = file.resolve(query, &person);   // exit 1 on failure
//   std::string report, notes;
//   if (r.ok()) r = file.report(person, options, report, notes);  // exit 4
//
// and prints r.message (one or more whole lines, without the program's name)
// to standard error and exits with r.exit_code when it is not 0. `notes`
// holds warnings about the file (a person who is their own descendant) that
// do not stop the report; they go to standard error too.
//
// The report is code page 437 text with LF line ends, at most 300 people of
// at most 7 generations. Names and dates never hold a character at which the
// reader cuts a line into fields: see stand_in() for what replaces each.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace kin::gedcom {

// The exit codes of the programs that read GEDCOM files.
inline constexpr int EXIT_WRITTEN = 0;
inline constexpr int EXIT_USAGE = 1;       // wrong usage, no such person, several
inline constexpr int EXIT_FILE = 2;        // a file cannot be read or written
inline constexpr int EXIT_NOT_GEDCOM = 3;  // not GEDCOM, or cut short
inline constexpr int EXIT_TOO_LARGE = 4;   // the descendants do not fit one chart

inline constexpr int MAX_CHART_PEOPLE = 300;
inline constexpr int MAX_GENERATIONS = 7;

struct Result {
  int exit_code = EXIT_WRITTEN;
  std::string message;  // whole lines, each ending in '\n'; empty when ok
  bool ok() const { return exit_code == EXIT_WRITTEN; }
};

// What to do with people who may be alive: no death or burial, and born (or
// christened, or first known) less than 100 years before `this_year`.
enum class Living { include, no_dates, private_, exclude };

// Parses "include", "no-dates", "private", "exclude"; false for anything else.
bool parse_living(std::string_view text, Living* out);

struct Options {
  int generations = MAX_GENERATIONS;  // 1 to 7: generations 0 to N-1
  Living living = Living::include;
  int this_year = 0;                  // 0: the current year from the clock
};

// The character that the report writes in place of one at which the report
// reader cuts a line into fields, or c itself: '[' and ']' for parentheses,
// '+' for '#', '!' for '|', ';' for ',' (a name drops its commas instead)
// and 0xC4 for '-' (it prints as a hyphen).
char stand_in(char c);

// Where the first NUL character of a file's bytes lies at or after `from`
// (a NUL byte; in UTF-16, a code unit 0), the file's first bytes telling
// which: npos when there is none, or while too few bytes have come to tell.
// A file that holds one is no text, and a reader of a stream stops there.
size_t find_nul(std::string_view bytes, size_t from);

class File {
 public:
  File();
  ~File();
  File(const File&) = delete;
  File& operator=(const File&) = delete;

  // Reads and parses the file at `path`: exit 2 when it cannot be read,
  // 3 when it is not GEDCOM (the message names the line).
  Result open(const std::string& path);
  // Parses `bytes` (a copy is kept); `name` is used in messages.
  Result parse(std::string bytes, std::string_view name = "the file");

  // The number of individuals read.
  int people() const;

  // PERSON as the user typed it: an xref with or without its at signs, or a
  // name as written, given names and surname either way round (case,
  // accents, blanks, hyphens and particles such as "de" do not matter).
  // Exit 1 when it is empty or blank (wrong usage), or when nobody or
  // several people fit: the message lists the closest ten as find() does,
  // and says how many more there are.
  Result resolve(std::string_view query, int* person) const;

  // The --find lines (UTF-8) of every person whose name matches `text`,
  // the best matches first (the whole name; every word of the text a word
  // of the name; each beginning one; the text within the name), else in
  // file order: xref, name, birth and death years, and how many people
  // their chart holds.
  std::vector<std::string> find(std::string_view text, const Options& options) const;
  // The same lines appended to `list`; exit 1 with a message that says so
  // when nobody matches. What a program's --find does.
  Result find(std::string_view text, const Options& options, std::string* list) const;

  // The report of `person`'s descendants, appended to `out`. Exit 4 (and
  // nothing appended) when they do not fit one chart; the message says how
  // many the chart would hold and what fits.
  Result report(int person, const Options& options, std::string& out,
                std::string& notes) const;

  // Several reports that together hold every descendant of `person` of up
  // to options.generations generations, each fitting one chart, and an
  // index saying which report holds whom.
  struct Part {
    std::string name;    // a file name: "01-I10.txt"
    std::string report;  // the report, as report() writes it
  };
  Result split(int person, const Options& options, std::vector<Part>& parts,
               std::string& index, std::string& notes) const;

  // A family of any size and depth cut into charts that each fit (a book):
  // a branch too large for the chart it would stand in goes to a chart of
  // its own, a person of generation 6 with children starts a chart again
  // (and stands in both), and small branches share a chart side by side,
  // each from generation 0. Every descendant stands once; one met again
  // along a second line of descent is not repeated.
  struct Branch {
    int person;           // the branch's first person, at generation 0
    int from_chart = -1;  // the chart (from 0) whose box it goes on from; -1 for the book's root
    int from_record = -1; // that box's record in the report of from_chart
  };
  struct Chart {
    std::string report;            // as report() writes it, the branches one after another
    std::vector<Branch> branches;  // in the report's order
    std::vector<int> records;      // the person of each record of the report
    int boxes = 0;                 // its descendants
  };
  struct Book {
    std::vector<Chart> charts;  // in the order to print: the root's first
    int people = 0;             // distinct people, descendants and spouses
    int descendants = 0;
  };
  // How large the family of `person` is over at most `generations`
  // generations (0: all): its distinct people, descendants and spouses, and
  // the generations it reaches, the person's own included.
  struct Size {
    int people = 0;
    int generations = 0;
  };
  Size family_size(int person, const Options& options, int generations) const;

  // The book of `person`'s descendants over `generations` generations (0:
  // all). Exit 4 when one person with their spouses is more than a chart holds.
  Result book(int person, const Options& options, int generations, Book& out, std::string& notes) const;

  // The person's xref (with at signs) and name (UTF-8), for messages.
  std::string xref(int person) const;
  std::string display_name(int person) const;

  struct Data;

 private:
  std::unique_ptr<Data> d_;
};

}  // namespace kin::gedcom

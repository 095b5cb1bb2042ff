// kinprint-report: the descendant report of one person of a GEDCOM file.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "gedcom/cli/gedcom_options.h"
#include "gedcom/gedcom.h"
#include "gedcom/io.h"
#include "platform/output/output_file.h"
#include "platform/output/output_folder.h"
#include "shell/command_line.h"
#include "shell/program.h"

namespace {

using namespace kin::gedcom;
using kin::shell::Result;

// kingedcom's exit codes are the shell's.
static_assert(EXIT_USAGE == kin::shell::EXIT_USAGE && EXIT_FILE == kin::shell::EXIT_FILE &&
              EXIT_NOT_GEDCOM == kin::shell::EXIT_INVALID && EXIT_TOO_LARGE == kin::shell::EXIT_CANNOT_MAKE);

constexpr const char* SYNOPSIS =
    "usage: kinprint-report [options] FILE.ged PERSON\n"
    "       kinprint-report --find TEXT FILE.ged\n";

constexpr const char* HELP =
    "Writes the descendant report of PERSON of a GEDCOM file, for kinprint-ibm,\n"
    "kinprint-lq and kinprint-chart to print.\n"
    "\n"
    "PERSON is an xref (I10 or @I10@) or a name (\"Anna Miller\"; case, accents\n"
    "and blanks do not matter).\n"
    "\n"
    "  -o REPORT           write the report there (default: standard output)\n"
    "  --generations N     1 to 7 generations (default 7)\n"
    "  --living MODE       people who may be alive: include (default), no-dates,\n"
    "                      private (shown as \"Living\"), exclude\n"
    "  --split DIR         write several reports that each fit one chart, and\n"
    "                      DIR/index.txt saying which holds whom\n"
    "  --find TEXT         list the people with a name that holds TEXT (any of\n"
    "                      their names), with the size of their chart\n"
    "  --help, --version\n"
    "\n"
    "Exit codes: 0 written, 1 wrong usage or no such person (or several),\n"
    "2 a file cannot be read or written, 3 not a GEDCOM file, 4 the descendants\n"
    "do not fit one chart (300 people), or out of memory.\n";

constexpr kin::shell::Program PROGRAM = {"kinprint-report", SYNOPSIS, HELP, KINPRINT_VERSION};

// What the command line asks for.
struct Request {
  Options options;
  std::string output, split_dir, find_text;
  bool finding = false;
  std::vector<std::string> operands;
};

Result fail(int code, const std::string& message) { return kin::shell::fail(PROGRAM, code, message); }

Result usage(const std::string& what) { return kin::shell::usage_error(PROGRAM, what); }

Result parse(int argc, char** argv, Request* q) {
  std::vector<kin::shell::Option> options = {
      kin::shell::word("o", "a file name", &q->output),
      kin::shell::word("split", "a folder", &q->split_dir),
      {"find", kin::shell::Takes::kValue,
       [q](const char* v) {
         q->find_text = v;
         q->finding = true;
         return std::string();
       }},
  };
  for (kin::shell::Option& o : report_options(&q->options)) options.push_back(std::move(o));
  if (Result r = kin::shell::parse_command_line(PROGRAM, options, argc, argv, &q->operands); r.ended()) return r;
  if (q->finding ? q->operands.size() != 1 : q->operands.size() != 2)
    return usage(q->finding ? "--find takes TEXT and one file" : "name a GEDCOM file and a person");
  if (q->finding && (!q->output.empty() || !q->split_dir.empty()))
    return usage("--find writes no report: it lists on standard output, and takes no -o or --split");
  if (!q->output.empty() && !q->split_dir.empty()) return usage("-o and --split do not go together");
  return Result::go_on();
}

// "cannot write TARGET: REASON" for write_whole_file's failure e.
Result write_failed(const std::string& target, int e) {
  return fail(EXIT_FILE,
              "cannot write " + target + ": " + (e == EEXIST ? std::string("it is the GEDCOM file") : std::strerror(e)));
}

Result split(const Request& q, const File& file, int person) {
  std::vector<File::Part> parts;
  std::string index, notes;
  const kin::gedcom::Result r = file.split(person, q.options, parts, index, notes);
  kin::shell::tell_each_line(PROGRAM, notes);
  if (!r.ok()) return fail(r.exit_code, r.message);
  // The folder holds this split whole, or what it held before.
  kin::output::OutputFolder folder;
  if (!folder.open(q.split_dir, q.operands[0])) return fail(EXIT_FILE, folder.error());
  for (const File::Part& part : parts)
    if (!folder.add(part.name, part.report)) return fail(EXIT_FILE, folder.error());
  if (!folder.add("index.txt", index) || !folder.commit()) return fail(EXIT_FILE, folder.error());
  return Result::done();
}

Result report(const Request& q, const File& file, int person) {
  std::string text, notes;
  const kin::gedcom::Result r = file.report(person, q.options, text, notes);
  kin::shell::tell_each_line(PROGRAM, notes);
  if (!r.ok()) return fail(r.exit_code, r.message);
  if (q.output.empty() || q.output == "-") {
    if (Result w = kin::shell::write_standard_output(PROGRAM, text); w.ended()) return w;
    return Result::done();
  }
  if (int e = write_whole_file(q.output, text, q.operands[0]); e != 0) return write_failed(q.output, e);
  return Result::done();
}

// FILE.ged `-`: the file comes on standard input, read as a file by its
// name is (a pipe up to the size limit) and named "standard input".
kin::gedcom::Result read_standard_input(File& file) {
  FileBytes in;
  // A standard input closed by the caller is held write-only (shell/program.h):
  // /dev/stdin would open it anew for reading.
  const int mode = fcntl(STDIN_FILENO, F_GETFL);
  int e = mode < 0 || (mode & O_ACCMODE) == O_WRONLY ? EBADF : in.open("/dev/stdin");
  if (e == 0) e = in.read();
  const std::string why = e == FILE_TOO_LARGE ? "it is larger than 2 GiB"
                          : e == FILE_CHANGED ? "the file changed while it was read"
                                              : std::strerror(e);
  if (e != 0) return {e == FILE_CHANGED ? EXIT_NOT_GEDCOM : EXIT_FILE, "cannot read standard input: " + why + "\n"};
  return file.parse(std::string(in.bytes()), "standard input");
}

// The message of a FILE.ged that cannot be read, and when it is not there
// but the PERSON is a file that is, that the two are the other way round.
std::string swapped(const Request& q, std::string message) {
  struct stat st;
  if (q.finding || q.operands.size() != 2 || q.operands[0] == "-" || stat(q.operands[0].c_str(), &st) == 0 ||
      errno != ENOENT || stat(q.operands[1].c_str(), &st) != 0 || !S_ISREG(st.st_mode) || message.empty())
    return message;
  message.pop_back();  // its line end
  return message + " (" + q.operands[1] + " is a file: name it first, then the PERSON)\n";
}

Result run(int argc, char** argv) {
  // A report beyond `ulimit -f` fails as a write ("File too large"), and a
  // signal takes the half-written temporary file with it.
  kin::output::guard_output_signals();
  Request q;
  if (Result r = parse(argc, argv, &q); r.ended()) return r;
  // `>> FILE.ged` or `1<> FILE.ged` would write the report into the file read.
  const bool to_stdout = q.split_dir.empty() && (q.output.empty() || q.output == "-");
  if (to_stdout && kin::output::same_file(q.operands[0], "-"))
    return fail(EXIT_FILE, "cannot write standard output: it is the GEDCOM file");
  File file;
  kin::gedcom::Result r = q.operands[0] == "-" ? read_standard_input(file) : file.open(q.operands[0]);
  if (!r.ok()) return fail(r.exit_code, swapped(q, r.message));
  if (q.finding) {
    std::string out;
    r = file.find(q.find_text, q.options, &out);
    if (!r.ok()) return fail(r.exit_code, r.message);
    if (Result w = kin::shell::write_standard_output(PROGRAM, out); w.ended()) return w;
    return Result::done();
  }
  int person = 0;
  r = file.resolve(q.operands[1], &person);
  if (!r.ok()) return fail(r.exit_code, r.message);
  return q.split_dir.empty() ? report(q, file, person) : split(q, file, person);
}

}  // namespace

int main(int argc, char** argv) { return kin::shell::program_main(PROGRAM, argc, argv, run); }

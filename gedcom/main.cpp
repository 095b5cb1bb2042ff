// kinprint-report: the descendant report of one person of a GEDCOM file.
#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "gedcom/gedcom.h"
#include "gedcom/io.h"
#include "platform/output/output_file.h"

namespace {

using namespace kin::gedcom;

constexpr const char* USAGE =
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
    "  --find TEXT         list the people whose name holds TEXT, with the size\n"
    "                      of their chart\n"
    "  --help, --version\n"
    "\n"
    "Exit codes: 0 written, 1 wrong usage or no such person (or several),\n"
    "2 a file cannot be read or written, 3 not a GEDCOM file, 4 the descendants\n"
    "do not fit one chart (300 people).\n";

int fail(int code, const std::string& message) {
  std::string text = message;
  // Every line of a message names the program only once, on its first line.
  std::fputs(("kinprint-report: " + text).c_str(), stderr);
  return code;
}

int usage(const std::string& what) { return fail(EXIT_USAGE, what + "\n" + USAGE); }

bool write_stdout(const std::string& bytes) {
  if (std::fwrite(bytes.data(), 1, bytes.size(), stdout) != bytes.size()) return false;
  return std::fflush(stdout) == 0;
}

}  // namespace

int main(int argc, char** argv) {
  // A report beyond `ulimit -f` fails as a write ("File too large"), and a
  // signal takes the half-written temporary file with it.
  kin::output::guard_output_signals();
  std::vector<std::string> args(argv + 1, argv + argc);
  std::string output, split_dir, find_text;
  bool finding = false;
  Options options;
  std::vector<std::string> operands;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    auto value = [&](std::string* out) {
      if (i + 1 >= args.size()) return false;
      *out = args[++i];
      return true;
    };
    if (a == "--help") {
      std::fputs(USAGE, stdout);
      std::fputs("\n", stdout);
      std::fputs(HELP, stdout);
      return std::fflush(stdout) == 0 ? 0 : EXIT_FILE;
    } else if (a == "--version") {
      std::fputs("kinprint-report " KINPRINT_VERSION "\n", stdout);
      return std::fflush(stdout) == 0 ? 0 : EXIT_FILE;
    } else if (a == "-o") {
      if (!value(&output) || output.empty()) return usage("-o needs a file name");
    } else if (a == "--split") {
      if (!value(&split_dir) || split_dir.empty()) return usage("--split needs a folder");
    } else if (a == "--find") {
      if (!value(&find_text)) return usage("--find needs a text");
      finding = true;
    } else if (a == "--generations") {
      std::string n;
      if (!value(&n) || n.size() != 1 || n[0] < '1' || n[0] > '7')
        return usage("--generations takes a number from 1 to 7");
      options.generations = n[0] - '0';
    } else if (a == "--living") {
      std::string mode;
      if (!value(&mode) || !parse_living(mode, &options.living))
        return usage("--living takes include, no-dates, private or exclude");
    } else if (a == "--") {
      operands.insert(operands.end(), args.begin() + static_cast<long>(i) + 1, args.end());
      break;
    } else if (a.size() > 1 && a[0] == '-') {
      return usage("unknown option " + a);
    } else {
      operands.push_back(a);
    }
  }
  if (finding ? operands.size() != 1 : operands.size() != 2)
    return usage(finding ? "--find takes TEXT and one file" : "name a GEDCOM file and a person");
  if (!output.empty() && !split_dir.empty()) return usage("-o and --split do not go together");
  const std::string& path = operands[0];

  File file;
  Result r = file.open(path);
  if (!r.ok()) return fail(r.exit_code, r.message);

  if (finding) {
    std::string out;
    for (const std::string& line : file.find(find_text, options)) out += line;
    if (!write_stdout(out)) return fail(EXIT_FILE, std::string("cannot write the list: ") + std::strerror(errno) + "\n");
    return 0;
  }

  int person = 0;
  r = file.resolve(operands[1], &person);
  if (!r.ok()) return fail(r.exit_code, r.message);

  std::string notes;
  if (!split_dir.empty()) {
    std::vector<File::Part> parts;
    std::string index;
    r = file.split(person, options, parts, index, notes);
    if (!notes.empty()) std::fputs(notes.c_str(), stderr);
    if (!r.ok()) return fail(r.exit_code, r.message);
    if (mkdir(split_dir.c_str(), 0777) != 0 && errno != EEXIST)
      return fail(EXIT_FILE, "cannot make the folder " + split_dir + ": " + std::strerror(errno) + "\n");
    parts.push_back({"index.txt", index});
    for (const File::Part& part : parts) {
      std::string target = split_dir + "/" + part.name;
      if (int e = write_whole_file(target, part.report, path); e != 0) {
        return fail(EXIT_FILE, "cannot write " + target + ": " +
                                   (e == EEXIST ? std::string("it is the GEDCOM file") : std::strerror(e)) + "\n");
      }
    }
    return 0;
  }

  std::string report;
  r = file.report(person, options, report, notes);
  if (!notes.empty()) std::fputs(notes.c_str(), stderr);
  if (!r.ok()) return fail(r.exit_code, r.message);
  if (output.empty() || output == "-") {
    if (!write_stdout(report))
      return fail(EXIT_FILE, std::string("cannot write the report: ") + std::strerror(errno) + "\n");
    return 0;
  }
  if (int e = write_whole_file(output, report, path); e != 0) {
    return fail(EXIT_FILE, "cannot write " + output + ": " +
                               (e == EEXIST ? std::string("it is the GEDCOM file") : std::strerror(e)) + "\n");
  }
  return 0;
}

// kinprint-report end to end: its command line, exit codes and files.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "testing/child_process.h"

namespace kin {
namespace {

using fakes::RunOptions;
using fakes::RunResult;
using fakes::names_in;
using fakes::TempDir;

const char* const FAMILY =
    "0 HEAD\n1 CHAR UTF-8\n"
    "0 @I1@ INDI\n1 NAME Anna /Miller/\n1 BIRT\n2 DATE 1801\n1 FAMS @F1@\n"
    "0 @I2@ INDI\n1 NAME Jacob /Holt/\n1 FAMS @F1@\n"
    "0 @I3@ INDI\n1 NAME Peter /Holt/\n1 FAMC @F1@\n"
    "0 @I4@ INDI\n1 NAME Anna /Holt/\n1 FAMC @F1@\n"
    "0 @F1@ FAM\n1 HUSB @I2@\n1 WIFE @I1@\n1 CHIL @I3@\n1 CHIL @I4@\n"
    "0 TRLR\n";

const char* const REPORT =
    "        HEARTH LINE  Descendants of Anna MILLER\n"
    "        =======================================\n"
    "\n"
    " MILLER, Anna (#1) b. 1801.\n"
    " sp-HOLT, Jacob (#2)\n"
    " |  1-HOLT, Peter (#3)\n"
    " |  1-HOLT, Anna (#4)\n";

RunResult run(const TempDir& dir, std::vector<std::string> args) {
  RunOptions o;
  o.args = std::move(args);
  o.cwd = dir.path();
  return fakes::run_built_program(KINPRINT_REPORT, o);
}

TEST(KinprintReport, WritesTheReportToStandardOutputOrAFile) {
  TempDir dir;
  dir.write("family.ged", FAMILY);
  RunResult r = run(dir, {"family.ged", "Anna Miller"});
  EXPECT_EQ(r.exit_code, 0) << r.err;
  EXPECT_EQ(r.out, REPORT);
  EXPECT_EQ(r.err, "");

  r = run(dir, {"-o", "anna.txt", "family.ged", "@I1@"});
  EXPECT_EQ(r.exit_code, 0) << r.err;
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(dir.read("anna.txt"), REPORT);
  struct stat st;
  ASSERT_EQ(stat(dir.file("anna.txt").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0444, 0444u);  // an ordinary readable file, not mkstemp's 0600

  r = run(dir, {"--find", "holt", "family.ged"});
  EXPECT_EQ(r.exit_code, 0);
  EXPECT_EQ(r.out, "@I2@  Jacob HOLT  4 people\n@I3@  Peter HOLT  1 person\n@I4@  Anna HOLT  1 person\n");
}

// -o /dev/null once renamed a regular file over the device.
TEST(KinprintReport, OutputThatIsNoRegularFileIsWrittenNotReplaced) {
  TempDir dir;
  dir.write("family.ged", FAMILY);
  RunResult r = run(dir, {"-o", "/dev/null", "family.ged", "I1"});
  EXPECT_EQ(r.exit_code, 0) << r.err;
  struct stat st;
  ASSERT_EQ(stat("/dev/null", &st), 0);
  EXPECT_TRUE(S_ISCHR(st.st_mode));

  dir.write("target.txt", "old\n");
  ASSERT_EQ(symlink("target.txt", dir.file("link.txt").c_str()), 0);
  r = run(dir, {"-o", "link.txt", "family.ged", "I1"});
  EXPECT_EQ(r.exit_code, 0) << r.err;
  ASSERT_EQ(lstat(dir.file("link.txt").c_str(), &st), 0);
  EXPECT_TRUE(S_ISLNK(st.st_mode));
  EXPECT_EQ(dir.read("target.txt"), REPORT);
}

// A replaced report once took a new mode from the umask, so a report kept
// private (0600) or shared with a group became readable by everyone.
TEST(KinprintReport, AReplacedReportKeepsItsMode) {
  TempDir dir;
  dir.write("family.ged", FAMILY);
  for (const mode_t mode : {mode_t{0600}, mode_t{0664}}) {
    dir.write("anna.txt", "old\n");
    ASSERT_EQ(chmod(dir.file("anna.txt").c_str(), mode), 0);
    RunResult r = run(dir, {"-o", "anna.txt", "family.ged", "I1"});
    EXPECT_EQ(r.exit_code, 0) << r.err;
    EXPECT_EQ(dir.read("anna.txt"), REPORT);
    struct stat st;
    ASSERT_EQ(stat(dir.file("anna.txt").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, mode);
  }
}

// A note that does not stop the report names the program, as every other
// line on standard error does; kinprint-chart tells it in the same words.
TEST(KinprintReport, ANoteNamesTheProgram) {
  TempDir dir;
  // Peter is a child of his own family's child: a loop.
  dir.write("loop.ged",
            "0 HEAD\n1 CHAR UTF-8\n"
            "0 @I1@ INDI\n1 NAME Anna /Miller/\n1 FAMS @F1@\n"
            "0 @I2@ INDI\n1 NAME Peter /Holt/\n1 FAMC @F1@\n1 FAMS @F2@\n"
            "0 @F1@ FAM\n1 WIFE @I1@\n1 CHIL @I2@\n"
            "0 @F2@ FAM\n1 HUSB @I2@\n1 CHIL @I1@\n"
            "0 TRLR\n");
  const std::string note = " would be their own descendant (the file links them in a loop); written once\n";
  const RunResult r = run(dir, {"loop.ged", "I1", "-o", "r.txt"});
  EXPECT_EQ(r.exit_code, 0) << r.err;
  EXPECT_EQ(r.err.rfind("kinprint-report: @I", 0), 0u) << r.err;
  EXPECT_EQ(r.err.substr(r.err.size() - std::min(r.err.size(), note.size())), note) << r.err;
}

TEST(KinprintReport, ExitCodesAndMessages) {
  TempDir dir;
  dir.write("family.ged", FAMILY);
  dir.write("notes.txt", "Anna Miller was born in 1801.\n");
  struct Case {
    std::vector<std::string> args;
    int exit_code;
    std::string err_start;
  } cases[] = {
      {{}, 1, "kinprint-report: name a GEDCOM file and a person\nusage: "},
      {{"family.ged"}, 1, "kinprint-report: name a GEDCOM file and a person\n"},
      {{"--generations", "8", "family.ged", "I1"}, 1, "kinprint-report: --generations is a number from 1 to 7, not '8'\n"},
      {{"--living", "maybe", "family.ged", "I1"}, 1, "kinprint-report: --living is include, no-dates, private or exclude, not 'maybe'\n"},
      {{"--frobnicate", "family.ged", "I1"}, 1, "kinprint-report: unknown option '--frobnicate'\n"},
      {{"family.ged", "Nobody"}, 1, "kinprint-report: nobody in family.ged has the xref or the name \"Nobody\"\n"},
      {{"family.ged", "Anna"}, 1, "kinprint-report: nobody in family.ged"},
      {{"family.ged", ""}, 1, "kinprint-report: the PERSON is empty: name one by an xref or a name\n"},
      {{"family.ged", " "}, 1, "kinprint-report: the PERSON is empty: name one by an xref or a name\n"},
      {{"--find", "Quill", "family.ged"}, 1, "kinprint-report: nobody in family.ged has a name that holds \"Quill\"\n"},
      // -o and --split were taken and left unused: the list went to
      // standard output, exit 0, and the file asked for was never written.
      {{"--find", "holt", "-o", "list.txt", "family.ged"}, 1,
       "kinprint-report: --find writes no report: it lists on standard output, and takes no -o or --split\n"},
      {{"--find", "holt", "--split", "parts", "family.ged"}, 1,
       "kinprint-report: --find writes no report: it lists on standard output, and takes no -o or --split\n"},
      {{"missing.ged", "I1"}, 2, "kinprint-report: cannot read missing.ged: No such file or directory\n"},
      // The PERSON named first, the file second.
      {{"Anna Miller", "family.ged"}, 2,
       "kinprint-report: cannot read Anna Miller: No such file or directory (family.ged is a file: name it first, "
       "then the PERSON)\n"},
      {{"notes.txt", "I1"}, 3,
       "kinprint-report: notes.txt is not a GEDCOM file: line 1 does not begin with a level number"},
      {{"-o", "family.ged", "family.ged", "I1"}, 2, "kinprint-report: cannot write family.ged: it is the GEDCOM file\n"},
      {{"-o", "no/such/dir/r.txt", "family.ged", "I1"}, 2, "kinprint-report: cannot write no/such/dir/r.txt: "},
  };
  for (const Case& c : cases) {
    RunResult r = run(dir, c.args);
    std::string shown;
    for (const std::string& a : c.args) shown += a + " ";
    EXPECT_EQ(r.exit_code, c.exit_code) << shown << r.err;
    EXPECT_EQ(r.err.substr(0, c.err_start.size()), c.err_start) << shown;
    EXPECT_EQ(r.out, "") << shown;
  }
  EXPECT_EQ(dir.read("family.ged"), FAMILY);  // never written over
}

TEST(KinprintReport, AFailedRunLeavesAnEarlierReportWhole) {
  TempDir dir;
  std::string big = "0 HEAD\n0 @R@ INDI\n1 NAME Root /R/\n1 FAMS @F@\n0 @F@ FAM\n1 HUSB @R@\n";
  for (int i = 0; i < 301; ++i) big += "1 CHIL @C" + std::to_string(i) + "@\n";
  for (int i = 0; i < 301; ++i) big += "0 @C" + std::to_string(i) + "@ INDI\n1 NAME C /K/\n1 FAMC @F@\n";
  big += "0 TRLR\n";
  dir.write("big.ged", big);
  dir.write("report.txt", "an earlier report\n");
  RunResult r = run(dir, {"-o", "report.txt", "big.ged", "R"});
  EXPECT_EQ(r.exit_code, 4);
  EXPECT_EQ(r.err.substr(0, 80),
            std::string("kinprint-report: The chart of @R@ Root R would hold 302 people; a chart holds at most 300.\n")
                .substr(0, 80));
  EXPECT_EQ(dir.read("report.txt"), "an earlier report\n");

  r = run(dir, {"--split", "parts", "big.ged", "R"});
  EXPECT_EQ(r.exit_code, 0) << r.err;
  EXPECT_TRUE(dir.exists("parts/index.txt"));
  EXPECT_TRUE(dir.exists("parts/01-R.txt"));
  EXPECT_TRUE(dir.exists("parts/02-C0.txt"));
}

// Beyond `ulimit -f` kinprint-report was ended by SIGXFSZ with its
// temporary file left in the folder; now the write fails, is reported, and
// the earlier report stays as it was.
TEST(KinprintReport, AFileSizeLimitFailsTheWriteAndLeavesTheEarlierReport) {
  TempDir dir;
  dir.write("family.ged", FAMILY);
  dir.write("anna.txt", "an earlier report\n");
  RunOptions o;
  o.args = {"-c", "ulimit -f 0; exec \"$0\" -o anna.txt family.ged I1", KINPRINT_REPORT};
  o.cwd = dir.path();
  RunResult r = fakes::run_built_program("/bin/sh", o);
  EXPECT_EQ(r.exit_code, 2);
  EXPECT_EQ(r.err, "kinprint-report: cannot write anna.txt: " + std::string(std::strerror(EFBIG)) + "\n");
  EXPECT_EQ(dir.read("anna.txt"), "an earlier report\n");
  EXPECT_EQ(names_in(dir.path()), (std::vector<std::string>{"anna.txt", "family.ged"}));
}

// kinprint-report run by `sh -c SCRIPT` in DIR with "$0" the program, for
// redirections and limits a test cannot set on its own process.
RunResult run_in_shell(const TempDir& dir, const std::string& script, const std::vector<std::string>& args) {
  RunOptions o;
  o.args = {"-c", script, KINPRINT_REPORT};
  o.args.insert(o.args.end(), args.begin(), args.end());
  o.cwd = dir.path();
  return fakes::run_built_program("/bin/sh", o);
}

// The file names an index.txt gives, in its order, and index.txt itself.
std::vector<std::string> names_of_index(const std::string& index) {
  std::vector<std::string> names = {"index.txt"};
  for (size_t at = 0; at < index.size(); at = index.find('\n', at) + 1) {
    if (index[at] != ' ') names.push_back(index.substr(at, index.find(':', at) - at));
  }
  std::sort(names.begin(), names.end());
  return names;
}

// A family of ROOT with 301 children: too large for one chart, so a split
// writes 302 reports (ROOT alone, then each child).
std::string crowd(const std::string& root) {
  std::string ged = "0 HEAD\n0 @" + root + "@ INDI\n1 NAME Root /R/\n1 FAMS @F@\n0 @F@ FAM\n1 HUSB @" + root + "@\n";
  for (int i = 0; i < 301; ++i) ged += "1 CHIL @C" + std::to_string(i) + "@\n";
  for (int i = 0; i < 301; ++i) ged += "0 @C" + std::to_string(i) + "@ INDI\n1 NAME C /K/\n1 FAMC @F@\n";
  return ged + "0 TRLR\n";
}

// `kinprint-report FILE.ged I1 >> FILE.ged` once appended the report to the
// GEDCOM file, and `1<>` wrote over its head.
TEST(KinprintReport, StandardOutputThatIsTheGedcomFileIsRefused) {
  TempDir dir;
  dir.write("family.ged", FAMILY);
  for (const char* script : {"exec \"$0\" \"$@\" >>family.ged", "exec \"$0\" \"$@\" 1<>family.ged",
                             "ln -s family.ged link.ged; exec \"$0\" \"$@\" >>link.ged"}) {
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"family.ged", "I1"}, {"-o", "-", "family.ged", "I1"}, {"--find", "holt", "family.ged"}}) {
      SCOPED_TRACE(std::string(script) + " " + args[0]);
      const RunResult r = run_in_shell(dir, script, args);
      EXPECT_EQ(r.exit_code, 2);
      EXPECT_EQ(r.err, "kinprint-report: cannot write standard output: it is the GEDCOM file\n");
      EXPECT_EQ(dir.read("family.ged"), FAMILY);
      std::remove(dir.file("link.ged").c_str());
    }
  }
}

// A second split into the same folder once left the first split's reports
// that its index did not name (hundreds of them), and a split wrote into a
// folder holding anything at all.
TEST(KinprintReport, ASecondSplitLeavesOnlyWhatItsIndexNames) {
  TempDir dir;
  dir.write("big.ged", crowd("R"));
  RunResult r = run(dir, {"--split", "parts", "big.ged", "R"});
  ASSERT_EQ(r.exit_code, 0) << r.err;
  EXPECT_EQ(names_in(dir.file("parts")).size(), 303u);
  EXPECT_EQ(names_in(dir.file("parts")), names_of_index(dir.read("parts/index.txt")));

  r = run(dir, {"--split", "parts", "big.ged", "C7"});
  ASSERT_EQ(r.exit_code, 0) << r.err;
  EXPECT_EQ(names_in(dir.file("parts")), (std::vector<std::string>{"01-C7.txt", "index.txt"}));
  EXPECT_EQ(names_in(dir.file("parts")), names_of_index(dir.read("parts/index.txt")));
  EXPECT_EQ(names_in(dir.path()), (std::vector<std::string>{"big.ged", "parts"}));

  // A file of the user's own in the folder: refused, the folder as it was.
  dir.write("parts/notes.txt", "mine\n");
  r = run(dir, {"--split", "parts", "big.ged", "R"});
  EXPECT_EQ(r.exit_code, 2);
  EXPECT_EQ(r.err, "kinprint-report: cannot write parts: it holds notes.txt, which no earlier split wrote "
                   "(give a new or an empty folder)\n");
  EXPECT_EQ(names_in(dir.file("parts")), (std::vector<std::string>{"01-C7.txt", "index.txt", "notes.txt"}));
}

// A split read from standard input that was one of the folder's files
// replaced it, the GEDCOM file lost, and said it had written the folder:
// standard input is refused as the file named is.
TEST(KinprintReport, ASplitNeverReplacesTheFileItReads) {
  TempDir dir;
  dir.write("family.ged", FAMILY);
  ASSERT_EQ(run(dir, {"--split", "parts", "family.ged", "I1"}).exit_code, 0);
  const std::string index = dir.read("parts/index.txt");
  for (const char* script : {"exec \"$0\" --split parts parts/01-I1.txt I1",
                             "exec \"$0\" --split parts - I1 < parts/01-I1.txt"}) {
    SCOPED_TRACE(script);
    dir.write("parts/01-I1.txt", FAMILY);
    const RunResult r = run_in_shell(dir, script, {});
    EXPECT_EQ(r.exit_code, 2);
    EXPECT_EQ(r.err, "kinprint-report: cannot write parts: it holds 01-I1.txt, the file being read\n");
    EXPECT_EQ(dir.read("parts/01-I1.txt"), FAMILY);
    EXPECT_EQ(dir.read("parts/index.txt"), index);
  }
}

// A split beyond `ulimit -f` once left the reports written so far and no
// index; the folder is now absent, or holds the earlier split whole.
TEST(KinprintReport, ASplitThatFailsPartWayLeavesTheFolderAsItWas) {
  TempDir dir;
  dir.write("big.ged", crowd("R"));
  const std::string script = "ulimit -f 4; exec \"$0\" \"$@\"";  // the index is the one file beyond the limit
  RunResult r = run_in_shell(dir, script, {"--split", "parts", "big.ged", "R"});
  EXPECT_EQ(r.exit_code, 2);
  EXPECT_EQ(r.err, "kinprint-report: cannot write parts/index.txt: " + std::string(std::strerror(EFBIG)) + "\n");
  EXPECT_EQ(names_in(dir.path()), std::vector<std::string>{"big.ged"});

  ASSERT_EQ(run(dir, {"--split", "parts", "big.ged", "C7"}).exit_code, 0);
  const std::string index = dir.read("parts/index.txt");
  r = run_in_shell(dir, script, {"--split", "parts", "big.ged", "R"});
  EXPECT_EQ(r.exit_code, 2);
  EXPECT_EQ(names_in(dir.file("parts")), (std::vector<std::string>{"01-C7.txt", "index.txt"}));
  EXPECT_EQ(dir.read("parts/index.txt"), index);
  EXPECT_EQ(names_in(dir.path()), (std::vector<std::string>{"big.ged", "parts"}));
}

// FILE.ged `-`, which the manual gives as standard input, was opened as a
// file named "-": "cannot read -: No such file or directory".
TEST(KinprintReport, ADashFileIsReadFromStandardInput) {
  TempDir dir;
  dir.write("family.ged", FAMILY);
  for (const char* script : {"exec \"$0\" \"$@\" <family.ged", "cat family.ged | \"$0\" \"$@\""}) {
    SCOPED_TRACE(script);
    RunResult r = run_in_shell(dir, script, {"-", "Anna Miller"});
    EXPECT_EQ(r.exit_code, 0) << r.err;
    EXPECT_EQ(r.out, REPORT);
    r = run_in_shell(dir, script, {"--find", "holt", "-"});
    EXPECT_EQ(r.exit_code, 0) << r.err;
    EXPECT_EQ(r.out.rfind("@I2@  Jacob HOLT", 0), 0u) << r.out;
  }
  RunResult r = run_in_shell(dir, "exec \"$0\" \"$@\" </dev/null", {"-", "I1"});
  EXPECT_EQ(r.exit_code, 3);
  EXPECT_EQ(r.err, "kinprint-report: standard input is not a GEDCOM file: it holds no line\n");
  r = run_in_shell(dir, "exec \"$0\" \"$@\" <&-", {"-", "I1"});
  EXPECT_EQ(r.exit_code, 2);
  EXPECT_EQ(r.err, "kinprint-report: cannot read standard input: " + std::string(std::strerror(EBADF)) + "\n");
}

// The report and the --find list to a full standard output were told as
// "cannot write the report" and "cannot write the list", where the manual
// and the README give "cannot write standard output: REASON".
// /dev/zero was read up to 2 GiB (and as much memory) before it was
// refused as too large: a NUL makes a file no text, refused at its line
// (exit 3) as soon as it is read; NULs after the trailer count for nothing,
// as everything there does.
TEST(KinprintReport, ANulIsRefusedAtItsLineAndEndsAStreamAtOnce) {
  TempDir dir;
  dir.write("family.ged", FAMILY);
  struct Case {
    const char* what;
    std::string script;  // $0 kinprint-report
    int code;
    std::string out, err;
  } cases[] = {
      {"/dev/zero", "exec \"$0\" /dev/zero I1", 3, "",
       "kinprint-report: /dev/zero is not a GEDCOM file: line 1 holds a NUL byte (a GEDCOM file is text)\n"},
      {"NULs without end through a pipe", "exec \"$0\" - I1 < <(cat /dev/zero)", 3, "",
       "kinprint-report: standard input is not a GEDCOM file: line 1 holds a NUL byte (a GEDCOM file is text)\n"},
      {"NULs without end after the trailer", "exec \"$0\" - I1 < <(cat family.ged /dev/zero)", 0, REPORT, ""},
      {"a NUL in a name", "exec \"$0\" - I1 < <(sed 's/Peter/Pe\\x00ter/' family.ged)", 3, "",
       "kinprint-report: standard input is not a GEDCOM file: line 12 holds a NUL byte (a GEDCOM file is text)\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    RunOptions o;
    o.args = {"-c", c.script, KINPRINT_REPORT};
    o.cwd = dir.path();
    o.timeout_seconds = 20;
    const RunResult r = fakes::run_built_program("/bin/bash", o);
    EXPECT_FALSE(r.timed_out);
    EXPECT_EQ(r.exit_code, c.code);
    EXPECT_EQ(r.out, c.out);
    EXPECT_EQ(r.err, c.err);
    EXPECT_LT(r.cpu_seconds, 2.0);
  }
}

TEST(KinprintReport, AFullStandardOutputIsToldAsStandardOutput) {
  TempDir dir;
  dir.write("family.ged", FAMILY);
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"family.ged", "I1"}, {"--find", "holt", "family.ged"}}) {
    SCOPED_TRACE(args[0]);
    const RunResult r = run_in_shell(dir, "exec \"$0\" \"$@\" >/dev/full", args);
    EXPECT_EQ(r.exit_code, 2);
    EXPECT_EQ(r.err, "kinprint-report: cannot write standard output: " + std::string(std::strerror(ENOSPC)) + "\n");
  }
}

TEST(KinprintReport, HelpAndVersion) {
  TempDir dir;
  RunResult r = run(dir, {"--help"});
  EXPECT_EQ(r.exit_code, 0);
  EXPECT_EQ(r.out.rfind("usage: kinprint-report [options] FILE.ged PERSON\n", 0), 0u);
  r = run(dir, {"--version"});
  EXPECT_EQ(r.exit_code, 0);
  EXPECT_EQ(r.out.rfind("kinprint-report ", 0), 0u);
}

}  // namespace
}  // namespace kin

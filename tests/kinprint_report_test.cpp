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
      {{"missing.ged", "I1"}, 2, "kinprint-report: cannot read missing.ged: No such file or directory\n"},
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
  std::vector<std::string> names;
  for (const auto& e : std::filesystem::directory_iterator(dir.path())) names.push_back(e.path().filename());
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"anna.txt", "family.ged"}));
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

// What every program that writes a file (kinprint-report -o, kinprint-chart,
// kinprint-preview) does to what stands at OUTPUT: a link's target, a file
// nobody may write, a file in a folder that takes no new file. A run that
// fails leaves it as it was; one that succeeds replaces it whole.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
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

const std::string FAMILY = std::string(KINPRINT_EXAMPLES) + "/family.ged";

struct Program {
  const char* name;
  const char* output;  // the file name it writes, whose extension names the format
  std::vector<std::string> (*args)(const TempDir& dir, const std::string& output);
};

const Program PROGRAMS[] = {
    {KINPRINT_REPORT, "anna.txt",
     [](const TempDir& dir, const std::string& out) {
       return std::vector<std::string>{"-o", out, dir.file("family.ged"), "Anna Miller"};
     }},
    {KINPRINT_CHART, "anna.pdf",
     [](const TempDir& dir, const std::string& out) {
       return std::vector<std::string>{dir.file("family.ged"), "Anna Miller", out};
     }},
    {KINPRINT_PREVIEW, "anna.png",
     [](const TempDir& dir, const std::string& out) { return std::vector<std::string>{dir.file("anna.prn"), out}; }},
};

// A folder with the inputs all three programs read, readable by anyone.
void prepare(const TempDir& dir) {
  ASSERT_EQ(chmod(dir.path().c_str(), 0755), 0);
  dir.write("family.ged", fakes::read_file(FAMILY));
  RunOptions o;
  o.args = {"--ibm", dir.file("family.ged"), "Anna Miller", dir.file("anna.prn")};
  ASSERT_EQ(fakes::run_built_program(KINPRINT_CHART, o).exit_code, 0);
}

// PROGRAM writing to OUTPUT, under `ulimit -f 1` (512 bytes, less than
// any of the outputs) when LIMITED.
RunResult write(const Program& p, const TempDir& dir, const std::string& output, bool limited,
                bool unprivileged = false) {
  RunOptions o;
  o.args = {"-c", std::string(limited ? "ulimit -f 1; " : "") + "exec \"$0\" \"$@\"", p.name};
  for (const std::string& a : p.args(dir, output)) o.args.push_back(a);
  o.unprivileged = unprivileged;
  o.timeout_seconds = 120;
  return fakes::run_built_program("/bin/sh", o);
}

std::vector<std::string> names_in(const std::string& folder) {
  std::vector<std::string> names;
  for (const auto& e : std::filesystem::directory_iterator(folder)) names.push_back(e.path().filename());
  std::sort(names.begin(), names.end());
  return names;
}

bool has(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

const char* const OLD = "what stood there before";

// A failed run once truncated the file that a link at OUTPUT points to, and
// left it empty or half written.
TEST(EveryProgramsOutput, AFailedRunThroughALinkLeavesTheLinkedFileWhole) {
  for (const Program& p : PROGRAMS) {
    SCOPED_TRACE(p.name);
    TempDir dir;
    prepare(dir);
    dir.write(p.output, OLD);
    const std::string link = dir.file("link");
    ASSERT_EQ(symlink(p.output, link.c_str()), 0);
    const std::string linked = dir.file(std::string("link.") + (std::strrchr(p.output, '.') + 1));
    ASSERT_EQ(symlink("link", linked.c_str()), 0);  // the extension names the format
    RunResult r = write(p, dir, linked, true);
    EXPECT_EQ(r.exit_code, 2) << r.err;
    EXPECT_TRUE(has(r.err, "cannot write " + linked + ": " + std::strerror(EFBIG))) << r.err;
    EXPECT_EQ(dir.read(p.output), OLD);
    const std::vector<std::string> names = names_in(dir.path());

    r = write(p, dir, linked, false);
    EXPECT_EQ(r.exit_code, 0) << r.err;
    EXPECT_NE(dir.read(p.output), OLD);
    EXPECT_GT(dir.read(p.output).size(), 512u);
    EXPECT_TRUE(std::filesystem::is_symlink(link));
    EXPECT_TRUE(std::filesystem::is_symlink(linked));
    EXPECT_EQ(names_in(dir.path()), names);  // no temporary file left
  }
}

// A write-protected OUTPUT (mode 444) was silently replaced by the rename;
// it is refused as the shell refuses it, to root too.
TEST(EveryProgramsOutput, AFileNobodyMayWriteIsRefused) {
  for (const Program& p : PROGRAMS) {
    SCOPED_TRACE(p.name);
    TempDir dir;
    prepare(dir);
    dir.write(p.output, OLD);
    const std::string out = dir.file(p.output);
    ASSERT_EQ(chmod(out.c_str(), 0444), 0);
    const RunResult r = write(p, dir, out, false);
    EXPECT_EQ(r.exit_code, 2) << r.err;
    EXPECT_TRUE(has(r.err, "cannot write " + out + ": Permission denied\n")) << r.err;
    EXPECT_EQ(dir.read(p.output), OLD);
  }
}

// A writable file in a folder that takes no new file was truncated when the
// run began, so a run that then failed left it empty.
TEST(EveryProgramsOutput, AFileInAFolderThatTakesNoNewFileIsWrittenOnlyWhenComplete) {
  for (const Program& p : PROGRAMS) {
    SCOPED_TRACE(p.name);
    TempDir dir;
    prepare(dir);
    const std::string sealed = dir.file("sealed");
    ASSERT_EQ(mkdir(sealed.c_str(), 0755), 0);
    dir.write(std::string("sealed/") + p.output, OLD);
    const std::string out = sealed + "/" + p.output;
    ASSERT_EQ(chmod(out.c_str(), 0666), 0);
    ASSERT_EQ(chmod(sealed.c_str(), 0555), 0);
    RunResult r = write(p, dir, out, true, true);
    EXPECT_EQ(r.exit_code, 2) << r.err;
    EXPECT_TRUE(has(r.err, "cannot write " + out + ": " + std::strerror(EFBIG))) << r.err;
    EXPECT_EQ(fakes::read_file(out), OLD);

    r = write(p, dir, out, false, true);
    EXPECT_EQ(r.exit_code, 0) << r.err;
    EXPECT_NE(fakes::read_file(out), OLD);
    EXPECT_GT(fakes::read_file(out).size(), 512u);
    EXPECT_EQ(names_in(sealed), std::vector<std::string>{p.output});
    chmod(sealed.c_str(), 0755);
  }
}

}  // namespace
}  // namespace kin

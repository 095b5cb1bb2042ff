// What every program that writes a file (kinprint-report -o, kinprint-chart,
// kinprint-preview) does to what stands at OUTPUT: a link's target, a file
// nobody may write, a file in a folder that takes no new file. A run that
// fails leaves it as it was; one that succeeds replaces it whole.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "testing/child_process.h"

namespace kin {
namespace {

using fakes::RunOptions;
using fakes::RunResult;
using fakes::names_in;
using fakes::TempDir;

const std::string FAMILY = std::string(KINPRINT_EXAMPLES) + "/family.ged";
const std::string WIDEST = std::string(KINPRINT_EXAMPLES) + "/widest.txt";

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
    {KINPRINT_CHART, "anna.svg",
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

// The --split of kinprint-report or kinprint-chart: its program, and the
// `ulimit -f` (in 512-byte blocks) its first file outgrows.
struct Split {
  const char* program;
  int limit;
  const char* file;  // the file a split of I1 writes beside index.txt
};

const Split SPLITS[] = {
    {KINPRINT_REPORT, 1, "01-I1.txt"},
    {KINPRINT_CHART, 100, "01-I1.prn"},
};

RunResult split(const Split& s, const TempDir& dir, const std::string& person, int limit = 0) {
  RunOptions o;
  o.args = {"-c", (limit > 0 ? "ulimit -f " + std::to_string(limit) + "; " : std::string()) + "exec \"$0\" \"$@\"",
            s.program, "--split", dir.file("parts"), dir.file("family.ged"), person};
  o.timeout_seconds = 120;
  return fakes::run_built_program("/bin/sh", o);
}

// A split that failed part way once left the files written so far and no
// index, and a second split left the first one's files that its index did
// not name. For both programs the folder now holds one whole split, or
// nothing, and a folder holding anything else is refused.
TEST(EveryProgramsOutput, ASplitFolderIsWrittenWholeOrLeftAsItWas) {
  for (const Split& s : SPLITS) {
    SCOPED_TRACE(s.program);
    TempDir dir;
    prepare(dir);
    const std::vector<std::string> inputs = names_in(dir.path());
    RunResult r = split(s, dir, "I1", s.limit);
    EXPECT_EQ(r.exit_code, 2) << r.err;
    EXPECT_TRUE(has(r.err, "cannot write " + dir.file("parts/") + s.file + ": " + std::strerror(EFBIG))) << r.err;
    EXPECT_EQ(names_in(dir.path()), inputs);

    r = split(s, dir, "I1");
    ASSERT_EQ(r.exit_code, 0) << r.err;
    EXPECT_EQ(names_in(dir.file("parts")), (std::vector<std::string>{s.file, "index.txt"}));
    const std::string index = dir.read("parts/index.txt");
    r = split(s, dir, "I3", s.limit);
    EXPECT_EQ(r.exit_code, 2) << r.err;
    EXPECT_EQ(names_in(dir.file("parts")), (std::vector<std::string>{s.file, "index.txt"}));
    EXPECT_EQ(dir.read("parts/index.txt"), index);

    // Peter Holt's split replaces Anna Miller's whole.
    r = split(s, dir, "I3");
    ASSERT_EQ(r.exit_code, 0) << r.err;
    std::vector<std::string> second = names_in(dir.file("parts"));
    EXPECT_EQ(second.size(), 2u);
    EXPECT_EQ(std::count(second.begin(), second.end(), s.file), 0);
    EXPECT_NE(dir.read("parts/index.txt"), index);

    dir.write("parts/notes.txt", "mine");
    r = split(s, dir, "I1");
    EXPECT_EQ(r.exit_code, 2) << r.err;
    EXPECT_TRUE(has(r.err, "cannot write " + dir.file("parts") +
                               ": it holds notes.txt, which no earlier split wrote (give a new or an empty folder)\n"))
        << r.err;
    second.push_back("notes.txt");
    std::sort(second.begin(), second.end());
    EXPECT_EQ(names_in(dir.file("parts")), second);
    EXPECT_EQ(names_in(dir.path()).size(), inputs.size() + 1);  // no hidden folder beside it
  }
}

// Starts PROGRAM with ARGS, its output and messages thrown away and no core
// file (SIGXCPU and SIGQUIT would leave one); its process id.
pid_t start(const std::string& program, const std::vector<std::string>& args) {
  const pid_t pid = fork();
  if (pid == 0) {
    const int null = open("/dev/null", O_RDWR);
    for (const int fd : {0, 1, 2}) dup2(null, fd);
    const rlimit no_core{0, 0};
    setrlimit(RLIMIT_CORE, &no_core);
    std::vector<char*> argv = {const_cast<char*>(program.c_str())};
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    execv(program.c_str(), argv.data());
    _exit(127);
  }
  return pid;
}

// True once FOLDER holds a hidden file, before PID ends (or 60 s pass).
bool temporary_file_appears(const std::string& folder, pid_t pid) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (std::chrono::steady_clock::now() < deadline) {
    for (const std::string& name : names_in(folder))
      if (name[0] == '.') return true;
    int status = 0;
    if (waitpid(pid, &status, WNOHANG) == pid) return false;
    std::this_thread::sleep_for(std::chrono::microseconds(200));
  }
  return false;
}

// Only SIGHUP, SIGINT and SIGTERM once removed the hidden temporary file of
// kinprint-chart and kinprint-preview; SIGQUIT, SIGXCPU, SIGUSR1 and
// SIGALRM left it (a megabyte or more) beside OUTPUT. Each signal is sent
// while the picture is being written (1200 dpi: seconds of it).
TEST(EveryProgramsOutput, EverySignalThatEndsTheRunRemovesItsTemporaryFile) {
  TempDir inputs;
  RunOptions o;
  o.args = {WIDEST, inputs.file("widest.prn")};
  ASSERT_EQ(fakes::run_built_program(KINPRINT_CHART, o).exit_code, 0);
  const std::pair<const char*, std::vector<std::string>> runs[] = {
      {KINPRINT_CHART, {"--dpi", "1200", WIDEST}},
      {KINPRINT_PREVIEW, {"--dpi", "1200", inputs.file("widest.prn")}},
  };
  for (const auto& [program, args] : runs) {
    for (const int sig : {SIGHUP, SIGQUIT, SIGUSR1, SIGUSR2, SIGALRM, SIGVTALRM, SIGPROF, SIGXCPU, SIGPOLL}) {
      SCOPED_TRACE(std::string(program) + ", " + strsignal(sig));
      TempDir dir;
      dir.write("chart.pdf", OLD);
      std::vector<std::string> with_output = args;
      with_output.push_back(dir.file("chart.pdf"));
      const pid_t pid = start(program, with_output);
      const bool appeared = temporary_file_appears(dir.path(), pid);
      kill(pid, sig);
      int status = 0;
      waitpid(pid, &status, 0);
      ASSERT_TRUE(appeared) << "the run ended before its temporary file was seen";
      ASSERT_TRUE(WIFSIGNALED(status)) << "exit " << WEXITSTATUS(status);
      EXPECT_EQ(WTERMSIG(status), sig);
      EXPECT_EQ(names_in(dir.path()), std::vector<std::string>{"chart.pdf"});
      EXPECT_EQ(dir.read("chart.pdf"), OLD);
    }
  }
}

// SIGPIPE was not among the signals the programs catch: a message written
// to a standard error whose reader had gone (`2>&1 | true`) while the
// picture was being made ended the run and left its hidden temporary file
// beside OUTPUT. The paper configuration's note is such a message.
TEST(EveryProgramsOutput, AStandardErrorWithNoReaderLeavesNoTemporaryFile) {
  TempDir inputs;
  RunOptions o;
  o.args = {FAMILY, "I1", inputs.file("family.prn")};
  ASSERT_EQ(fakes::run_built_program(KINPRINT_CHART, o).exit_code, 0);
  const std::pair<const char*, std::vector<std::string>> runs[] = {
      {KINPRINT_CHART, {FAMILY, "I1"}},
      {KINPRINT_PREVIEW, {inputs.file("family.prn")}},
  };
  for (const auto& [program, args] : runs) {
    SCOPED_TRACE(program);
    TempDir dir;
    dir.write("chart.pdf", OLD);
    int ends[2];
    ASSERT_EQ(pipe(ends), 0);
    close(ends[0]);
    const pid_t pid = fork();
    if (pid == 0) {
      const int null = open("/dev/null", O_RDWR);
      dup2(null, 0);
      dup2(null, 1);
      dup2(ends[1], 2);
      setenv("PAPERCONF", "/dev/zero", 1);
      signal(SIGPIPE, SIG_DFL);  // as a shell starts a pipeline's programs
      std::vector<std::string> all = args;
      all.push_back(dir.file("chart.pdf"));
      std::vector<char*> argv = {const_cast<char*>(program)};
      for (std::string& a : all) argv.push_back(a.data());
      argv.push_back(nullptr);
      execv(program, argv.data());
      _exit(127);
    }
    close(ends[1]);
    int status = 0;
    waitpid(pid, &status, 0);
    ASSERT_TRUE(WIFSIGNALED(status)) << "exit " << WEXITSTATUS(status);
    EXPECT_EQ(WTERMSIG(status), SIGPIPE);
    EXPECT_EQ(names_in(dir.path()), std::vector<std::string>{"chart.pdf"});
    EXPECT_EQ(dir.read("chart.pdf"), OLD);
  }
}

// `kinprint-chart --text FILE >> FILE` (and a book's --text, and --find)
// and `kinprint-preview --text STREAM >> STREAM` (or --stats) appended what
// they print to the very file they read, as kinprint-report once did.
TEST(EveryProgramsOutput, StandardOutputThatIsTheInputIsRefused) {
  TempDir dir;
  RunOptions o;
  o.args = {FAMILY, "I1", dir.file("family.prn")};
  ASSERT_EQ(fakes::run_built_program(KINPRINT_CHART, o).exit_code, 0);
  const std::string stream = dir.read("family.prn");
  const std::string family = fakes::read_file(FAMILY);
  dir.write("family.ged", family);
  const std::string chart = "kinprint-chart: standard output is INPUT itself\n";
  const std::string preview = "kinprint-preview: standard output is the STREAM itself: give it another file\n";
  const struct {
    const char* program;
    std::vector<std::string> args;
    const char* input;
    const std::string& says;
  } cases[] = {
      {KINPRINT_CHART, {"--text", "family.ged", "I1"}, "family.ged", chart},
      {KINPRINT_CHART, {"--book", "--text", "family.ged", "I1"}, "family.ged", chart},
      {KINPRINT_CHART, {"--find", "holt", "family.ged"}, "family.ged", chart},
      {KINPRINT_CHART, {"--text", "-", "I1"}, "family.ged", chart},
      {KINPRINT_PREVIEW, {"--text", "family.prn"}, "family.prn", preview},
      {KINPRINT_PREVIEW, {"--stats", "family.prn"}, "family.prn", preview},
  };
  for (const auto& c : cases) {
    for (const std::string redirect : {" >>", " 1<>"}) {
      const std::string script = "exec \"$0\" \"$@\" <" + std::string(c.input) + redirect + c.input;
      SCOPED_TRACE(std::string(c.program) + " " + c.args[0] + ": " + script);
      RunOptions r;
      r.args = {"-c", script, c.program};
      r.args.insert(r.args.end(), c.args.begin(), c.args.end());
      r.cwd = dir.path();
      const RunResult run = fakes::run_built_program("/bin/sh", r);
      EXPECT_EQ(run.exit_code, 1);
      EXPECT_EQ(run.err.substr(0, c.says.size()), c.says);
      EXPECT_EQ(dir.read("family.ged"), family);
      EXPECT_EQ(dir.read("family.prn"), stream);
    }
  }
}

// With standard error closed (`2>&-`), the temporary file of OUTPUT took
// its number, and what the run said (the paper configuration's note) was
// written into the picture: the PDF began "kinprint-preview: the paper
// configuration ...". A closed standard output still fails as closed.
TEST(EveryProgramsOutput, AClosedStandardErrorIsNotWrittenIntoTheOutput) {
  TempDir dir;
  RunOptions o;
  o.args = {FAMILY, "I1", dir.file("family.prn")};
  ASSERT_EQ(fakes::run_built_program(KINPRINT_CHART, o).exit_code, 0);
  const std::pair<const char*, std::vector<std::string>> runs[] = {
      {KINPRINT_CHART, {FAMILY, "I1", "chart.pdf"}},
      {KINPRINT_CHART, {"--index", FAMILY, "I1", "chart.pdf"}},
      {KINPRINT_PREVIEW, {"family.prn", "chart.pdf"}},
  };
  for (const auto& [program, args] : runs) {
    SCOPED_TRACE(std::string(program) + " " + args[0]);
    RunOptions r;
    r.args = {"-c", "PAPERCONF=/dev/zero exec \"$0\" \"$@\" 2>&-", program};
    r.args.insert(r.args.end(), args.begin(), args.end());
    r.cwd = dir.path();
    ASSERT_EQ(fakes::run_built_program("/bin/sh", r).exit_code, 0);
    const std::string pdf = dir.read("chart.pdf");
    EXPECT_EQ(pdf.rfind("%PDF-", 0), 0u) << pdf.substr(0, 80);
    EXPECT_EQ(pdf.find("kinprint-"), std::string::npos);
  }
  RunOptions r;
  r.args = {"-c", "exec \"$0\" --version >&-", KINPRINT_PREVIEW};
  const RunResult closed = fakes::run_built_program("/bin/sh", r);
  EXPECT_EQ(closed.exit_code, 2);
  EXPECT_EQ(closed.err, "kinprint-preview: cannot write standard output: " + std::string(std::strerror(EBADF)) + "\n");
}

// kinprint-preview named a standard input it could not read "-" ("cannot
// read -: Bad file descriptor"), where its last line and the other programs
// say "standard input".
TEST(EveryProgramsOutput, AStandardInputThatCannotBeReadIsNamedSo) {
  const std::string ebadf = std::strerror(EBADF);
  const struct {
    const char* program;
    std::vector<std::string> args;
    int exit_code;
    std::string says;
  } cases[] = {
      {KINPRINT_PREVIEW, {"-", "out.png"}, 2, "kinprint-preview: cannot read standard input: " + ebadf + "\n"},
      {KINPRINT_CHART, {"-", "out.png"}, 3, "kinprint-chart: Sorry, I can't read standard input: " + ebadf + "\n"},
      {KINPRINT_REPORT, {"-", "I1"}, 2, "kinprint-report: cannot read standard input: " + ebadf + "\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.program);
    TempDir dir;
    RunOptions r;
    r.args = {"-c", "exec \"$0\" \"$@\" <&-", c.program};
    r.args.insert(r.args.end(), c.args.begin(), c.args.end());
    r.cwd = dir.path();
    const RunResult run = fakes::run_built_program("/bin/sh", r);
    EXPECT_EQ(run.exit_code, c.exit_code);
    EXPECT_EQ(run.err.substr(0, c.says.size()), c.says);
    EXPECT_EQ(names_in(dir.path()), std::vector<std::string>{});
  }
}

}  // namespace
}  // namespace kin

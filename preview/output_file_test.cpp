// What kinprint-preview does to what stands at OUTPUT: a failed write
// never deletes a device, a link or a file it did not make, never leaves
// half a picture, and the stream is never replaced by its own picture.
#include "platform/output/output_file.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "testing/printer_streams.h"
#include "testing/child_process.h"
#include "testing/preview_runs.h"

namespace kin::preview {
namespace {


// The preview run by `sh -c SCRIPT` with "$0" the preview, for limits and
// redirections a test cannot set on its own process.
RunResult preview_in_shell(const std::string& script, const std::vector<std::string>& args) {
  RunOptions o;
  o.args = {"-c", script, KINPRINT_PREVIEW};
  o.args.insert(o.args.end(), args.begin(), args.end());
  o.timeout_seconds = 120;
  return run_built_program("/bin/sh", o);
}

// The names in the test's folder, sorted.
std::vector<std::string> names_in(const TempDir& dir) { return kin::fakes::names_in(dir.path()); }

std::string chart() {
  std::vector<fakes::Unit> units(7);  // two sheets: the PNG is about 10 KiB
  for (fakes::Unit& u : units) fakes::draw_box(u, 1);
  return fakes::ibm8_chart(units);
}

TEST(OutputFile, AFailedWriteNeverDeletesADeviceOrALinkAtOutput) {
  TempDir dir;
  dir.write("chart.prn", chart());
  const std::string prn = dir.file("chart.prn");
  ASSERT_EQ(symlink("/dev/full", dir.file("full.png").c_str()), 0);
  const std::string path = dir.file("full.png");
  for (const char* format : {"png", "pdf"}) {
    const RunResult r = preview({"--format", format, prn, path});
    EXPECT_EQ(r.exit_code, 2) << r.err;
    EXPECT_TRUE(has(r.err, "kinprint-preview: cannot write " + path + ": No space left on device\n")) << r.err;
    char target[64] = {};
    ASSERT_EQ(readlink(path.c_str(), target, sizeof target - 1), 9) << "the link is gone";
    EXPECT_STREQ(target, "/dev/full");
  }
  // A device node of its own (only root may make one): written, never unlinked.
  const std::string node = dir.file("myfull");
  if (mknod(node.c_str(), S_IFCHR | 0666, makedev(1, 7)) == 0) {
    const RunResult r = preview({"--format", "png", prn, node});
    EXPECT_EQ(r.exit_code, 2) << r.err;
    EXPECT_TRUE(has(r.err, "cannot write " + node + ": No space left on device")) << r.err;
    struct stat st{};
    ASSERT_EQ(lstat(node.c_str(), &st), 0) << "the device node is gone";
    EXPECT_TRUE(S_ISCHR(st.st_mode));
  }
  // Standard output that cannot take the picture.
  const RunResult r = preview_in_shell("exec \"$0\" \"$@\" >/dev/full", {"--format", "png", prn, "-"});
  EXPECT_EQ(r.exit_code, 2) << r.err;
  EXPECT_TRUE(has(r.err, "kinprint-preview: cannot write standard output: No space left on device\n")) << r.err;
  EXPECT_EQ(std::filesystem::file_size(prn), chart().size());
}

// A run ended by a signal halfway through its picture leaves the file that
// stood there and no temporary file beside it.
TEST(OutputFile, ASignalDuringTheWriteRemovesTheTemporaryFile) {
  for (const int sig : {SIGHUP, SIGINT, SIGTERM}) {
    SCOPED_TRACE(strsignal(sig));
    TempDir dir;
    dir.write("chart.png", "the picture of yesterday");
    const pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      output::guard_output_signals();
      output::OutputFile out;
      if (!out.open(dir.file("chart.png"))) _exit(1);
      std::fputs("half a picture", out.stream());
      std::fflush(out.stream());
      raise(sig);
      _exit(2);  // not reached: the signal ends the process
    }
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFSIGNALED(status)) << "exit " << WEXITSTATUS(status);
    EXPECT_EQ(WTERMSIG(status), sig);
    EXPECT_EQ(dir.read("chart.png"), "the picture of yesterday");
    EXPECT_EQ(names_in(dir), std::vector<std::string>{"chart.png"});
  }
}

TEST(OutputFile, AFifoAtOutputIsWrittenAndKept) {
  TempDir dir;
  dir.write("chart.prn", chart());
  const std::string fifo = dir.file("pipe.png");
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  std::string received;
  std::thread reader([&] { received = kin::fakes::read_file(fifo); });
  const RunResult r = preview({dir.file("chart.prn"), fifo});
  reader.join();
  EXPECT_EQ(r.exit_code, 0) << r.err;
  EXPECT_EQ(received.substr(0, 4), "\x89PNG");
  struct stat st{};
  ASSERT_EQ(lstat(fifo.c_str(), &st), 0);
  EXPECT_TRUE(S_ISFIFO(st.st_mode));
}

// A file-size limit below the picture: the write fails with EFBIG, the
// preview says so and exits 2 (not killed by SIGXFSZ), and what stood at
// OUTPUT before is still there, whole; a new file is not left half written.
TEST(OutputFile, FileSizeLimitFailsTheWriteAndLeavesNoPartialFile) {
  for (const char* format : {"png", "pdf"}) {
    for (const bool existing : {false, true}) {
      SCOPED_TRACE(std::string(format) + (existing ? ", over an existing file" : ", a new file"));
      TempDir dir;
      dir.write("chart.prn", chart());
      const std::string out = dir.file(std::string("chart.") + format);
      if (existing) dir.write(std::string("chart.") + format, "the picture of yesterday");
      const RunResult r = preview_in_shell("ulimit -f 4; exec \"$0\" \"$@\"", {dir.file("chart.prn"), out});
      EXPECT_EQ(r.exit_code, 2) << r.err;
      EXPECT_TRUE(has(r.err, "kinprint-preview: cannot write " + out + ": File too large\n")) << r.err;
      EXPECT_TRUE(has(r.err, "wrote nothing\n")) << r.err;
      if (existing) {
        EXPECT_EQ(dir.read(std::string("chart.") + format), "the picture of yesterday");
        EXPECT_EQ(names_in(dir), (std::vector<std::string>{std::string("chart.") + format, "chart.prn"}));
      } else {
        EXPECT_EQ(names_in(dir), std::vector<std::string>{"chart.prn"});
      }
    }
  }
}

// A PDF whose writing failed was left to cairo unfinished, its pages and
// fonts never freed (LeakSanitizer ended such runs with its own exit code).
// Cairo now finishes it into nothing and the write's own error is told.
TEST(OutputFile, AFailedPdfWriteIsToldAndCairoFreesItsDocument) {
  TempDir dir;
  const std::string prn = small_chart(dir, KINPRINT_IBM);  // text, so fonts
  const std::string out = dir.file("chart.pdf");
  struct Case {
    const char* name;
    std::string script;
    std::vector<std::string> args;
    std::string message;
  };
  const Case cases[] = {
      {"a file past ulimit -f", "ulimit -f 4; exec \"$0\" \"$@\"", {prn, out},
       "cannot write " + out + ": File too large\n"},
      {"standard output that is full", "exec \"$0\" \"$@\" >/dev/full", {"--format", "pdf", prn, "-"},
       "cannot write standard output: No space left on device\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const RunResult r = preview_in_shell(c.script, c.args);
    EXPECT_EQ(r.exit_code, 2) << r.err;
    EXPECT_TRUE(has(r.err, "kinprint-preview: " + c.message)) << r.err;
    EXPECT_FALSE(has(r.err, "LeakSanitizer")) << r.err;
  }
  EXPECT_EQ(names_in(dir), std::vector<std::string>{"chart.prn"});
}

TEST(OutputFile, ReplacesARegularFileWholeAndKeepsItsMode) {
  TempDir dir;
  dir.write("chart.prn", chart());
  dir.write("chart.png", "old");
  const std::string out = dir.file("chart.png");
  ASSERT_EQ(chmod(out.c_str(), 0640), 0);
  const RunResult r = preview({dir.file("chart.prn"), out});
  ASSERT_EQ(r.exit_code, 0) << r.err;
  EXPECT_EQ(dir.read("chart.png").substr(0, 4), "\x89PNG");
  struct stat st{};
  ASSERT_EQ(stat(out.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0640u);
  EXPECT_EQ(names_in(dir), (std::vector<std::string>{"chart.png", "chart.prn"}));

  // Through a link, the file it points to is written and the link stays.
  ASSERT_EQ(symlink("chart.png", dir.file("link.png").c_str()), 0);
  ASSERT_EQ(preview({dir.file("chart.prn"), dir.file("link.png")}).exit_code, 0);
  struct stat link{};
  ASSERT_EQ(lstat(dir.file("link.png").c_str(), &link), 0);
  EXPECT_TRUE(S_ISLNK(link.st_mode));
}

TEST(OutputFile, SameFileAsStreamAndOutputIsRefusedBeforeAnythingIsWritten) {
  TempDir dir;
  const std::string bytes = chart();
  dir.write("chart.prn", bytes);
  const std::string prn = dir.file("chart.prn");
  ASSERT_EQ(link(prn.c_str(), dir.file("hard.png").c_str()), 0);
  ASSERT_EQ(symlink("chart.prn", dir.file("soft.png").c_str()), 0);
  for (const std::string& out : {prn, dir.file("hard.png"), dir.file("soft.png")}) {
    const RunResult r = preview({"--format", "png", prn, out});
    EXPECT_EQ(r.exit_code, 1) << out << ": " << r.err;
    EXPECT_TRUE(has(r.err, "OUTPUT '" + out + "' is the STREAM itself")) << r.err;
  }
  // Standard input and standard output both the stream's file.
  const RunResult r = preview_in_shell("f=$1; shift; exec \"$0\" \"$@\" <\"$f\" 1<>\"$f\"", {prn, "--format", "png", "-", "-"});
  EXPECT_EQ(r.exit_code, 1) << r.err;
  EXPECT_EQ(dir.read("chart.prn"), bytes);
  EXPECT_EQ(names_in(dir), (std::vector<std::string>{"chart.prn", "hard.png", "soft.png"}));
}

}  // namespace
}  // namespace kin::preview

// What an OutputFile does to what stands at its path, whatever the run
// does meanwhile: a link's target, a file in a folder that takes no new
// file, a file nobody may write, a signal.
#include "platform/output/output_file.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "platform/output/output_folder.h"
#include "testing/child_process.h"

namespace kin::output {
namespace {

using fakes::names_in;
using fakes::TempDir;

mode_t mode_of(const std::string& path) {
  struct stat st{};
  return stat(path.c_str(), &st) == 0 ? st.st_mode & 07777 : 0;
}

bool is_link(const std::string& path) {
  struct stat st{};
  return lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode);
}

// Runs STEPS in a child process, as nobody when UNPRIVILEGED (and the tests
// run as root); its exit code (0: every step held), or 128 + its signal.
int in_child(const std::function<int()>& steps, bool unprivileged = false) {
  std::fflush(nullptr);
  const pid_t pid = fork();
  if (pid == 0) {
    if (unprivileged && !fakes::become_unprivileged()) _exit(100);
    _exit(steps());
  }
  int status = 0;
  waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

// Writes BYTES through an OutputFile at PATH and commits it or not.
bool write(const std::string& path, const std::string& bytes, bool commit, std::string* error = nullptr) {
  OutputFile out;
  if (!out.open(path)) {
    if (error != nullptr) *error = out.error();
    return false;
  }
  std::fputs(bytes.c_str(), out.stream());
  if (!commit) return true;
  const bool ok = out.commit();
  if (error != nullptr) *error = out.error();
  return ok;
}

// A failed run once truncated the file a link at OUTPUT points to, and wrote
// half its output there.
TEST(OutputFile, AFailedRunThroughALinkLeavesTheLinkedFileWhole) {
  TempDir dir;
  dir.write("chart.pdf", "yesterday's chart");
  ASSERT_EQ(chmod(dir.file("chart.pdf").c_str(), 0640), 0);
  ASSERT_EQ(symlink("chart.pdf", dir.file("link.pdf").c_str()), 0);
  ASSERT_EQ(symlink("link.pdf", dir.file("link2.pdf").c_str()), 0);  // a chain of links
  ASSERT_EQ(symlink("missing.pdf", dir.file("nowhere.pdf").c_str()), 0);

  for (const char* link : {"link.pdf", "link2.pdf"}) {
    EXPECT_TRUE(write(dir.file(link), "half a chart", false));
    EXPECT_EQ(dir.read("chart.pdf"), "yesterday's chart") << link;
  }
  EXPECT_TRUE(write(dir.file("nowhere.pdf"), "half a chart", false));
  EXPECT_FALSE(dir.exists("missing.pdf"));
  EXPECT_EQ(names_in(dir.path()), (std::vector<std::string>{"chart.pdf", "link.pdf", "link2.pdf", "nowhere.pdf"}));

  // Completed, the linked file is replaced, keeping its mode; the links stay.
  EXPECT_TRUE(write(dir.file("link2.pdf"), "today's chart", true));
  EXPECT_EQ(dir.read("chart.pdf"), "today's chart");
  EXPECT_EQ(mode_of(dir.file("chart.pdf")), 0640u);
  EXPECT_TRUE(write(dir.file("nowhere.pdf"), "a new chart", true));
  EXPECT_EQ(dir.read("missing.pdf"), "a new chart");
  for (const char* link : {"link.pdf", "link2.pdf", "nowhere.pdf"}) EXPECT_TRUE(is_link(dir.file(link))) << link;

  ASSERT_EQ(symlink("loop.pdf", dir.file("loop.pdf").c_str()), 0);
  std::string error;
  EXPECT_FALSE(write(dir.file("loop.pdf"), "x", true, &error));
  EXPECT_EQ(error, "cannot write " + dir.file("loop.pdf") + ": " + std::strerror(ELOOP));
}

// A writable file in a folder that takes no new file was once truncated when
// the run began, so a failed run left it empty.
TEST(OutputFile, AFileInAFolderThatTakesNoNewFileIsTouchedOnlyWhenTheOutputIsComplete) {
  TempDir dir;
  std::filesystem::create_directory(dir.file("sealed"));
  dir.write("sealed/report.txt", "an earlier report\n");
  const std::string path = dir.file("sealed/report.txt");
  ASSERT_EQ(chmod(dir.path().c_str(), 0755), 0);
  ASSERT_EQ(chmod(path.c_str(), 0666), 0);
  ASSERT_EQ(chmod(dir.file("sealed").c_str(), 0555), 0);
  const std::string big(3 << 20, 'x');
  const int code = in_child(
      [&] {
        if (write(path, "half", false)) {
          if (fakes::read_file(path) != "an earlier report\n") return 1;
        } else {
          return 2;
        }
        // Beyond the file-size limit: refused before the old file is touched.
        signal(SIGXFSZ, SIG_IGN);
        const rlimit limit{1 << 20, RLIM_INFINITY};
        setrlimit(RLIMIT_FSIZE, &limit);
        std::string error;
        if (write(path, big, true, &error)) return 3;
        if (error != "cannot write " + path + ": " + std::strerror(EFBIG)) return 4;
        if (fakes::read_file(path) != "an earlier report\n") return 5;
        const rlimit no_limit{RLIM_INFINITY, RLIM_INFINITY};
        setrlimit(RLIMIT_FSIZE, &no_limit);
        // Complete, it is written over the old file, shorter or longer.
        if (!write(path, "new\n", true) || fakes::read_file(path) != "new\n") return 6;
        if (!write(path, "a longer report\n", true) || fakes::read_file(path) != "a longer report\n") return 7;
        // Past what is held in memory, the rest waits in an unnamed file.
        const std::string huge = std::string(65 << 20, 'y') + "end";
        if (!write(path, huge, true) || fakes::read_file(path) != huge) return 8;
        return 0;
      },
      true);
  EXPECT_EQ(code, 0);
  EXPECT_EQ(names_in(dir.file("sealed")), std::vector<std::string>{"report.txt"});
  chmod(dir.file("sealed").c_str(), 0755);
}

// The rename once replaced a file nobody may write; root too is refused it,
// as the owner's plain wish.
TEST(OutputFile, AFileNobodyMayWriteIsRefused) {
  TempDir dir;
  dir.write("report.txt", "kept\n");
  ASSERT_EQ(chmod(dir.file("report.txt").c_str(), 0444), 0);
  ASSERT_EQ(symlink("report.txt", dir.file("link.txt").c_str()), 0);
  for (const char* name : {"report.txt", "link.txt"}) {
    std::string error;
    EXPECT_FALSE(write(dir.file(name), "new\n", true, &error));
    EXPECT_EQ(error, "cannot write " + dir.file(name) + ": Permission denied");
  }
  EXPECT_EQ(dir.read("report.txt"), "kept\n");
  EXPECT_EQ(names_in(dir.path()), (std::vector<std::string>{"link.txt", "report.txt"}));
}

// Only SIGHUP, SIGINT and SIGTERM once removed the temporary file; every
// signal whose default ends the process does now, and the temporary folder
// of a set too, and the process still ends by that signal.
TEST(OutputFile, EverySignalThatEndsTheProcessRemovesTheTemporaryFiles) {
  for (const int sig : {SIGHUP, SIGINT, SIGQUIT, SIGTERM, SIGUSR1, SIGUSR2, SIGALRM, SIGVTALRM, SIGPROF,
                        SIGXCPU, SIGPOLL, SIGPIPE}) {
    SCOPED_TRACE(strsignal(sig));
    TempDir dir;
    dir.write("chart.png", "yesterday's picture");
    const int code = in_child([&] {
      guard_output_signals();
      OutputFile out;
      OutputFolder set;
      if (!out.open(dir.file("chart.png")) || !set.open(dir.file("parts"))) return 1;
      std::fputs("half a picture", out.stream());
      std::fflush(out.stream());
      if (!set.add("01-I1.txt", "a report")) return 2;
      std::FILE* f = set.begin("02-I2.txt");
      if (f == nullptr) return 3;
      std::fputs("half a report", f);
      std::fflush(f);
      raise(sig);
      return 4;  // not reached
    });
    EXPECT_EQ(code, 128 + sig);
    EXPECT_EQ(dir.read("chart.png"), "yesterday's picture");
    EXPECT_EQ(names_in(dir.path()), std::vector<std::string>{"chart.png"});
  }
}

// cairo, out of memory under `ulimit -v`, read through a null pointer
// inside cairo_show_page, and the crash left the hidden temporary file
// beside OUTPUT. A crash removes it too, and the process still dies by its
// signal. A signal a sanitizer handles is its own, and not tried.
TEST(OutputFile, ACrashRemovesTheTemporaryFile) {
  for (const int sig : {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT}) {
    SCOPED_TRACE(strsignal(sig));
    TempDir dir;
    dir.write("chart.pdf", "yesterday's pages");
    constexpr int HANDLED = 50;
    const int code = in_child([&] {
      struct sigaction old{};
      if (sigaction(sig, nullptr, &old) != 0 || old.sa_handler != SIG_DFL) return HANDLED;
      const rlimit no_core{0, 0};
      setrlimit(RLIMIT_CORE, &no_core);
      guard_output_signals();
      OutputFile out;
      if (!out.open(dir.file("chart.pdf"))) return 1;
      std::fputs("half a page", out.stream());
      std::fflush(out.stream());
      if (sig == SIGABRT) std::abort();
      raise(sig);
      return 4;  // not reached
    });
    if (code == HANDLED) continue;
    EXPECT_EQ(code, 128 + sig);
    EXPECT_EQ(dir.read("chart.pdf"), "yesterday's pages");
    EXPECT_EQ(names_in(dir.path()), std::vector<std::string>{"chart.pdf"});
  }
}

}  // namespace
}  // namespace kin::output

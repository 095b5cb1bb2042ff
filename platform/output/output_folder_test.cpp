// A set of files written into a folder as one: complete or not there, and
// never mixed with an earlier set or written over what is no set's.
#include "platform/output/output_folder.h"

#include <gtest/gtest.h>
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <signal.h>
#include <stdio.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "testing/child_process.h"

namespace kin::output {
namespace {

using fakes::TempDir;
using Files = std::map<std::string, std::string>;

// What a folder holds, name by name ("-" for a folder in it).
Files files_in(const std::string& folder) {
  Files files;
  std::error_code ec;
  for (const auto& e : std::filesystem::directory_iterator(folder, ec))
    files[e.path().filename()] = e.is_directory() ? "-" : fakes::read_file(e.path());
  return files;
}

// Writes FILES (index.txt among them) as one set into DIR.
std::string write_set(const std::string& dir, const Files& files, const std::string& keep = "") {
  OutputFolder set;
  if (!set.open(dir, keep)) return set.error();
  for (const auto& [name, bytes] : files)
    if (!set.add(name, bytes)) return set.error();
  return set.commit() ? "" : set.error();
}

const Files FIRST = {{"01-I1.txt", "one"}, {"02-I7.txt", "two"}, {"03-I9.txt", "three"},
                     {"index.txt", "01-I1.txt: @I1@ Anna\n02-I7.txt: @I7@ Ben\n03-I9.txt: @I9@ Cora\n"}};
const Files SECOND = {{"01-I1.txt", "one again"}, {"index.txt", "01-I1.txt: @I1@ Anna\n"}};

TEST(OutputFolder, ASecondSetReplacesTheFirstWhole) {
  TempDir dir;
  const std::string parts = dir.file("parts");
  EXPECT_EQ(write_set(parts, FIRST), "");
  EXPECT_EQ(files_in(parts), FIRST);
  ASSERT_EQ(chmod(parts.c_str(), 0750), 0);
  // The first set's files that the second does not hold are gone with it.
  EXPECT_EQ(write_set(parts, SECOND), "");
  EXPECT_EQ(files_in(parts), SECOND);
  struct stat st{};
  ASSERT_EQ(stat(parts.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0750u);
  // Nothing hidden left beside it; an empty folder takes a set too.
  std::filesystem::create_directory(dir.file("empty"));
  EXPECT_EQ(write_set(dir.file("empty/"), SECOND), "");
  EXPECT_EQ(files_in(dir.file("empty")), SECOND);
  EXPECT_EQ(files_in(dir.path()), (Files{{"empty", "-"}, {"parts", "-"}}));
  // Through a link to a folder: the folder it points to; the link stays.
  ASSERT_EQ(symlink("parts", dir.file("link").c_str()), 0);
  EXPECT_EQ(write_set(dir.file("link"), FIRST), "");
  EXPECT_EQ(files_in(parts), FIRST);
  EXPECT_TRUE(std::filesystem::is_symlink(dir.file("link")));
}

// A second split into the same folder once left the first split's files
// that no index named, and wrote into folders holding anything.
TEST(OutputFolder, AFolderHoldingWhatNoEarlierSetWroteIsRefused) {
  TempDir dir;
  dir.write("family.ged", "0 HEAD\n");
  struct Case {
    const char* what;
    Files before;  // "-": a folder
    std::string keep;
    std::string message;
  } cases[] = {
      {"a file the index does not name", {{"01-I1.txt", "one"}, {"notes.txt", "mine"}, {"index.txt", "01-I1.txt: x\n"}},
       "", "it holds notes.txt, which no earlier split wrote (give a new or an empty folder)"},
      {"a name only inside another", {{"I1.txt", "one"}, {"index.txt", "01-I1.txt: x\n"}},
       "", "it holds I1.txt, which no earlier split wrote (give a new or an empty folder)"},
      {"files and no index", {{"01-I1.txt", "one"}}, "",
       "it holds 01-I1.txt, which no earlier split wrote (give a new or an empty folder)"},
      {"a folder", {{"01-I1.txt", "-"}, {"index.txt", "01-I1.txt: x\n"}}, "",
       "it holds 01-I1.txt, which no earlier split wrote (give a new or an empty folder)"},
      {"the file being read", {{"01-I1.txt", "0 HEAD\n"}, {"index.txt", "01-I1.txt: x\n"}}, "family.ged",
       "it holds 01-I1.txt, the file being read"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string parts = dir.file("parts");
    std::filesystem::remove_all(parts);
    std::filesystem::create_directory(parts);
    for (const auto& [name, bytes] : c.before) {
      if (bytes == "-") std::filesystem::create_directory(parts + "/" + name);
      else if (name == "01-I1.txt" && !c.keep.empty()) link(dir.file(c.keep).c_str(), (parts + "/" + name).c_str());
      else dir.write("parts/" + name, bytes);
    }
    EXPECT_EQ(write_set(parts, SECOND, c.keep.empty() ? "" : dir.file(c.keep)), "cannot write " + parts + ": " + c.message);
    EXPECT_EQ(files_in(parts), c.before);
    EXPECT_EQ(files_in(dir.path()).size(), 2u);  // family.ged, parts
  }
  dir.write("file", "");
  EXPECT_EQ(write_set(dir.file("file"), SECOND), "cannot write " + dir.file("file") + ": " + std::strerror(ENOTDIR));
}

// A split that failed part way once left the reports written so far and no
// index; the folder now holds the earlier set or nothing.
TEST(OutputFolder, AFailedSetLeavesTheFolderAsItWas) {
  for (const bool earlier : {false, true}) {
    SCOPED_TRACE(earlier ? "over an earlier set" : "a new folder");
    TempDir dir;
    const std::string parts = dir.file("parts");
    if (earlier) {
      ASSERT_EQ(write_set(parts, FIRST), "");
    }
    const Files before = files_in(dir.path());
    {
      OutputFolder set;  // given up half way: the destructor discards it
      ASSERT_TRUE(set.open(parts));
      ASSERT_TRUE(set.add("01-I1.txt", "one again"));
    }
    EXPECT_EQ(files_in(dir.path()), before);
    // Beyond `ulimit -f` the third file fails, and says which.
    const pid_t pid = fork();
    if (pid == 0) {
      signal(SIGXFSZ, SIG_IGN);
      const rlimit limit{4096, 4096};
      setrlimit(RLIMIT_FSIZE, &limit);
      const std::string error = write_set(parts, {{"01-I1.txt", "one"}, {"02-I2.txt", std::string(8192, 'x')},
                                                  {"index.txt", "01-I1.txt 02-I2.txt"}});
      _exit(error == "cannot write " + parts + "/02-I2.txt: " + std::strerror(EFBIG) ? 0 : 1);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    EXPECT_EQ(files_in(dir.path()), before);
    if (earlier) {
      EXPECT_EQ(files_in(parts), FIRST);
    }
  }
}

// The index is how the next run knows a set's files: a set whose index
// leaves one out is refused before it takes the folder.
TEST(OutputFolder, ASetWhoseIndexLeavesAFileOutIsRefused) {
  TempDir dir;
  const std::string parts = dir.file("parts");
  EXPECT_EQ(write_set(parts, {{"01-I1.txt", "one"}, {"index.txt", "01-I1.txtx\n"}}),
            "cannot write " + parts + ": its index.txt does not name 01-I1.txt");
  EXPECT_EQ(write_set(parts, {{"01-I1.txt", "one"}}), "cannot write " + parts + ": its index.txt does not name 01-I1.txt");
  EXPECT_EQ(files_in(dir.path()), Files{});
}

// Makes this process's renames fail as a file system that cannot swap two
// folders does (RENAME_EXCHANGE: EINVAL), and with ALL every rename
// (EACCES). False when the system takes no such filter.
bool refuse_renames(bool all) {
  auto load = [](uint32_t at) { return sock_filter BPF_STMT(BPF_LD | BPF_W | BPF_ABS, at); };
  auto jump_if = [](uint16_t op, uint32_t k, uint8_t yes, uint8_t no) { return sock_filter BPF_JUMP(BPF_JMP | op | BPF_K, k, yes, no); };
  auto answer = [](uint32_t what) { return sock_filter BPF_STMT(BPF_RET | BPF_K, what); };
  const uint32_t nr = offsetof(seccomp_data, nr);
  std::vector<sock_filter> f = {
      load(nr),
      jump_if(BPF_JEQ, __NR_renameat2, 0, 3),
      load(offsetof(seccomp_data, args[4])),  // the flags (their low word)
      jump_if(BPF_JSET, RENAME_EXCHANGE, 0, 1),
      answer(SECCOMP_RET_ERRNO | EINVAL),
      load(nr),
  };
  if (all) {
#ifdef __NR_rename
    f.push_back(jump_if(BPF_JEQ, __NR_rename, 2, 0));
#else
    f.push_back(jump_if(BPF_JEQ, __NR_renameat2, 2, 0));
#endif
    f.push_back(jump_if(BPF_JEQ, __NR_renameat, 1, 0));
    f.push_back(jump_if(BPF_JEQ, __NR_renameat2, 0, 1));
    f.push_back(answer(SECCOMP_RET_ERRNO | EACCES));
  }
  f.push_back(answer(SECCOMP_RET_ALLOW));
  const sock_fprog program{static_cast<unsigned short>(f.size()), f.data()};
  return prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) == 0 && prctl(PR_SET_SECCOMP, SECCOMP_MODE_FILTER, &program) == 0;
}

// Where two folders cannot be swapped in one step, the earlier set is
// moved aside, the new one put in its place and the earlier removed: the
// folder holds the new set whole, with the mode of the one replaced, and
// nothing is left beside it. Where even that cannot be done, the folder is
// the earlier set as it was.
TEST(OutputFolder, WithoutASwapTheEarlierSetIsMovedAsideFirst) {
  constexpr int NO_FILTER = 50;
  struct Case {
    const char* what;
    bool all;  // no rename at all can be made
    std::string error;
    Files after;
  } cases[] = {
      {"the folders cannot be swapped", false, "", SECOND},
      {"nothing can be renamed", true, std::string(": ") + std::strerror(EACCES), FIRST},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    const std::string parts = dir.file("parts");
    ASSERT_EQ(write_set(parts, FIRST), "");
    ASSERT_EQ(chmod(parts.c_str(), 0750), 0);
    const std::string error = c.error.empty() ? "" : "cannot write " + parts + c.error;
    const pid_t pid = fork();
    if (pid == 0) {
      OutputFolder set;
      if (!set.open(parts)) _exit(1);
      for (const auto& [name, bytes] : SECOND)
        if (!set.add(name, bytes)) _exit(2);
      if (!refuse_renames(c.all)) _exit(NO_FILTER);
      const bool committed = set.commit();
      _exit(committed == error.empty() && set.error() == error ? 0 : 3);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    ASSERT_TRUE(WIFEXITED(status));
    if (WEXITSTATUS(status) == NO_FILTER) GTEST_SKIP() << "no seccomp filter can be set here";
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_EQ(files_in(parts), c.after);
    EXPECT_EQ(files_in(dir.path()), (Files{{"parts", "-"}}));
    struct stat st{};
    ASSERT_EQ(stat(parts.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0750u);
  }
}

}  // namespace
}  // namespace kin::output

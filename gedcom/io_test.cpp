// Files read whole: a file that changes while it is read is an error, not
// a crash; what is too large is refused, by its size where it has one and
// at the limit where it has none.
#include "gedcom/io.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "testing/child_process.h"

namespace kin::gedcom {
namespace {

using fakes::TempDir;

// A GEDCOM file was mapped, and cutting it short while it was read killed
// the program with SIGBUS. It is read now: opened, then cut short or made
// longer before the read, it is FILE_CHANGED.
TEST(FileBytes, SigbusWhenTheFileShrinksWhileItIsReadIsAReadErrorNow) {
  TempDir dir;
  const std::string big(9 << 20, 'x');  // read on several threads
  struct Case {
    const char* what;
    size_t size;
    off_t becomes;  // the file's size between open and read
  } cases[] = {
      {"small, cut short", 1000, 10},  {"small, emptied", 1000, 0},  {"small, longer", 1000, 1001},
      {"large, cut short", big.size(), 5 << 20}, {"large, longer", big.size(), (9 << 20) + 1},
  };
  for (const Case& c : cases) {
    dir.write("f.ged", big.substr(0, c.size));
    FileBytes bytes;
    ASSERT_EQ(bytes.open(dir.file("f.ged")), 0) << c.what;
    ASSERT_EQ(truncate(dir.file("f.ged").c_str(), c.becomes), 0) << c.what;
    EXPECT_EQ(bytes.read(), FILE_CHANGED) << c.what;
  }
  dir.write("f.ged", big);
  FileBytes whole;
  ASSERT_EQ(whole.open(dir.file("f.ged")), 0);
  ASSERT_EQ(whole.read(), 0);
  EXPECT_TRUE(whole.bytes() == big);
}

// A sparse 3 GiB file cost seconds and gigabytes before it was refused: it
// is refused by its size now, before a byte is read. A stream has no size:
// it is read up to the limit and refused there.
TEST(FileBytes, TooLargeIsRefusedBeforeOrAtTheLimit) {
  TempDir dir;
  {
    int fd = ::open(dir.file("sparse.ged").c_str(), O_WRONLY | O_CREAT, 0644);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(ftruncate(fd, off_t{3} << 30), 0);
    close(fd);
  }
  FileBytes sparse;
  EXPECT_EQ(sparse.open(dir.file("sparse.ged")), FILE_TOO_LARGE);
  EXPECT_TRUE(sparse.bytes().empty());

  FileBytes zeros;
  ASSERT_EQ(zeros.open("/dev/zero", 3 << 20), 0);
  EXPECT_EQ(zeros.read(), FILE_TOO_LARGE);
  EXPECT_LE(zeros.bytes().size(), size_t{4} << 20);

  dir.write("exact.ged", std::string(1000, 'y'));
  FileBytes exact;
  ASSERT_EQ(exact.open(dir.file("exact.ged"), 1000), 0);
  EXPECT_EQ(exact.read(), 0);
  FileBytes over;
  EXPECT_EQ(over.open(dir.file("exact.ged"), 999), FILE_TOO_LARGE);

  FileBytes folder;
  EXPECT_EQ(folder.open(dir.path()), EISDIR);
}

TEST(FileBytes, APipeIsReadToItsEnd) {
  int fds[2];
  ASSERT_EQ(pipe(fds), 0);
  const std::string text(200000, 'z');
  pid_t child = fork();
  if (child == 0) {
    close(fds[0]);
    for (size_t at = 0; at < text.size();) at += static_cast<size_t>(write(fds[1], text.data() + at, text.size() - at));
    _exit(0);
  }
  close(fds[1]);
  FileBytes bytes;
  ASSERT_EQ(bytes.open("/dev/fd/" + std::to_string(fds[0])), 0);
  EXPECT_EQ(bytes.read(), 0);
  EXPECT_TRUE(bytes.bytes() == text);
  close(fds[0]);
  waitpid(child, nullptr, 0);
}

}  // namespace
}  // namespace kin::gedcom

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

  FileBytes endless;
  ASSERT_EQ(endless.open("/dev/urandom", 3 << 20), 0);
  const int e = endless.read();
  EXPECT_LE(endless.bytes().size(), size_t{4} << 20);
  // Random bytes hold a NUL within the first step; at most the limit is read.
  EXPECT_TRUE(e == 0 || e == FILE_TOO_LARGE) << e;

  dir.write("exact.ged", std::string(1000, 'y'));
  FileBytes exact;
  ASSERT_EQ(exact.open(dir.file("exact.ged"), 1000), 0);
  EXPECT_EQ(exact.read(), 0);
  FileBytes over;
  EXPECT_EQ(over.open(dir.file("exact.ged"), 999), FILE_TOO_LARGE);

  FileBytes folder;
  EXPECT_EQ(folder.open(dir.path()), EISDIR);
}

// What a child writes into a pipe, read as a file by its name: `head`,
// then `text` `repeats` times (0: until the reader goes away).
std::string read_from_pipe(const std::string& head, const std::string& text, int repeats, int* result,
                           size_t limit = MAX_FILE_BYTES) {
  int fds[2];
  if (pipe(fds) != 0) return "";
  pid_t child = fork();
  if (child == 0) {
    close(fds[0]);
    auto put = [&](const std::string& s) {
      for (size_t at = 0; at < s.size();) {
        const ssize_t n = write(fds[1], s.data() + at, s.size() - at);
        if (n <= 0) _exit(0);  // the reader has gone
        at += static_cast<size_t>(n);
      }
    };
    put(head);
    for (int i = 0; repeats == 0 || i < repeats; ++i) put(text);
    _exit(0);
  }
  close(fds[1]);
  std::string got;
  {
    FileBytes bytes;  // its own descriptor of the pipe, closed before the wait
    *result = bytes.open("/dev/fd/" + std::to_string(fds[0]), limit);
    if (*result == 0) *result = bytes.read();
    got = bytes.bytes();
  }
  close(fds[0]);
  waitpid(child, nullptr, 0);
  return got;
}

TEST(FileBytes, APipeIsReadToItsEnd) {
  const std::string text(200000, 'z');
  int result = -1;
  EXPECT_TRUE(read_from_pipe(text, "", 1, &result) == text);
  EXPECT_EQ(result, 0);
  // An endless stream with no NUL is read up to the limit and refused.
  read_from_pipe("", std::string(1 << 16, 'y'), 0, &result, 3 << 20);
  EXPECT_EQ(result, FILE_TOO_LARGE);
}

// /dev/zero was read up to 2 GiB before it was refused: a NUL makes a
// stream no text, and it is read no further than the step that holds it.
// In UTF-16 a NUL is a code unit 0, not the zero byte beside an ASCII
// letter: such a stream is read whole.
TEST(FileBytes, AStreamEndsAtItsFirstNulCharacter) {
  const std::string zeros(1 << 16, '\0');
  const std::string utf16le("0\0 \0H\0E\0A\0D\0\n\0", 14);
  struct Case {
    const char* what;
    std::string head, text;
    int repeats;  // 0: endless
    bool whole;   // read to its end
  } cases[] = {
      {"8-bit, then NULs", "0 HEAD\n", zeros, 0, false},
      {"8-bit, a NUL in its first line", std::string("0 H\0AD\n", 8), "1 SOUR x\n", 0, false},
      {"UTF-16 LE with its mark, then NULs", "\xFF\xFE" + utf16le, zeros, 0, false},
      {"UTF-16 BE without a mark, then NULs", std::string("\0" "0\0 \0H\0\n", 8), zeros, 0, false},
      {"UTF-16 LE with no NUL character", "\xFF\xFE" + utf16le, utf16le, 100000, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    int result = -1;
    const std::string got = read_from_pipe(c.head, c.text, c.repeats, &result);
    EXPECT_EQ(result, 0);
    EXPECT_EQ(got.compare(0, c.head.size(), c.head), 0);
    if (c.whole) {
      EXPECT_EQ(got.size(), c.head.size() + c.text.size() * static_cast<size_t>(c.repeats));
    } else {
      EXPECT_LE(got.size(), size_t{8} << 20);
    }
  }
}

}  // namespace
}  // namespace kin::gedcom

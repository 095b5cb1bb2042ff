// The POSIX layer on real file descriptors: pipes, a pseudo-terminal,
// files, directories and FIFOs in a scratch directory.
#include "platform/posix/posix_layer.h"

#include <fcntl.h>
#include <pty.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include "testing/child_process.h"

namespace kin::posix {
namespace {

using fakes::TempDir;

// A pipe already holding `bytes`, its write end closed: standard input
// that ends after them.
int pipe_with(const std::string& bytes) {
  int fds[2];
  EXPECT_EQ(pipe(fds), 0);
  EXPECT_EQ(::write(fds[1], bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
  close(fds[1]);
  return fds[0];
}

// Every read_line result until the end of input: the piece, then "|" for a
// complete line or "+" for a piece of a longer line; "EOF" last.
std::vector<std::string> lines_of(const std::string& input, size_t cap) {
  int in = pipe_with(input);
  PosixConsole con(in, -1);
  std::vector<std::string> out;
  char buf[64];
  for (int guard = 0; guard < 20; ++guard) {
    size_t len = 99;
    bool complete = false;
    if (!con.read_line(buf, cap, &len, &complete)) {
      out.push_back("EOF");
      break;
    }
    out.push_back(std::string(buf, len) + (complete ? "|" : "+"));
  }
  close(in);
  return out;
}

struct LineCase {
  const char* name;
  std::string input;
  size_t cap;
  std::vector<std::string> expected;
};
void PrintTo(const LineCase& c, std::ostream* os) { *os << c.name; }


class ReadLineTest : public ::testing::TestWithParam<LineCase> {};

TEST_P(ReadLineTest, PiecesAndLineEnds) {
  EXPECT_EQ(lines_of(GetParam().input, GetParam().cap), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Pipe, ReadLineTest,
    ::testing::Values(
        LineCase{"LineFeed", "abc\ndef\n", 10, {"abc|", "def|", "EOF"}},
        LineCase{"CrLfDropsTheCr", "abc\r\n", 10, {"abc|", "EOF"}},
        LineCase{"LoneCrIsKept", "a\rb\n", 10, {"a\rb|", "EOF"}},
        LineCase{"OnlyTheLastCrIsDropped", "ab\r\r\n", 10, {"ab\r|", "EOF"}},
        LineCase{"CrAtEndOfInputIsKept", "ab\r", 10, {"ab\r|", "EOF"}},
        LineCase{"EmptyLines", "\n\r\n", 10, {"|", "|", "EOF"}},
        LineCase{"NoInput", "", 10, {"EOF"}},
        LineCase{"LastLineWithoutLineEnd", "abc", 10, {"abc|", "EOF"}},
        LineCase{"LongLineInPieces", "abcdefghij\n", 4, {"abcd+", "efgh+", "ij|", "EOF"}},
        // A line exactly as long as the buffer is one complete piece, not a
        // full piece followed by an empty one.
        LineCase{"ExactFitLf", "abcd\nx\n", 4, {"abcd|", "x|", "EOF"}},
        LineCase{"ExactFitCrLf", "abcd\r\n", 4, {"abcd|", "EOF"}},
        LineCase{"ExactFitAtEndOfInput", "abcd", 4, {"abcd|", "EOF"}},
        LineCase{"CrAfterFullPieceGoesOn", "abcd\rx\n", 4, {"abcd+", "\rx|", "EOF"}},
        // The end of input in the middle of a long line ends that line.
        LineCase{"EndAfterFullPiece", "abcdef", 4, {"abcd+", "ef|", "EOF"}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(PipeKeys, BytesAfterTheReplyAreKeysOneCodeEach) {
  // Not a terminal: no escape parsing, and the end of input is -1 for good.
  int in = pipe_with("report.txt\r\nx\x1b[A\n");
  PosixConsole con(in, -1);
  char buf[32];
  size_t len = 0;
  bool complete = false;
  ASSERT_TRUE(con.read_line(buf, sizeof buf, &len, &complete));
  EXPECT_EQ(std::string(buf, len), "report.txt");
  EXPECT_TRUE(complete);
  std::vector<int> keys;
  while (con.key_waiting()) keys.push_back(con.read_key());
  EXPECT_EQ(keys, (std::vector<int>{'x', 27, '[', 'A', '\n'}));
  EXPECT_FALSE(con.key_waiting());
  EXPECT_EQ(con.read_key(), -1);
  EXPECT_EQ(con.read_key(), -1);
  EXPECT_FALSE(con.key_waiting());
  close(in);
}

TEST(PipeKeys, KeyWaitingDoesNotConsumeAndSeesLateBytes) {
  int fds[2];
  ASSERT_EQ(pipe(fds), 0);
  PosixConsole con(fds[0], -1);
  con.enter_key_mode();  // not a terminal: nothing happens
  EXPECT_FALSE(con.key_waiting());
  ASSERT_EQ(::write(fds[1], "k", 1), 1);
  EXPECT_TRUE(con.key_waiting());
  EXPECT_TRUE(con.key_waiting());
  EXPECT_EQ(con.read_key(), 'k');
  EXPECT_FALSE(con.key_waiting());
  close(fds[1]);
  EXPECT_FALSE(con.key_waiting());
  EXPECT_EQ(con.read_key(), -1);
  con.leave_key_mode();
  close(fds[0]);
}

// What close_line adds after each text: a line feed only where the text
// left its line open with a carriage return.
TEST(ConsoleLine, ClosedOnlyWhenLeftOpenByACarriageReturn) {
  int fds[2];
  ASSERT_EQ(pipe(fds), 0);
  PosixConsole con(-1, fds[1]);
  for (const char* text : {"Units to print:   1\r", "Units to print:   0\r", "", "done\n", "prompt: ", "a\rb"}) {
    con.write(text, std::strlen(text));
    con.close_line();
    con.close_line();  // a second call adds nothing
  }
  close(fds[1]);
  char buf[256];
  ssize_t n = read(fds[0], buf, sizeof buf);
  close(fds[0]);
  EXPECT_EQ(std::string(buf, n > 0 ? static_cast<size_t>(n) : 0),
            "Units to print:   1\r\nUnits to print:   0\r\ndone\nprompt: a\rb");
}

bool same_mode(const termios& a, const termios& b) {
  return a.c_iflag == b.c_iflag && a.c_oflag == b.c_oflag && a.c_cflag == b.c_cflag &&
         a.c_lflag == b.c_lflag && std::equal(a.c_cc, a.c_cc + NCCS, b.c_cc);
}

// A console on the terminal side of a pseudo-terminal; the test types on
// the other side.
class PtyConsole : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(openpty(&master_, &slave_, nullptr, nullptr, nullptr), 0);
    ASSERT_EQ(tcgetattr(slave_, &before_), 0);
  }
  void TearDown() override {
    close(master_);
    close(slave_);
  }
  void type(const std::string& s) {
    ASSERT_EQ(::write(master_, s.data(), s.size()), static_cast<ssize_t>(s.size()));
  }
  termios mode() const {
    termios t;
    tcgetattr(slave_, &t);
    return t;
  }
  int master_ = -1, slave_ = -1;
  termios before_;
};

TEST_F(PtyConsole, KeyModeIsNonCanonicalNoEchoAndLeavingRestoresExactly) {
  PosixConsole con(slave_, master_);
  con.enter_key_mode();
  con.enter_key_mode();  // a second entry must not save the key mode as "before"
  termios in_key_mode = mode();
  EXPECT_EQ(in_key_mode.c_lflag & (ICANON | ECHO), 0u);
  EXPECT_TRUE((in_key_mode.c_lflag & ISIG) != 0) << "Ctrl-C must still interrupt";
  EXPECT_EQ(in_key_mode.c_iflag & (IXON | IXOFF), 0u) << "Ctrl-S must not freeze printing";
  con.leave_key_mode();
  EXPECT_TRUE(same_mode(mode(), before_));
  con.leave_key_mode();
  EXPECT_TRUE(same_mode(mode(), before_));
}

TEST_F(PtyConsole, TypeAheadStaysAvailableAsKeys) {
  PosixConsole con(slave_, master_);
  type("name\nab");
  char buf[16];
  size_t len = 0;
  bool complete = false;
  ASSERT_TRUE(con.read_line(buf, sizeof buf, &len, &complete));
  EXPECT_EQ(std::string(buf, len), "name");
  con.enter_key_mode();
  EXPECT_EQ(con.read_key(), 'a');
  EXPECT_EQ(con.read_key(), 'b');
  con.leave_key_mode();
}

struct KeyCase {
  const char* name;
  std::string typed;
  std::vector<int> codes;
};
void PrintTo(const KeyCase& c, std::ostream* os) { *os << c.name; }


class PtyKeyTest : public PtyConsole, public ::testing::WithParamInterface<KeyCase> {};

TEST_P(PtyKeyTest, EscapeSequencesAreTwoCodes) {
  PosixConsole con(slave_, master_);
  con.enter_key_mode();
  type(GetParam().typed);
  std::vector<int> codes;
  for (size_t i = 0; i < GetParam().codes.size(); ++i) codes.push_back(con.read_key());
  EXPECT_EQ(codes, GetParam().codes);
  EXPECT_FALSE(con.key_waiting()) << "every code typed is used up";
  con.leave_key_mode();
}

INSTANTIATE_TEST_SUITE_P(
    Terminal, PtyKeyTest,
    ::testing::Values(
        KeyCase{"PlainKeys", "a1", {'a', '1'}},
        KeyCase{"LoneEsc", "\x1b", {27}},
        // Alt+key sends ESC and the key at once: one key of two codes, so
        // that it never reads as ESC at the pause prompt.
        KeyCase{"AltKeyIsNotEsc", "\x1bx", {0, 'x'}},
        KeyCase{"AltEsc", "\x1b\x1b", {0, 27}},
        KeyCase{"CtrlSAndCtrlQAreKeys", "\x13\x11", {0x13, 0x11}},
        KeyCase{"CursorUp", "\x1b[A", {0, 'A'}},
        KeyCase{"Ss3FunctionKey", "\x1bOP", {0, 'P'}},
        KeyCase{"CsiWithParameters", "\x1b[15;2~", {0, '~'}},
        KeyCase{"SequenceThenKey", "\x1b[Bq", {0, 'B', 'q'}},
        // A sequence that breaks off ends at its last byte; the stray byte
        // is a key of its own.
        KeyCase{"CutSequence", "\x1b[1\x01", {0, '1', 1}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(PtyConsole, EscAloneAfterTheWaitIsEsc) {
  PosixConsole con(slave_, master_);
  con.enter_key_mode();
  type("\x1b");
  EXPECT_EQ(con.read_key(), 27);
  usleep(2 * PosixConsole::kEscapeWaitMs * 1000);
  type("x");
  EXPECT_EQ(con.read_key(), 'x');
  con.leave_key_mode();
}

TEST_F(PtyConsole, KeyWaitingCountsTheSecondCodeOfASequence) {
  PosixConsole con(slave_, master_);
  con.enter_key_mode();
  type("\x1b[C");
  // The bytes take a moment to cross the pseudo-terminal, a long one on a
  // loaded machine.
  for (int i = 0; i < 3000 && !con.key_waiting(); ++i) usleep(10000);
  ASSERT_TRUE(con.key_waiting());
  EXPECT_EQ(con.read_key(), 0);
  EXPECT_TRUE(con.key_waiting());
  EXPECT_EQ(con.read_key(), 'C');
  EXPECT_FALSE(con.key_waiting());
  con.leave_key_mode();
}

// Sets or unsets KINPRINT_PRINTER for one test.
class PrinterEnv {
 public:
  explicit PrinterEnv(const char* value) {
    const char* old = std::getenv("KINPRINT_PRINTER");
    had_ = old != nullptr;
    if (had_) old_ = old;
    if (value == nullptr) unsetenv("KINPRINT_PRINTER");
    else setenv("KINPRINT_PRINTER", value, 1);
  }
  ~PrinterEnv() {
    if (had_) setenv("KINPRINT_PRINTER", old_.c_str(), 1);
    else unsetenv("KINPRINT_PRINTER");
  }

 private:
  bool had_ = false;
  std::string old_;
};

// Runs in a directory of its own, for the default printer file.
class InDirectory {
 public:
  explicit InDirectory(const std::string& dir) {
    char buf[4096];
    EXPECT_NE(getcwd(buf, sizeof buf), nullptr);
    old_ = buf;
    EXPECT_EQ(chdir(dir.c_str()), 0);
  }
  ~InDirectory() { EXPECT_EQ(chdir(old_.c_str()), 0); }

 private:
  std::string old_;
};

// The printer that KINPRINT_PRINTER names (nullptr: unset), opened.
struct NamedPrinter {
  explicit NamedPrinter(const char* value) : env(value) { error = printer.open(&name); }
  PrinterEnv env;
  PosixPrinter printer;
  const char* name = nullptr;
  int error = 0;
};

void print_bytes(NamedPrinter& p, const std::string& bytes) {
  ASSERT_EQ(p.error, 0);
  EXPECT_EQ(p.printer.write(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()), 0);
  EXPECT_EQ(p.printer.close(), 0);
}

TEST(Printer, DefaultFileInCurrentDirectoryWhenVariableUnsetOrEmpty) {
  for (const char* value : {static_cast<const char*>(nullptr), ""}) {
    TempDir dir;
    InDirectory in(dir.path());
    dir.write("kinprint.prn", "old content that must go");
    NamedPrinter p(value);
    print_bytes(p, std::string("\x1b" "3\x18\n\r\0x", 7));
    EXPECT_STREQ(p.name, "kinprint.prn");
    EXPECT_EQ(dir.read("kinprint.prn"), std::string("\x1b" "3\x18\n\r\0x", 7));
  }
}

TEST(Printer, NamedByTheEnvironment) {
  TempDir dir;
  std::string path = dir.file("chart.prn");
  NamedPrinter p(path.c_str());
  std::string big(300000, '\x0a');  // more than one write may take
  print_bytes(p, big);
  EXPECT_EQ(std::string(p.name), path);
  EXPECT_EQ(dir.read("chart.prn"), big);
}

TEST(Printer, FailuresReportErrnoAndTheName) {
  TempDir dir;
  std::string missing = dir.file("no/such/dir/chart.prn");
  {
    NamedPrinter p(missing.c_str());
    EXPECT_EQ(p.error, ENOENT);
    EXPECT_EQ(std::string(p.name), missing);
  }
  {
    NamedPrinter p("/dev/full");
    ASSERT_EQ(p.error, 0);
    const uint8_t byte = 0x0c;
    EXPECT_EQ(p.printer.write(&byte, 1), ENOSPC);
    EXPECT_EQ(p.printer.close(), 0);
  }
}

std::string read_all(ByteSource& source) {
  std::string s;
  uint8_t buf[3];
  for (;;) {
    long n = source.read(buf, sizeof buf);
    if (n <= 0) {
      EXPECT_EQ(n, 0);
      return s;
    }
    s.append(reinterpret_cast<char*>(buf), static_cast<size_t>(n));
  }
}

// A folder of its own, and the POSIX files that open the reports in it.
class OpenReport : public ::testing::Test {
 protected:
  OpenResult open_named(const char* name) { return files.open_report(dir.file(name).c_str(), &source); }

  TempDir dir;
  PosixFiles files;
  ByteSource* source = nullptr;
};

TEST_F(OpenReport, MissingNamesAndDirectories) {
  dir.write("file.txt", "x");
  ASSERT_EQ(mkdir(dir.file("sub").c_str(), 0755), 0);
  EXPECT_EQ(open_named("missing.txt"), OpenResult::kNotFound);
  EXPECT_EQ(open_named("file.txt/child"), OpenResult::kNotFound);
  EXPECT_EQ(open_named("sub"), OpenResult::kCannotOpen);
  EXPECT_EQ(open_named("sub/"), OpenResult::kCannotOpen);
  ASSERT_EQ(symlink("nowhere", dir.file("dangling").c_str()), 0);
  EXPECT_EQ(open_named("dangling"), OpenResult::kNotFound);
  EXPECT_EQ(source, nullptr);
}

TEST_F(OpenReport, FileIsReadInBinary) {
  const std::string bytes("line\r\n\x1a\0tail\xff", 13);
  dir.write("report.txt", bytes);
  ASSERT_EQ(open_named("report.txt"), OpenResult::kOpened);
  EXPECT_EQ(read_all(*source), bytes);
}

TEST_F(OpenReport, UnreadableFileCannotBeOpened) {
  if (geteuid() == 0) GTEST_SKIP() << "root reads every file";
  dir.write("secret.txt", "x");
  ASSERT_EQ(chmod(dir.file("secret.txt").c_str(), 0), 0);
  EXPECT_EQ(open_named("secret.txt"), OpenResult::kCannotOpen);
}

TEST_F(OpenReport, FifoIsReadLikeAFile) {
  std::string path = dir.file("report.fifo");
  ASSERT_EQ(mkfifo(path.c_str(), 0600), 0);
  // Opening a FIFO for reading waits for its writer.
  std::thread writer([&] {
    int fd = ::open(path.c_str(), O_WRONLY);
    ASSERT_GE(fd, 0);
    EXPECT_EQ(::write(fd, " A, B\n", 6), 6);
    close(fd);
  });
  EXPECT_EQ(open_named("report.fifo"), OpenResult::kOpened);
  writer.join();
  ASSERT_NE(source, nullptr);
  EXPECT_EQ(read_all(*source), " A, B\n");
}

}  // namespace
}  // namespace kin::posix

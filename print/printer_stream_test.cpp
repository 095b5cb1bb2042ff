// Bytes built in place in the printer stream's buffer: they go out in order
// with what was put before, and a buffer without room enough is sent first.
// The stream on the way out of the program.
#include "print/printer_stream.h"

#include <signal.h>

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>

#include "testing/fake_platform.h"

namespace kin {
namespace {

using fakes::exit_code_of;
using fakes::FakePlatform;

TEST(PrinterStreamRoom, SendsTheBufferFirstOnlyWhenTheRoomIsShort) {
  constexpr size_t kSize = PrinterStream::kBufferSize;
  struct Case {
    const char* name;
    size_t before;       // bytes put before asking for room
    size_t asked;        // room asked for
    size_t committed;    // bytes of it kept
    size_t sent_early;   // bytes the printer has when room() returns
  };
  const Case cases[] = {
      {"fits exactly", kSize - 6, 6, 6, 0},
      {"one byte short", kSize - 5, 6, 6, kSize - 5},
      {"asked more than kept", kSize - 8, 8, 3, 0},
      {"whole buffer", 10, kSize, kSize, 10},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FakePlatform fake;
    PrinterStream out;
    out.open(fake.platform());
    std::string expected;
    for (size_t i = 0; i < c.before; ++i) expected += static_cast<char>(i % 251);
    out.put(reinterpret_cast<const uint8_t*>(expected.data()), expected.size());

    uint8_t* to = out.room(c.asked);
    EXPECT_EQ(fake.printer.bytes.size(), c.sent_early);
    // Fill all of it, as the band printers do, but keep only the committed part.
    std::memset(to, 'x', c.asked);
    for (size_t i = 0; i < c.committed; ++i) to[i] = static_cast<uint8_t>('A' + i % 26);
    out.commit(c.committed);
    for (size_t i = 0; i < c.committed; ++i) expected += static_cast<char>('A' + i % 26);
    out.put('!');
    expected += '!';

    EXPECT_EQ(out.bytes_written(), expected.size());
    out.flush();
    EXPECT_EQ(fake.printer.bytes, expected);
  }
}

// The printer stream is a hook only while open: its last bytes go out on
// the way out, and one that is gone is never called.
TEST(PrinterStreamWayOut, PrinterStreamJoinsWhenItOpensAndLeavesWhenItGoes) {
  FakePlatform fake;
  {
    auto dropped = std::make_unique<PrinterStream>();
    dropped->open(fake.platform());
    dropped->put('x');
  }
  auto out = std::make_unique<PrinterStream>();
  out->open(fake.platform());
  out->put('y');
  EXPECT_EQ(fake.printer.bytes, "");
  EXPECT_EQ(exit_code_of([] { end_program(EXIT_OK); }), 0);
  EXPECT_EQ(fake.printer.bytes, "y");
  EXPECT_TRUE(fake.printer.closed);
  EXPECT_FALSE(out->is_open());
}

// A run of bytes put at the buffer's end is not split between two sends.
TEST(PrinterStreamPut, ACommandIsNeverSplitBetweenTwoSends) {
  FakePlatform fake;
  PrinterStream out;
  out.open(fake.platform());
  const std::string fill(PrinterStream::kBufferSize - 2, '\n');
  out.put(reinterpret_cast<const uint8_t*>(fill.data()), fill.size());
  const uint8_t spacing[] = {0x1B, '3', 24};
  out.put(spacing);
  EXPECT_EQ(fake.printer.bytes, fill) << "the buffer went first, the command stays whole";
  out.flush();
  EXPECT_EQ(fake.printer.bytes, fill + "\x1b" "3\x18");
}

// The commands of both families as the stream sends them (offsets): line
// spacing 0..2 and 3..5, an 8-pin bit image of 4 columns 6..14 with its
// line feed, a 24-pin bit image of 2 columns 15..26 with its line feed.
const std::string kCommands = std::string("\x1b" "3\x18" "\x1b" "3\x01") +
                              std::string("\x1bL\x04\x00" "abcd\n", 9) +
                              std::string("\x1b*\x21\x02\x00" "ABCDEF\n", 12);
const std::string kCancel = "\x1b@\n";

// A printer stream on a fake printer that a signal cuts once it has taken
// `signal_at` bytes and that takes `takes` bytes more on the signal path (-1:
// all), with the cancel bytes set and every one of kCommands put, none of
// them sent yet.
struct CutStream {
  CutStream(long signal_at, long takes) {
    fake.printer.signal_at = signal_at;
    fake.printer.takes_at_signal = takes;
    out.open(fake.platform());
    out.set_cancel_bytes(reinterpret_cast<const uint8_t*>(kCancel.data()), kCancel.size());
    out.put(reinterpret_cast<const uint8_t*>(kCommands.data()), kCommands.size());
  }
  FakePlatform fake;
  PrinterStream out;
};

// A signal while the printer has taken part of a send: the command under
// way is completed (header from the stream, bit-image data as blank
// columns up to the announced count), then the cancel bytes.
TEST(PrinterStreamWayOut, OnASignalThePrinterGetsWholeCommandsThenTheCancel) {
  const std::string z(6, '\0');
  const struct {
    long cut;
    std::string completion;
  } cases[] = {
      {0, ""},                                  // before the first byte
      {1, "3\x18"},                             // inside a spacing command
      {3, ""},                                  // between two commands
      {7, std::string("L\x04\x00", 3) + z.substr(0, 4)},  // after the ESC of a bit image
      {9, z.substr(0, 1) + z.substr(0, 4)},      // its count half there: the rest of it, then 4 blank
      {12, z.substr(0, 2)},                      // inside its data
      {14, ""},                                 // its data whole, its line feed not yet
      {17, std::string("\x21\x02\x00", 3) + z},  // after the ESC * of a 24-pin bit image
      {23, z.substr(0, 3)},                      // one 24-pin column of two left
      {27, ""},                                 // the whole send
  };
  for (const auto& c : cases) {
    SCOPED_TRACE("cut at " + std::to_string(c.cut));
    CutStream s(c.cut, -1);
    if (c.cut == 27) {
      s.out.flush();  // all taken; the next send is cut before its first byte
      s.out.put('\n');
    }
    EXPECT_EQ(exit_code_of([&] { s.out.flush(); }), 128 + SIGTERM);
    EXPECT_EQ(s.fake.printer.at_signal, c.completion + kCancel);
    EXPECT_EQ(s.fake.printer.bytes, kCommands.substr(0, c.cut) + c.completion + kCancel);
  }
}

// Nothing under way: what is buffered goes out, then the cancel; a printer
// that stops taking bytes inside a command never gets a cancel inside it.
TEST(PrinterStreamWayOut, OnASignalBufferedCommandsGoOutAndACutOneIsCompleted) {
  const struct {
    long takes;  // bytes the printer takes on the signal path, -1: all
    std::string bytes;
  } cases[] = {
      {-1, kCommands + kCancel},
      {12, kCommands.substr(0, 12)},  // stops inside the 8-pin bit image: no cancel in it
      {0, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE("takes " + std::to_string(c.takes));
    CutStream s(-1, c.takes);
    finish_on_signal();
    EXPECT_EQ(s.fake.printer.bytes, c.bytes);
    finish_on_signal();
    EXPECT_EQ(s.fake.printer.bytes, c.bytes) << "once only";
    EXPECT_FALSE(s.fake.printer.closed);
  }
  {
    CutStream s(12, 1);
    EXPECT_EQ(exit_code_of([&] { s.out.flush(); }), 128 + SIGTERM);
    EXPECT_EQ(s.fake.printer.at_signal, std::string(1, '\0'));
  }
  {
    // The last send, on the way out of a finished chart.
    CutStream s(12, -1);
    EXPECT_EQ(exit_code_of([] { end_program(EXIT_OK); }), 128 + SIGTERM);
    EXPECT_EQ(s.fake.printer.bytes, kCommands.substr(0, 12) + std::string(2, '\0') + kCancel);
  }
}

}  // namespace
}  // namespace kin

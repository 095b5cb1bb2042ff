// Bytes built in place in the printer stream's buffer: they go out in order
// with what was put before, and a buffer without room enough is sent first.
// The stream on the way out of the program.
#include "print/printer_stream.h"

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

TEST(PrinterStreamWayOut, PrinterStreamOnASignalSendsWhatIsBufferedAndNothingMore) {
  FakePlatform fake;
  auto out = std::make_unique<PrinterStream>();
  out->open(fake.platform());
  out->put('z');
  finish_on_signal();
  EXPECT_EQ(fake.printer.bytes, "z");
  EXPECT_FALSE(fake.printer.closed);
}

}  // namespace
}  // namespace kin

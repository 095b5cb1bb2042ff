// The 24-pin line printer: the bytes of a unit, where each cell's glyph lands
// in them, and pausing and cancelling through the keyboard between lines.
#include "print/lq24/band_printer.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "print/lq24/glyph_set.h"
#include "testing/fake_platform.h"

namespace kin::lq24 {
namespace {

using fakes::exit_code_of;
using fakes::FakeConsole;
using fakes::FakePlatform;

const std::string kBitImage = "\x1b\x2a\x21\xb8\x03";
constexpr size_t kGraphics = 68 * 14 * 3;
constexpr size_t kLine = 5 + kGraphics + 1;  // 2,862
constexpr size_t kGapStart = 3 + 13 * kLine;  // 37,209

// Offset of the byte of dot column c of the cell (column, sub_row) in line
// `line` (13 for the gap row).
size_t offset_of(int line, int column, int sub_row, int c) {
  const size_t image = line < 13 ? 3 + line * kLine + 5 : kGapStart + 3 + 5;
  return image + (column * 14 + c) * 3 + sub_row;
}

std::string blank_line() { return kBitImage + std::string(kGraphics, '\0') + "\n"; }

std::string blank_unit() {
  std::string s = "\x1b\x33\x18";
  for (int line = 0; line < 13; ++line) s += blank_line();
  return s + "\x1b\x33\x12" + blank_line();
}

struct Tables {
  UnitGrid grid;
  GapRow gap;
  PrinterStream out;
};

std::unique_ptr<Tables> blank_tables() {
  auto t = std::make_unique<Tables>();
  clear_unit_grid(t->grid, t->gap);
  return t;
}

// Prints one unit on the fake printer and returns what it received.
std::string print(FakePlatform& fake, Tables& t) {
  t.out.open(fake.platform());
  print_unit(t.grid, t.gap, t.out, fake.console);
  t.out.flush();
  return fake.printer.bytes;
}

TEST(PrintUnit, BlankUnitIsFramedLineByLine) {
  FakePlatform fake;
  auto t = blank_tables();
  const std::string out = print(fake, *t);
  ASSERT_EQ(out.size(), UNIT_BYTES);
  EXPECT_EQ(BUILD.unit_bytes, UNIT_BYTES);
  EXPECT_EQ(out, blank_unit());
  EXPECT_EQ(fake.console.output, "");
}

TEST(PrintUnit, EachCellLandsInItsColumnAndPins) {
  FakePlatform fake;
  auto t = blank_tables();
  std::string expected = blank_unit();
  auto expect_glyph = [&](int line, int column, int sub_row, int code) {
    for (int c = 0; c < 14; ++c)
      expected[offset_of(line, column, sub_row, c)] = static_cast<char>(glyph_set().entry[code][c]);
  };

  t->grid.cell[30][1][5] = TILE_TEE;  // middle pins of line 5
  t->grid.cell[0][0][0] = tile_of('A');      // first bytes of the first line
  t->grid.cell[67][2][12] = TILE_VLINE_RIGHT;  // last bytes before the last line feed
  t->gap.cell[58][0] = TILE_VLINE_LEFT;
  t->gap.cell[58][1] = TILE_VLINE_LEFT;
  t->gap.cell[58][2] = TILE_VLINE_LEFT_TIP;
  const std::string out = print(fake, *t);

  const char tee[] = "\xff\xff\x18\x18\x18\x18\x18\x18\x18\x18\x18\x18\x18\x18";
  for (int c = 0; c < 14; ++c) expected[offset_of(5, 30, 1, c)] = tee[c];
  expect_glyph(0, 0, 0, 'A');
  expect_glyph(12, 67, 2, TILE_VLINE_RIGHT);
  // The gap piece: c0 and c1 fire pins 1 to 18, nothing else.
  for (int c = 0; c < 2; ++c) {
    expected[offset_of(13, 58, 0, c)] = '\xff';
    expected[offset_of(13, 58, 1, c)] = '\xff';
    expected[offset_of(13, 58, 2, c)] = '\xc0';
  }
  ASSERT_EQ(out.size(), UNIT_BYTES);
  EXPECT_EQ(out, expected);
  // A few bytes counted by hand, in case the offsets above are wrong too.
  EXPECT_EQ(out[14], '\xc6');      // "A", c2 on pins 1 to 8: r0 r1 r5 r6
  EXPECT_EQ(out[15579], '\xff');   // the tee's c0 on pins 9 to 16
  EXPECT_EQ(out.substr(37207, 5), "\xff\n\x1b\x33\x12");  // c13 of tile 1, then the gap row
}

// Codes outside the table, and bytes of 128..255 that are no letter (the
// composition lays neither).
TEST(PrintUnit, CodesWithoutAGlyphPrintBlank) {
  FakePlatform fake;
  auto t = blank_tables();
  const int16_t outside[] = {-1, -9, 0x9B, 0xC4, 255, 256, 1000, INT16_MIN, INT16_MAX};
  int column = 0;
  for (int16_t code : outside) {
    t->grid.cell[column][column % 3][column % 13] = static_cast<TileCode>(code);
    t->gap.cell[column][column % 3] = static_cast<TileCode>(code);
    ++column;
  }
  EXPECT_EQ(print(fake, *t), blank_unit());
}

TEST(PrintUnit, EscapeAfterTheFirstLineCancels) {
  FakePlatform fake;
  fake.console.input = "x\x1b";
  auto t = blank_tables();
  t->out.open(fake.platform());
  EXPECT_EQ(exit_code_of([&] { print_unit(t->grid, t->gap, t->out, fake.console); }), 0);

  EXPECT_EQ(fake.printer.bytes, "\x1b\x33\x18" + blank_line() + "\x1b\x32\n");
  EXPECT_EQ(fake.console.output, "Press ESC to quit, any other key to resume:\nPrinting cancelled\n");
}

TEST(PrintUnit, AnyOtherAnswerResumes) {
  FakePlatform fake;
  fake.console.input = "xy";
  auto t = blank_tables();
  EXPECT_EQ(print(fake, *t), blank_unit());
  EXPECT_EQ(fake.console.output, "Press ESC to quit, any other key to resume:\n");
  EXPECT_EQ(fake.console.pos, 2u);
}

// A console whose keys are pressed only at the given poll (1 is the poll
// after the first line); records how far printing had got when the
// interrupting key was read.
class LateKeyConsole : public FakeConsole {
 public:
  int press_at = 1;
  int polls = 0;
  uint64_t printed_at_pause = 0;
  const PrinterStream* stream = nullptr;

  bool key_waiting() override { return ++polls >= press_at && FakeConsole::key_waiting(); }
  int read_key() override {
    if (pos == 0) printed_at_pause = stream->bytes_written();
    return FakeConsole::read_key();
  }
};

TEST(PrintUnit, PausesAfterTheLineDuringWhichTheKeyCame) {
  struct Case {
    int press_at;
    const char* keys;
    uint64_t printed_at_pause;
    int exit_code;  // -1: the unit returned
    std::string printed;
  };
  const std::string unit = blank_unit();
  const Case cases[] = {
      // During line 12: pause before the gap row, which follows on resuming.
      {13, "xy", kGapStart, -1, unit},
      {13, "x\x1b", kGapStart, 0, unit.substr(0, kGapStart) + "\x1b\x32\n"},
      // During the gap row: the whole unit is out before the pause.
      {14, "x\x1b", UNIT_BYTES, 0, unit + "\x1b\x32\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("key at poll " + std::to_string(c.press_at));
    FakePlatform fake;
    LateKeyConsole console;
    console.press_at = c.press_at;
    console.input = c.keys;
    auto t = blank_tables();
    console.stream = &t->out;
    t->out.open(fake.platform());
    EXPECT_EQ(exit_code_of([&] {
                print_unit(t->grid, t->gap, t->out, console);
                t->out.flush();
              }),
              c.exit_code);
    EXPECT_EQ(console.printed_at_pause, c.printed_at_pause);
    EXPECT_EQ(fake.printer.bytes, c.printed);
    EXPECT_EQ(console.polls, c.exit_code == 0 ? c.press_at : 14);
  }
}

}  // namespace
}  // namespace kin::lq24

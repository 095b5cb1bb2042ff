/*
 * Compares the stream of print_unit byte for byte with streams assembled here from literals. The
 * blank helpers nest, pass into band and gap row into unit, and tests with cells overwrite 14
 * bytes at a computed offset in that blank stream. A helper runs print_unit on a fake platform and
 * returns the exit code and the bytes. The pause tests supply keys from the start, or from a
 * chosen poll on, and check where the stream stops.
 */
#include "print/ibm8/band_printer.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "print/ibm8/glyph_set.h"
#include "testing/fake_platform.h"

namespace kin::ibm8 {
namespace {

using fakes::FakeConsole;
using fakes::FakePlatform;

// A pass is 4 command bytes, 952 of graphics and a line feed, 957; a band is 3 + 3 * 957 + 4 =
// 2878; the gap row is 3 + 6 * 957 = 5745. The unit is then 39 * 2878 + 5745 = 117987.
constexpr size_t PASS = 957;
constexpr size_t BAND = 2878;
constexpr size_t BANDS = 39 * BAND;
constexpr size_t GAP = 5745;

const std::string PROMPT = "Press ESC to quit, any other key to resume:\n";
const std::string CANCELLED = "Printing cancelled\n";
const std::string CANCEL = {'\x1B', '\x40', '\x0A'};

// B8 03 is the column count, low byte first: 184 + 3 * 256 = 952.
std::string blank_pass() { return std::string{'\x1B', '\x4C', '\xB8', '\x03'} + std::string(952, '\0') + "\n"; }

std::string blank_band() {
  std::string s = {'\x1B', '\x33', '\x01'};
  for (int i = 0; i < 3; ++i) s += blank_pass();
  return s + std::string{'\x1B', '\x33', '\x07', '\x0A'};
}

std::string blank_gap() {
  std::string s = {'\x1B', '\x33', '\x01'};
  for (int i = 0; i < 6; ++i) s += blank_pass();
  return s;
}

std::string blank_unit() {
  std::string s;
  for (int i = 0; i < 39; ++i) s += blank_band();
  return s + blank_gap();
}

// Where the 14 bytes of a cell's glyph start in the unit's stream.
size_t cell_offset(int cell_row, int pass, int column) { return cell_row * BAND + 3 + pass * PASS + 4 + column * 14; }
size_t gap_offset(int gap_pass, int column) { return BANDS + 3 + gap_pass * PASS + 4 + column * 14; }

void patch_glyph(std::string& s, size_t at, int code, int pass) {
  for (int c = 0; c < GLYPH_COLUMNS; ++c) s[at + c] = static_cast<char>(glyph_set().entry[code][pass][c]);
}

// The paper moved by a stream, in 1/216 inch: follows ESC 3 n and line
// feeds, skipping the data of every ESC L.
int paper_advance(const std::string& s) {
  int spacing = 0, total = 0;
  for (size_t i = 0; i < s.size();) {
    const auto b = static_cast<uint8_t>(s[i]);
    if (b == 0x1B && s[i + 1] == '3') {
      spacing = static_cast<uint8_t>(s[i + 2]);
      i += 3;
    } else if (b == 0x1B && s[i + 1] == 'L') {
      // Graphics bytes may equal ESC or a line feed, so only the count in the command tells where
      // the data ends.
      i += 4 + static_cast<uint8_t>(s[i + 2]) + 256 * static_cast<uint8_t>(s[i + 3]);
    } else if (b == 0x0A) {
      total += spacing;
      ++i;
    } else {
      ADD_FAILURE() << "unexpected byte " << int(b) << " at " << i;
      return -1;
    }
  }
  return total;
}

struct Unit {
  UnitGrid grid;
  GapRow gap;
  Unit() { clear_unit_grid(grid, gap); }
};

struct Printed {
  int exit_code;  // -1: print_unit returned
  std::string bytes;
};

// Prints u on the fake platform, polling `keys` (the fake console when
// null) for the pause.
Printed print(const Unit& u, FakePlatform& fp, Console* keys = nullptr,
              PrinterStream* stream = nullptr) {
  auto own = std::make_unique<PrinterStream>();
  PrinterStream& out = stream != nullptr ? *stream : *own;
  out.open(fp.platform());
  const int code = fakes::exit_code_of([&] {
    print_unit(u.grid, u.gap, out, keys != nullptr ? *keys : fp.console);
    // Not reached when print_unit ends in a cancel, so the cancel cases also require that the
    // pause itself gets the band and the cancel bytes out.
    out.flush();
  });
  return {code, fp.printer.bytes};
}

TEST(BandPrinter, BlankUnitIsFramedByteForByte) {
  FakePlatform fp;
  const Printed p = print(Unit{}, fp);
  ASSERT_EQ(p.bytes.size(), UNIT_BYTES);
  EXPECT_EQ(blank_band().size(), BAND);
  EXPECT_EQ(blank_gap().size(), GAP);
  EXPECT_TRUE(p.bytes == blank_unit());
  // A band moves 3 * 1 + 7 = 10 and the gap row 6 * 1, so 39 * 10 + 6 = 396.
  EXPECT_EQ(paper_advance(p.bytes), 396);  // 11/6 inch
  EXPECT_EQ(p.exit_code, -1);
  EXPECT_EQ(fp.console.output, "");
}

TEST(BandPrinter, CellsPrintTheirGlyphsAtTheirPlaceOnly) {
  FakePlatform fp;
  Unit u;
  // [column][sub-row][line]: cell row 5 is line 1, sub-row 2.
  u.grid.cell[5][2][1] = TILE_TEE;
  u.grid.cell[60][1][12] = tile_of('A');       // cell row 37
  // In the last column the 16-byte copy runs two bytes past the cell, onto the pass's line feed
  // and the byte after it; the framing has to be written afterwards to survive.
  u.grid.cell[67][0][0] = TILE_DOT_GRID;  // its data holds the byte 0A
  u.gap.cell[58][0] = TILE_GAP_VLINE;
  u.gap.cell[30][1] = TILE_TEE;  // this build prints one gap cell per column
  const Printed p = print(u, fp);

  std::string expected = blank_unit();
  // Literal bytes, independent of glyph_set(). Row r5 belongs to pass 5 mod 3 = 2 with bit 1 << (3
  // - 5 / 3) = 04, so c1..c13 are nonzero in the last pass only.
  const uint8_t tee[3][2] = {{0x0F, 0x00}, {0x0E, 0x00}, {0x0E, 0x04}};  // c0, then c1..c13
  for (int pass = 0; pass < 3; ++pass) {
    const size_t at = cell_offset(5, pass, 5);
    expected[at] = static_cast<char>(tee[pass][0]);
    for (int c = 1; c < 14; ++c) expected[at + c] = static_cast<char>(tee[pass][1]);
    patch_glyph(expected, cell_offset(37, pass, 60), 'A', pass);
    patch_glyph(expected, cell_offset(0, pass, 67), TILE_DOT_GRID, pass);
  }
  for (int k = 0; k < 6; ++k) patch_glyph(expected, gap_offset(k, 58), TILE_GAP_VLINE, k % 3);

  ASSERT_EQ(p.bytes.size(), UNIT_BYTES);
  EXPECT_TRUE(p.bytes == expected);
  EXPECT_EQ(p.bytes[cell_offset(0, 0, 67) + 1], '\x0A');  // sent as data, once
  // The expected bytes come from glyph_set() too, so a blank glyph would pass the comparison
  // above; this demands dots.
  EXPECT_NE(p.bytes[gap_offset(0, 58)], '\0');
  EXPECT_EQ(paper_advance(p.bytes), 396);
}

// Codes outside the table, and bytes of 128..255 that are no letter (the
// composition lays neither).
TEST(BandPrinter, CodesWithoutAGlyphPrintBlank) {
  FakePlatform fp;
  Unit u;
  // -1, 256 and the two extremes fail the range check in printable; 0x9B, 0xC4 and 255 pass it and
  // rely on blank table entries.
  const int16_t odd[] = {-1, 0x9B, 0xC4, 255, 256, -32768, 32767};
  for (int i = 0; i < 7; ++i) {
    u.grid.cell[9 * i][i % 3][i] = static_cast<TileCode>(odd[i]);
    u.gap.cell[9 * i + 1][0] = static_cast<TileCode>(odd[i]);
  }
  EXPECT_TRUE(print(u, fp).bytes == blank_unit());
}

TEST(BandPrinter, KeysPauseAndCancelBetweenBands) {
  struct Case {
    const char* what;
    std::string keys;
    int exit_code;
    std::string bytes;
    std::string console;
  };
  // The first key only interrupts and the next one answers. In "xyab" x pauses after the first
  // band, y resumes, a pauses again and b resumes, giving two prompts. A function key's leading
  // zero byte interrupts and its second byte is the answer.
  const Case cases[] = {
      {"no key", "", -1, blank_unit(), ""},
      {"key, then ESC", "x\x1b", 0, blank_band() + CANCEL, PROMPT + CANCELLED},
      {"key, then another", "xy", -1, blank_unit(), PROMPT},
      {"function key resumes", std::string("\0A", 2), -1, blank_unit(), PROMPT},
      {"function key ending in ESC", std::string("\0\x1b", 2), 0, blank_band() + CANCEL, PROMPT + CANCELLED},
      {"two pauses", "xyab", -1, blank_unit(), PROMPT + PROMPT},
      {"ESC then ESC: the second is the answer", "\x1b\x1b", 0, blank_band() + CANCEL, PROMPT + CANCELLED},
  };
  for (const Case& k : cases) {
    FakePlatform fp;
    fp.console.input = k.keys;
    const Printed p = print(Unit{}, fp);
    EXPECT_EQ(p.exit_code, k.exit_code) << k.what;
    EXPECT_TRUE(p.bytes == k.bytes) << k.what << ": " << p.bytes.size() << " bytes";
    EXPECT_EQ(fp.console.output, k.console) << k.what;
  }
}

// A console on which the keys appear only after some polls, and which notes
// how much had been sent when the pause began.
class LateKeyConsole : public FakeConsole {
 public:
  explicit LateKeyConsole(int quiet_polls) : quiet_polls_(quiet_polls) {}
  // Counts every poll, including those answered no: with 38 quiet polls the 39th, after the last
  // band, is the first that can see a key.
  bool key_waiting() override { return ++polls_ > quiet_polls_ && FakeConsole::key_waiting(); }
  int read_key() override {
    // Only the first read is recorded, so reading the answer does not overwrite it. The stream
    // must be set before printing starts.
    if (sent_at_pause < 0) sent_at_pause = static_cast<long>(stream->bytes_written());
    return FakeConsole::read_key();
  }
  long sent_at_pause = -1;
  const PrinterStream* stream = nullptr;

 private:
  int quiet_polls_;
  int polls_ = 0;
};

TEST(BandPrinter, KeyDuringTheLastBandPausesBeforeTheGapRow) {
  for (const bool cancel : {false, true}) {
    FakePlatform fp;
    LateKeyConsole console(38);  // the key is seen at the poll after band 38
    console.input = cancel ? "x\x1b" : "xy";
    auto out = std::make_unique<PrinterStream>();
    console.stream = out.get();
    const Printed p = print(Unit{}, fp, &console, out.get());
    EXPECT_EQ(console.sent_at_pause, static_cast<long>(BANDS));
    if (cancel) {
      EXPECT_EQ(p.exit_code, 0);
      EXPECT_TRUE(p.bytes == blank_unit().substr(0, BANDS) + CANCEL);
      EXPECT_EQ(console.output, PROMPT + CANCELLED);
    } else {
      EXPECT_EQ(p.exit_code, -1);
      EXPECT_TRUE(p.bytes == blank_unit());
      EXPECT_EQ(console.output, PROMPT);
    }
  }
}

TEST(BandPrinter, KeyDuringTheGapRowPausesAfterIt) {
  FakePlatform fp;
  // The 39 band polls stay quiet, leaving the one after the gap row. The unit is then complete,
  // yet ESC still adds the cancel bytes and ends with exit code 0.
  LateKeyConsole console(39);
  console.input = "x\x1b";
  auto out = std::make_unique<PrinterStream>();
  console.stream = out.get();
  const Printed p = print(Unit{}, fp, &console, out.get());
  EXPECT_EQ(p.exit_code, 0);
  EXPECT_TRUE(p.bytes == blank_unit() + CANCEL);
}

}  // namespace
}  // namespace kin::ibm8

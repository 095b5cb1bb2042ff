// The chart's boxes read back from the paper: each printed cell matched
// against the glyph tables the programs print from.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "preview/chart.h"
#include "testing/printer_streams.h"
#include "print/ibm8/glyph_set.h"
#include "print/lq24/glyph_set.h"

namespace kin::preview {
namespace {

uint8_t ibm8_glyph(int code, int pass, int c) {
  return static_cast<uint8_t>(kin::ibm8::glyph_set().entry[code][pass][c]);
}
uint8_t lq24_glyph(int code, int, int c) { return static_cast<uint8_t>(kin::lq24::glyph_set().entry[code][c]); }

struct Family_ {
  const char* name;
  bool ibm8;
  // Offset of the first data byte of cell (column, row) of the first unit:
  // the set-up bytes, the bands or lines before it, their framing.
  uint64_t cell_offset(int column, int row) const {
    if (ibm8) return 3 + uint64_t(row) * 2878 + 3 + 4 + 14 * uint64_t(column);
    return 3 + 3 + uint64_t(row / 3) * 2862 + 5 + 42 * uint64_t(column) + uint64_t(row % 3);
  }
  std::string chart(const std::vector<fakes::Unit>& units) const {
    return ibm8 ? fakes::ibm8_chart(units, false, ibm8_glyph) : fakes::lq24_chart(units, false, lq24_glyph);
  }
};
const Family_ FAMILIES[] = {{"ibm", true}, {"lq", false}};

// Lays `text` into the text cells of box column `column`, from cell row
// `from` (a text line's first cell is row 3).
void lay(fakes::Unit& u, int column, int from, const char* text) {
  for (int k = 0; text[k] != '\0'; ++k) u.cell[column][from + k] = static_cast<unsigned char>(text[k]);
}

bool read(const std::string& stream, std::vector<ChartBox>* boxes, OutputError* e) {
  Printout printout;
  EXPECT_TRUE(printout.feed(reinterpret_cast<const uint8_t*>(stream.data()), stream.size()));
  EXPECT_TRUE(printout.finish()) << printout.error().message;
  return read_boxes(printout, boxes, e);
}

TEST(ReadBoxes, GivesEachBoxItsUnitGenerationAndTrimmedLines) {
  for (const Family_& f : FAMILIES) {
    SCOPED_TRACE(f.name);
    std::vector<fakes::Unit> units(3);
    // Unit 1: a box of generation 1 with all five lines, its sibling line
    // running through the gap row into unit 2.
    fakes::draw_box(units[0], 1);
    lay(units[0], 55, 3 + 9, "Jane Roe");
    lay(units[0], 54, 3, "12 January 1900 - 23 Februa");  // all 27 cells
    lay(units[0], 53, 3 + 11, "m.");
    lay(units[0], 52, 3 + 5, "John_{Doe}|~");
    lay(units[0], 51, 3 + 2, "1898 -");
    fakes::draw_sibling_line(units[0], 58, f.ibm8);
    // Unit 2: generation 0 and 6; a tab (a line tile in a text cell), the
    // house (127) and a 26-character line's terminator (code 0).
    fakes::draw_box(units[1], 0);
    fakes::draw_sibling_line(units[1], 58, f.ibm8);
    lay(units[1], 65, 3, "A\tB\x7F");
    fakes::draw_box(units[1], 6);
    lay(units[1], 5, 3, "abcdefghijklmnopqrstuvwxyz");
    units[1].cell[5][29] = 0;
    // Unit 3: no box, only the sibling line's end.
    units[2].cell[58][0] = 10;

    std::vector<ChartBox> boxes;
    OutputError e;
    ASSERT_TRUE(read(f.chart(units), &boxes, &e)) << e.message;
    ASSERT_EQ(boxes.size(), 3u);
    EXPECT_EQ(boxes[0].unit, 1);
    EXPECT_EQ(boxes[0].generation, 1);
    const char* lines[] = {"Jane Roe", "12 January 1900 - 23 Februa", "m.", "John_{Doe}|~", "1898 -"};
    for (int k = 0; k < 5; ++k) EXPECT_STREQ(boxes[0].lines[k], lines[k]);
    EXPECT_EQ(boxes[1].unit, 2);
    EXPECT_EQ(boxes[1].generation, 0);
    EXPECT_STREQ(boxes[1].lines[0], "A?B?");
    EXPECT_STREQ(boxes[1].lines[4], "");
    EXPECT_EQ(boxes[2].generation, 6);
    EXPECT_STREQ(boxes[2].lines[0], "abcdefghijklmnopqrstuvwxyz");
  }
}

TEST(ReadBoxes, EveryCharacterOfTheFontReadsBackAsItself) {
  for (const Family_& f : FAMILIES) {
    SCOPED_TRACE(f.name);
    std::vector<fakes::Unit> units(4);
    std::string expected[4];
    for (int code = 33; code < 127; ++code) {
      const int k = (code - 33) / 27;
      fakes::draw_box(units[static_cast<size_t>(k)], 3);
      units[static_cast<size_t>(k)].cell[35][3 + (code - 33) % 27] = code;
      expected[k] += static_cast<char>(code);
    }
    std::vector<ChartBox> boxes;
    OutputError e;
    ASSERT_TRUE(read(f.chart(units), &boxes, &e)) << e.message;
    ASSERT_EQ(boxes.size(), 4u);
    for (int k = 0; k < 4; ++k) EXPECT_EQ(boxes[static_cast<size_t>(k)].lines[0], expected[k]);
  }
}

TEST(ReadBoxes, ACellThatIsNoGlyphIsAFaultAtTheCellsFirstByte) {
  for (const Family_& f : FAMILIES) {
    SCOPED_TRACE(f.name);
    std::vector<fakes::Unit> units(1);
    fakes::draw_box(units[0], 2);
    lay(units[0], 45, 3, "Ann");
    std::string stream = f.chart(units);
    // One more dot in the 'n' of cell row 4: in its third dot column, in the
    // second pass (8-pin) or the first sub-row's byte (24-pin).
    const uint64_t first = f.cell_offset(45, 4);
    const uint64_t at = f.ibm8 ? first + 957 + 2 : first + 3 * 2;
    stream[at] = static_cast<char>(stream[at] ^ (f.ibm8 ? 0x08 : 0x80));
    std::vector<ChartBox> boxes;
    OutputError e;
    ASSERT_FALSE(read(stream, &boxes, &e));
    EXPECT_EQ(e.kind, OutputError::kStream);
    EXPECT_EQ(e.offset, first);
    EXPECT_STREQ(e.message, (std::string("unit 1, cell column 45, cell row 4: its dots are no glyph of the ") +
                             (f.ibm8 ? "8-pin" : "24-pin") + " glyph set").c_str());
  }
}

}  // namespace
}  // namespace kin::preview

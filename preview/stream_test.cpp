#include "preview/stream.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "preview/paper.h"
#include "testing/printer_streams.h"

namespace kin::preview {
namespace {

using fakes::Unit;

constexpr int32_t LINE = 990;  // the print line of 8.5-inch paper

struct Read {
  bool ok;
  StreamStats stats;
  StreamError error;
};

Read read(const std::string& bytes, PrinterFamily forced = PrinterFamily::kUnknown, DotSink* sink = nullptr) {
  StreamReader r(forced, LINE, sink);
  bool ok = r.feed(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
  if (ok) ok = r.finish();
  return {ok, r.stats(), r.error()};
}

uint64_t count(const StreamStats& s, Command c) { return s.commands[static_cast<int>(c)]; }

std::string image8(int columns, uint8_t fill = 0) {
  std::string s = "\x1B" "L";
  s += static_cast<char>(columns & 0xFF);
  s += static_cast<char>(columns >> 8);
  s.append(static_cast<size_t>(columns), static_cast<char>(fill));
  return s;
}

std::string image24(int columns, uint8_t fill = 0) {
  std::string s = "\x1B*!";
  s += static_cast<char>(columns & 0xFF);
  s += static_cast<char>(columns >> 8);
  s.append(static_cast<size_t>(columns) * 3, static_cast<char>(fill));
  return s;
}

// Reads a chart of `size` bytes that one of the programs wrote and finished.
StreamStats read_finished(const std::string& chart, size_t size, PrinterFamily family) {
  EXPECT_EQ(chart.size(), size);
  const Read r = read(chart);
  EXPECT_TRUE(r.ok) << r.error.message;
  EXPECT_EQ(r.stats.family, family);
  EXPECT_EQ(r.stats.ending, Ending::kFinished);
  return r.stats;
}

TEST(StreamReader, AcceptsWhatBothProgramsWriteAndCountsIt) {
  std::vector<Unit> units(3);
  for (Unit& u : units) fakes::draw_box(u, 2);

  const StreamStats a = read_finished(fakes::ibm8_chart(units), 3 + 3 * 117987u + 3, PrinterFamily::kIbm8);
  EXPECT_EQ(a.chart_rows, 3 * 396);
  EXPECT_EQ(a.position, 11 * 216);  // the form feed ends the sheet
  EXPECT_EQ(count(a, Command::kImage8), 3u * (39 * 3 + 6));
  EXPECT_EQ(count(a, Command::kLineFeed), 3u * (39 * 4 + 6));
  EXPECT_EQ(count(a, Command::kSpacing), 1 + 3u * (39 * 2 + 1));
  EXPECT_EQ(count(a, Command::kFormFeed), 1u);

  const StreamStats b = read_finished(fakes::lq24_chart(units), 3 + 3 * 40074u + 3, PrinterFamily::kLq24);
  EXPECT_EQ(b.chart_rows, 3 * 330);
  EXPECT_EQ(count(b, Command::kImage24), 3u * 14);
  EXPECT_EQ(b.image_columns, 3u * 14 * 952);
}

TEST(StreamReader, TellsFinishedCancelledAndUnfinished) {
  std::vector<Unit> one(1);
  struct Case {
    std::string bytes;
    Ending ending;
    int64_t chart_rows;
  };
  const std::string ibm_unit = "\x1B" "3\x18" + fakes::ibm8_unit(one[0]);
  const std::string lq_unit = "\x1B" "3\x18" + fakes::lq24_unit(one[0]);
  const Case cases[] = {
      {fakes::ibm8_chart(one, true), Ending::kCancelled, 396},
      {fakes::lq24_chart(one, true), Ending::kCancelled, 330},
      // ESC 2 LF is not the 8-pin program's cancel, nor ESC @ LF the 24-pin one's.
      {ibm_unit + "\x1B" "2\n", Ending::kUnfinished, 396 + 36},
      {lq_unit + "\x1B@\n", Ending::kUnfinished, 330 + 30},
      {ibm_unit, Ending::kUnfinished, 396},
  };
  for (const Case& c : cases) {
    const Read r = read(c.bytes);
    ASSERT_TRUE(r.ok) << r.error.message;
    EXPECT_EQ(r.stats.ending, c.ending) << ending_name(r.stats.ending);
    EXPECT_EQ(r.stats.chart_rows, c.chart_rows);
  }
}

TEST(StreamReader, RefusesForeignBytesWithTheirOffset) {
  const std::string ok8 = "\x1B" "3\x18" + image8(4, 0x08) + "\n";
  const std::string ok24 = "\x1B" "3\x18" + image24(4, 0x18) + "\n";
  struct Case {
    const char* name;
    std::string bytes;
    PrinterFamily forced;
    uint64_t offset;
    const char* says;
  };
  const Case cases[] = {
      {"unknown byte", ok8 + "A", PrinterFamily::kUnknown, ok8.size(), "unknown byte 0x41 ('A')"},
      {"tab", ok8 + "\t", PrinterFamily::kUnknown, ok8.size(), "unknown byte 0x09"},
      {"unknown command", ok8 + "\x1BK\x01", PrinterFamily::kUnknown, ok8.size(), "unknown command ESC 0x4B ('K')"},
      {"other bit-image mode", ok24 + "\x1B*\x20\x01", PrinterFamily::kUnknown, ok24.size(), "mode 32"},
      {"24-pin image in an 8-pin stream", ok8 + image24(2), PrinterFamily::kUnknown, ok8.size(), "mixed families"},
      {"8-pin image in a 24-pin stream", ok24 + image8(2), PrinterFamily::kUnknown, ok24.size(), "mixed families"},
      {"family given", ok8, PrinterFamily::kLq24, 3, "read as the lq family"},
      {"image cut short", ok8 + image8(952).substr(0, 500), PrinterFamily::kUnknown, ok8.size() + 500,
       "starts at offset 12: 456 of its bytes are missing"},
      {"24-pin column cut short", ok24 + image24(2).substr(0, 7), PrinterFamily::kUnknown, ok24.size() + 7,
       "4 of its bytes are missing"},
      {"command cut short", ok8 + "\x1B" "3", PrinterFamily::kUnknown, ok8.size() + 2, "ends inside the command"},
      {"count cut short", ok8 + "\x1BL\x10", PrinterFamily::kUnknown, ok8.size() + 3, "ends inside the command"},
      {"past the print line", "\x1B" "3\x18" + image8(600) + image8(400), PrinterFamily::kUnknown, 607,
       "a bit image of 400 columns at column 600 runs past the print line of 990 columns"},
      {"empty", "", PrinterFamily::kUnknown, 0, "the stream is empty"},
      {"no bit image", "\x1B" "3\x18\n\n\x1B" "2\x0C", PrinterFamily::kUnknown, 8, "holds no bit image"},
      {"cancel bytes of the other family given", "\x1B" "3\x18\x1B@\n", PrinterFamily::kLq24, 6, "holds no bit image"},
  };
  for (const Case& c : cases) {
    const Read r = read(c.bytes, c.forced);
    EXPECT_FALSE(r.ok) << c.name;
    EXPECT_EQ(r.error.offset, c.offset) << c.name << ": " << r.error.message;
    EXPECT_NE(std::strstr(r.error.message, c.says), nullptr) << c.name << ": " << r.error.message;
  }
}

// A signal before the first band reached the printer leaves only the set-up
// bytes and the build's cancel bytes: a whole, cancelled run of no unit, not
// a broken stream. The cancel bytes tell the family.
TEST(StreamReader, RunCancelledBeforeItsFirstBitImageIsAWholeCancelledStream) {
  struct Case {
    const char* name;
    std::string bytes;
    PrinterFamily family;
  };
  const Case cases[] = {
      {"8-pin: ESC @ LF", "\x1B" "3\x18\x1B@\n", PrinterFamily::kIbm8},
      {"24-pin: ESC 2 LF", "\x1B" "3\x18\x1B" "2\n", PrinterFamily::kLq24},
  };
  for (const Case& c : cases) {
    for (const PrinterFamily forced : {PrinterFamily::kUnknown, c.family}) {
      const Read r = read(c.bytes, forced);
      ASSERT_TRUE(r.ok) << c.name << ": " << r.error.message;
      EXPECT_EQ(r.stats.family, c.family) << c.name;
      EXPECT_EQ(r.stats.ending, Ending::kCancelled) << c.name;
      EXPECT_EQ(r.stats.image_columns, 0u) << c.name;
    }
  }
}

// No stream of the printing programs feeds more paper than the longest
// chart, so no more is read: a stream of line feeds alone once took memory
// and time for every inch of its paper.
TEST(StreamReader, PaperPastTheLongestChartIsRefusedAtTheFeedThatRunsPast) {
  const int64_t ibm_rows = longest_paper_rows(PrinterFamily::kIbm8);
  const int64_t lq_rows = longest_paper_rows(PrinterFamily::kLq24);
  ASSERT_EQ(ibm_rows, 50 * 11 * 216);  // 299 units and the finish: 50 sheets
  ASSERT_EQ(lq_rows, 50 * 11 * 180);
  auto feeds = [](int64_t n) { return std::string(static_cast<size_t>(n), '\n'); };
  const std::string img8 = image8(1, 0x80);   // 5 bytes, at row 0
  const std::string img24 = image24(1, 0x80); // 8 bytes
  const int64_t ibm_feeds = ibm_rows / 36;    // 1/6-inch line feeds up to the end
  const int64_t lq_feeds = lq_rows / 30;
  const std::string thirty = "\x1B" "3\x1E";  // ESC 3 30
  struct Case {
    const char* name;
    std::string bytes;
    PrinterFamily forced;
    bool ok;
    uint64_t offset;  // of the line feed that runs past
  };
  const Case cases[] = {
      {"8-pin, to the end of the last sheet", img8 + feeds(ibm_feeds), PrinterFamily::kUnknown, true, 0},
      {"8-pin, one line past", img8 + feeds(ibm_feeds + 1) + img8, PrinterFamily::kUnknown, false,
       img8.size() + static_cast<uint64_t>(ibm_feeds)},
      {"24-pin, to the end of the last sheet", img24 + feeds(lq_feeds), PrinterFamily::kUnknown, true, 0},
      {"24-pin, one line past", img24 + feeds(lq_feeds + 1), PrinterFamily::kUnknown, false,
       img24.size() + static_cast<uint64_t>(lq_feeds)},
      // Before the first bit image the feeds count in both families' steps
      // (30 rows: 1/6 inch on a 24-pin printer, less on an 8-pin one); a
      // 24-pin image then finds its paper already past, at the feed that did it.
      {"feeds, then a 24-pin image", thirty + feeds(lq_rows / 30 + 1) + img24, PrinterFamily::kUnknown, false,
       thirty.size() + static_cast<uint64_t>(lq_rows / 30)},
      {"feeds read as 24-pin", thirty + feeds(lq_rows / 30 + 1), PrinterFamily::kLq24, false,
       thirty.size() + static_cast<uint64_t>(lq_rows / 30)},
      {"feeds, then an 8-pin image", thirty + feeds(lq_rows / 30 + 1) + img8, PrinterFamily::kUnknown, true, 0},
      {"feeds only, past both", thirty + feeds(ibm_rows / 30 + 1), PrinterFamily::kUnknown, false,
       thirty.size() + static_cast<uint64_t>(ibm_rows / 30)},
      // A form feed at the top of a sheet moves nothing, however many there are.
      {"form feeds at the end", img8 + feeds(ibm_feeds) + std::string(1000, '\f'), PrinterFamily::kUnknown, true, 0},
      {"a line and a form feed past the end", img8 + feeds(ibm_feeds) + "\n\f", PrinterFamily::kUnknown, false,
       img8.size() + static_cast<uint64_t>(ibm_feeds)},
  };
  for (const Case& c : cases) {
    const Read r = read(c.bytes, c.forced);
    EXPECT_EQ(r.ok, c.ok) << c.name << ": " << r.error.message;
    if (c.ok) continue;
    EXPECT_EQ(r.error.offset, c.offset) << c.name;
    EXPECT_STREQ(r.error.message, "the paper runs past 550 inches, more than the longest chart (299 units)")
        << c.name;
  }
}

TEST(StreamReader, StopsAtTheFirstFaultForGood) {
  StreamReader r(PrinterFamily::kUnknown, LINE, nullptr);
  const uint8_t bad[] = {'x'};
  EXPECT_FALSE(r.feed(bad, 1));
  const std::string good = image8(1);
  EXPECT_FALSE(r.feed(reinterpret_cast<const uint8_t*>(good.data()), good.size()));
  EXPECT_FALSE(r.finish());
  EXPECT_EQ(r.error().offset, 0u);
}

// The head's place before the first bit image counts in the family that
// the image then shows, whichever it is.
TEST(StreamReader, FollowsTheHeadBeforeTheFamilyIsKnown) {
  const std::string lead = "\x1B" "3\x18\n\n\x1B" "2\n\x0C\n";  // 2 x 24, 1/6 inch, to sheet 2, 1/6 inch
  const Read a = read(lead + image8(1, 0x80));
  ASSERT_TRUE(a.ok);
  EXPECT_EQ(a.stats.position, 11 * 216 + 36);
  EXPECT_EQ(a.stats.ink_end, 11 * 216 + 36 + 1);
  const Read b = read(lead + image24(1, 0x01));
  ASSERT_TRUE(b.ok);
  EXPECT_EQ(b.stats.position, 11 * 180 + 30);
  EXPECT_EQ(b.stats.ink_end, 11 * 180 + 30 + 24);  // the lowest of 24 pins
}

TEST(StreamReader, FormFeedAtTheTopOfASheetMovesNothing) {
  // Six units fill a sheet exactly: the finish's form feed adds no blank sheet.
  const Read r = read(fakes::lq24_chart(std::vector<Unit>(6)));
  ASSERT_TRUE(r.ok);
  EXPECT_EQ(r.stats.chart_rows, 11 * 180);
  EXPECT_EQ(r.stats.position, 11 * 180);
}

// Records every fired pin with the number of strikes.
class Strikes : public DotSink {
 public:
  std::vector<std::pair<int64_t, int32_t>> dots;
  void image(PrinterFamily f, int64_t row, int32_t column, const uint8_t* data, int32_t count) override {
    const PrinterGeometry& g = geometry(f);
    for (int32_t k = 0; k < count; ++k)
      for (int b = 0; b < g.bytes_per_column; ++b)
        for (int bit = 0; bit < 8; ++bit)
          if (data[k * g.bytes_per_column + b] & (0x80 >> bit))
            dots.emplace_back(row + (8 * b + bit) * g.pin_pitch, column + k);
  }
};

TEST(StreamReader, FiresEachPinAtItsRow) {
  Strikes s;
  // 8-pin: bit 80 is the top pin, pins 3 rows apart; 24-pin: pins 1 row apart.
  ASSERT_TRUE(read("\n" + image8(2, 0x81), PrinterFamily::kUnknown, &s).ok);
  const std::vector<std::pair<int64_t, int32_t>> want8 = {{36, 0}, {36 + 21, 0}, {36, 1}, {36 + 21, 1}};
  EXPECT_EQ(s.dots, want8);
  s.dots.clear();
  std::string lq = "\x1B*!\x01";
  lq += '\0';
  lq += "\x80\x01\x01";
  ASSERT_TRUE(read(lq, PrinterFamily::kUnknown, &s).ok);
  const std::vector<std::pair<int64_t, int32_t>> want24 = {{0, 0}, {15, 0}, {23, 0}};
  EXPECT_EQ(s.dots, want24);
}

TEST(StreamReader, GivesTheSameDotsWhateverThePiecesItIsFedIn) {
  std::vector<Unit> units(2);
  fakes::draw_box(units[0], 3);
  fakes::draw_sibling_line(units[0], 28, false);
  fakes::draw_sibling_line(units[1], 28, false);
  const std::string bytes = fakes::lq24_chart(units);

  Paper whole(1020);
  ASSERT_TRUE(read(bytes, PrinterFamily::kUnknown, &whole).ok);
  for (size_t piece : {size_t{1}, size_t{2}, size_t{5}, size_t{4096}}) {
    Paper paper(1020);
    StreamReader r(PrinterFamily::kUnknown, LINE, &paper);
    for (size_t at = 0; at < bytes.size(); at += piece) {
      const size_t n = std::min(piece, bytes.size() - at);
      ASSERT_TRUE(r.feed(reinterpret_cast<const uint8_t*>(bytes.data()) + at, n));
    }
    ASSERT_TRUE(r.finish());
    EXPECT_EQ(r.stats().image_columns, 2u * 14 * 952);
    int differ = 0;
    for (int32_t c = 0; c < 1020; ++c)
      for (int64_t row = 0; row < 2 * 330 + 24; ++row) differ += whole.dot(c, row) != paper.dot(c, row);
    EXPECT_EQ(differ, 0) << "pieces of " << piece;
  }
}

}  // namespace
}  // namespace kin::preview

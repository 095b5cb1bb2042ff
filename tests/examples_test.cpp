// Both programs on the bundled example reports: the whole console
// transcript, the exit code, and the printer stream's size and framing
// checked unit by unit.
#include <gtest/gtest.h>

#include <string>

#include "testing/console_text.h"
#include "testing/programs.h"

namespace kin::e2e {
namespace {

using fakes::closed_countdown;
using fakes::RunOptions;
using fakes::TempDir;

// The unit count fixes both the expected countdown and the expected size of the printer stream, so
// it must change together with the example file.
struct Example {
  const char* file;
  int units;  // leaves of the family
};

// The strings are held by pointer to the constants of e2e_support.h, which live as long as the
// program, so copies of this struct made by GoogleTest stay valid.
struct Program {
  const std::string* path;
  const std::string* banner;
  size_t unit_bytes;
  bool ibm;
};

void PrintTo(const Program& p, std::ostream* os) { *os << *p.path; }
void PrintTo(const Example& e, std::ostream* os) { *os << e.file; }

// The commands of one unit stand at fixed offsets; between them only glyph
// bytes. Returns the first offset (within the unit) that breaks the frame,
// or -1.
long frame_fault(const std::string& unit, bool ibm) {
  // True if the given bytes stand at off. An offset past the end would throw, so frame_fault
  // expects a unit of full length.
  auto at = [&](size_t off, const std::string& bytes) { return unit.compare(off, bytes.size(), bytes) == 0; };
  size_t off = 0;
  // \xb8\x03 is a low byte first count: 184 + 3 * 256 = 952 columns. A pass is 4 command bytes,
  // 952 data bytes and a line end, 957 in all. Then 39 bands of 3 + 3 * 957 + 4 and a gap row of 3
  // + 6 * 957 give 117987, the value of kIbmUnitBytes.
  if (ibm) {
    const std::string band_start = "\x1b" "3\x01";
    const std::string pass = "\x1b" "L\xb8\x03";
    const std::string band_end = "\x1b" "3\x07\n";
    for (int band = 0; band < 40; ++band) {  // 39 bands and the gap row
      if (!at(off, band_start)) return static_cast<long>(off);
      off += 3;
      for (int p = 0; p < (band < 39 ? 3 : 6); ++p) {
        if (!at(off, pass) || unit[off + 4 + 952] != '\n') return static_cast<long>(off);
        off += 957;
      }
      if (band < 39) {
        if (!at(off, band_end)) return static_cast<long>(off);
        off += 4;
      }
    }
  } else {
    // The same 952 columns, but with three bytes each: 2856 data bytes, and 2862 with the command
    // and the line end. Fourteen of them and two 3-byte spacing commands make 40074.
    const std::string line = "\x1b*!\xb8\x03";
    if (!at(0, "\x1b" "3\x18")) return 0;
    off = 3;
    for (int l = 0; l < 14; ++l) {  // 13 lines and the gap row
      if (l == 13) {
        if (!at(off, "\x1b" "3\x12")) return static_cast<long>(off);
        off += 3;
      }
      if (!at(off, line) || unit[off + 5 + 2856] != '\n') return static_cast<long>(off);
      off += 2862;
    }
  }
  // A frame that ends early is a fault too: bytes left over are reported at the offset where they
  // begin.
  return off == unit.size() ? -1 : static_cast<long>(off);
}

class ExampleTest : public ::testing::TestWithParam<std::tuple<Program, Example>> {};

TEST_P(ExampleTest, PrintsTheWholeChart) {
  const auto& [program, example] = GetParam();
  TempDir dir;
  RunOptions options;
  options.input = std::string(KINPRINT_EXAMPLES) + "/" + example.file + "\n";
  options.env = {{"KINPRINT_PRINTER", dir.file("chart.prn")}};
  auto r = fakes::run_built_program(*program.path, options);
  ASSERT_FALSE(r.timed_out);
  EXPECT_EQ(r.exit_code, 0) << r.out;
  EXPECT_EQ(r.out, *program.banner + kReady + kPrompt + kPrinting + closed_countdown(example.units));
  EXPECT_EQ(r.err, "");

  const std::string out = dir.read("chart.prn");
  // Must stop the test on failure, since the slices below rely on this exact size. For small.txt
  // on the Ibm build it is 3 + 7 * 117987 + 3 = 825915.
  ASSERT_EQ(out.size(), kSetup.size() + example.units * program.unit_bytes + kFinish.size());
  EXPECT_EQ(out.substr(0, 3), kSetup);
  EXPECT_EQ(out.substr(out.size() - 3), kFinish);
  for (int u = 0; u < example.units; ++u) {
    // Units follow the 3 setup bytes without a gap, so on the Ibm build unit 1 starts at 117990.
    const std::string unit = out.substr(3 + u * program.unit_bytes, program.unit_bytes);
    ASSERT_EQ(frame_fault(unit, program.ibm), -1) << "unit " << u;
  }
}

const Program kPrograms[] = {{&kIbm, &kIbmBanner, kIbmUnitBytes, true},
                             {&kLq, &kLqBanner, kLqUnitBytes, false}};
const Example kExamples[] = {{"small.txt", 7}, {"large.txt", 93}, {"widest.txt", 299}};

// Two programs times three reports give six tests. The file name is cut at its dot, which
// GoogleTest does not allow in a test name: Ibm_small, Lq_widest.
INSTANTIATE_TEST_SUITE_P(Bundled, ExampleTest,
                         ::testing::Combine(::testing::ValuesIn(kPrograms), ::testing::ValuesIn(kExamples)),
                         [](const auto& info) {
                           std::string name = std::get<0>(info.param).ibm ? "Ibm_" : "Lq_";
                           std::string file = std::get<1>(info.param).file;
                           return name + file.substr(0, file.find('.'));
                         });

}  // namespace
}  // namespace kin::e2e

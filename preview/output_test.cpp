// kinprint-preview as a user runs it: options, exit codes, messages and the
// files it writes, and the streams that kinprint-ibm and kinprint-lq write.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "testing/printer_streams.h"
#include "testing/child_process.h"
#include "testing/preview_runs.h"

namespace kin::preview {
namespace {


// Reads four bytes, highest first, as PNG stores its numbers: 00 00 0C E4 gives 3300. Each char
// passes through uint8_t because a signed char of 0x80 or more would spread its sign over the
// higher bytes. The caller makes sure that at + 3 lies inside the string.
uint32_t be32(const std::string& s, size_t at) {
  return static_cast<uint32_t>(static_cast<uint8_t>(s[at])) << 24 |
         static_cast<uint32_t>(static_cast<uint8_t>(s[at + 1])) << 16 |
         static_cast<uint32_t>(static_cast<uint8_t>(s[at + 2])) << 8 | static_cast<uint8_t>(s[at + 3]);
}

// Counts page objects by their text, so it works only where the PDF's objects are written
// uncompressed. The search also hits the page tree's "/Type /Pages"; comparing one character
// further leaves that out.
size_t pdf_pages(const std::string& pdf) {
  size_t n = 0;
  for (size_t at = pdf.find("/Type /Page"); at != std::string::npos; at = pdf.find("/Type /Page", at + 1)) {
    if (pdf.compare(at, 12, "/Type /Pages") != 0) ++n;
  }
  return n;
}

// Each unit holds what one draw_box call draws. A negative n would turn into a huge size in the
// cast.
std::vector<fakes::Unit> boxes(int n) {
  std::vector<fakes::Unit> units(static_cast<size_t>(n));
  for (fakes::Unit& u : units) fakes::draw_box(u, 1);
  return units;
}

TEST(Preview, ExitCodesAndMessages) {
  TempDir dir;
  dir.write("ibm.prn", fakes::ibm8_chart(boxes(2)));
  // The literals are split because a hex escape swallows every hex digit after it: "\x1B3" would
  // be one escape. The zero byte is added as a char, since a plain literal would end there. The
  // bytes are ESC 3 24 at 0, ESC L at 3 with the count 2, 0 at 5, two columns at 7, and so the
  // unknown ESC Q at 9.
  dir.write("bad.prn", std::string("\x1B" "3\x18" "\x1B" "L\x02", 6) + '\0' + "\x08\x08" "\x1B" "Q");
  dir.write("empty.prn", "");
  const std::string ibm = dir.file("ibm.prn");
  struct Case {
    std::vector<std::string> args;
    int exit_code;
    std::string says;  // on standard error
  };
  // Exit code 1 stands for wrong arguments, 2 for a file that cannot be read or written, 3 for a
  // stream that is refused. The bare names a.png and b.png appear only in runs that must end at
  // their arguments, so nothing should land in the working directory.
  const Case cases[] = {
      {{}, 1, "no STREAM given"},
      {{"--bogus", ibm}, 1, "unknown option '--bogus'"},
      {{"--dpi", "5", ibm}, 1, "--dpi is a number from 10 to 1200, not '5'"},
      {{"--family", "epson", ibm}, 1, "--family is ibm or lq"},
      {{"--format", "jpg", ibm}, 1, "--format is png, pdf or svg, not 'jpg'"},
      {{ibm, dir.file("out.gif")}, 1, "cannot tell the format"},
      {{ibm, "a.png", "b.png"}, 1, "one stream and at most one output"},
      {{"--text", ibm, "a.png"}, 1, "--text prints to standard output: give no OUTPUT, not 'a.png'"},
      {{dir.file("missing.prn")}, 2, "cannot read"},
      {{ibm, dir.file("no/such/dir/out.png")}, 2, "cannot write"},
      {{dir.file("bad.prn"), dir.file("bad.png")}, 3, "offset 9: unknown command ESC 0x51 ('Q')"},
      {{dir.file("empty.prn")}, 3, "offset 0: the stream is empty"},
      {{"--family", "lq", ibm}, 3, "offset 6: ESC L (8-pin bit image) in a stream read as the lq family"},
      {{ibm}, 0, "kinprint-preview: an 8-pin stream, 2 units, 11.00 inches of paper, finished, wrote nothing"},
  };
  for (const Case& c : cases) {
    const RunResult r = preview(c.args);
    EXPECT_EQ(r.exit_code, c.exit_code) << r.err;
    EXPECT_TRUE(has(r.err, c.says)) << r.err;
  }
  // A refused stream leaves no picture behind.
  EXPECT_FALSE(dir.exists("bad.png"));
  // Even a refused stream gets the closing summary. Both columns are 0x08, the pin 12 rows below
  // the top one, and 12/216 inch rounds to 0.06.
  EXPECT_EQ(last_line(preview({dir.file("bad.prn"), dir.file("bad.png")}).err),
            "kinprint-preview: an 8-pin stream, 0 units, 0.06 inches of paper, invalid, wrote nothing");

  const RunResult help = preview({"--help"});
  EXPECT_EQ(help.exit_code, 0);
  EXPECT_TRUE(has(help.out, "usage: kinprint-preview [options] STREAM [OUTPUT]"));
}

// --format names the format where the output's name does not tell it.
TEST(Preview, FormatOptionChoosesWhatIsWritten) {
  TempDir dir;
  dir.write("ibm.prn", fakes::ibm8_chart(boxes(1)));
  const struct {
    const char* format;
    std::string starts;
  } cases[] = {{"png", "\x89PNG"}, {"pdf", "%PDF"}, {"svg", "<?xml"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.format);
    // The name has no extension (out_png, not out.png), so the format can come only from the
    // option.
    const std::string out = std::string("out_") + c.format;
    const RunResult r = preview({"--format", c.format, dir.file("ibm.prn"), dir.file(out)});
    ASSERT_EQ(r.exit_code, 0) << r.err;
    EXPECT_EQ(dir.read(out).substr(0, c.starts.size()), c.starts);
  }
}

TEST(Preview, WritesPngAndPdfTheSameEveryTime) {
  TempDir dir;
  dir.write("lq.prn", fakes::lq24_chart(boxes(7)));  // two sheets
  // Each format is written twice from one stream, so that a time stamp or a random identifier in a
  // file would show as a difference.
  for (const char* name : {"a.png", "b.png", "a.pdf", "b.pdf"}) {
    const RunResult r = preview({dir.file("lq.prn"), dir.file(name)});
    ASSERT_EQ(r.exit_code, 0) << r.err;
    EXPECT_EQ(last_line(r.err), std::string("kinprint-preview: a 24-pin stream, 7 units, 22.00 inches of paper, finished, wrote ") +
                              dir.file(name));
  }
  const std::string png = dir.read("a.png");
  EXPECT_EQ(png, dir.read("b.png"));
  // The fixed offsets below need the whole PNG header: 8 bytes of signature, then the 25 bytes of
  // the IHDR chunk, with the width at 16, the height at 20 and the bit depth at 24.
  ASSERT_GT(png.size(), 33u);
  EXPECT_EQ(png.substr(1, 3), "PNG");
  EXPECT_EQ(be32(png, 16), 22u * 150);  // upright: the paper's length across
  EXPECT_EQ(be32(png, 20), 1275u);      // 8.5 inches at 150 dpi
  EXPECT_EQ(png[24], 4);                // grey levels, four bits a pixel
  EXPECT_EQ(dir.read("a.pdf"), dir.read("b.pdf"));
  EXPECT_EQ(pdf_pages(dir.read("a.pdf")), 2u);

  // Without the turn the sides change places: 8.5 inches at 100 dpi give 850 pixels across, and 22
  // inches give 2200 down.
  const RunResult printed = preview({"--as-printed", "--dpi", "100", dir.file("lq.prn"), dir.file("c.png")});
  ASSERT_EQ(printed.exit_code, 0) << printed.err;
  EXPECT_EQ(be32(dir.read("c.png"), 16), 850u);
  EXPECT_EQ(be32(dir.read("c.png"), 20), 2200u);
}

TEST(Preview, ReadsStandardInputAndWritesStandardOutput) {
  const RunResult r = preview({"--stats", "-", "-"}, fakes::ibm8_chart(boxes(1), true));
  ASSERT_EQ(r.exit_code, 0) << r.err;
  // The picture must start at the first byte: any text printed to standard output before it would
  // spoil the file.
  EXPECT_EQ(r.out.substr(0, 4), "\x89PNG");
  // The statistics then go to standard error, beside the picture.
  EXPECT_TRUE(has(r.err, "units: 1\n"));
  EXPECT_TRUE(has(r.err, "end: cancelled\n"));
  // The count and the blanks are matched exactly, so a change to the fake chart's line feeds or to
  // the layout of the statistics shows here.
  EXPECT_TRUE(has(r.err, "  LF               163\n"));
  EXPECT_TRUE(has(last_line(r.err), "cancelled, wrote standard output"));
}

// The streams the two programs write: run each on the example reports.
class Programs : public ::testing::TestWithParam<const char*> {};

// Runs the program with the report's path as its first input line and `keys` after it. The chart
// goes to the same chart.prn on every call with one `dir`, so check a chart before printing the
// next.
std::string print_chart(const std::string& program, const std::string& report, const TempDir& dir,
                        const std::string& keys = "") {
  RunOptions o;
  o.input = report + "\n" + keys;
  o.env = {{"KINPRINT_PRINTER", dir.file("chart.prn")}};
  o.timeout_seconds = 240;
  const RunResult r = run_built_program(program, o);
  // EXPECT, not ASSERT: an ASSERT returns without a value, which a function returning a string
  // cannot do.
  EXPECT_EQ(r.exit_code, 0) << r.out << r.err;
  return dir.file("chart.prn");
}

TEST_P(Programs, AcceptsFinishedAndCancelledCharts) {
  const std::string program = GetParam();
  const std::string family = has(program, "kinprint-ibm") ? "an 8-pin stream" : "a 24-pin stream";
  TempDir dir;
  const std::string prn = print_chart(program, KINPRINT_EXAMPLES "/small.txt", dir);
  RunResult r = preview({"--stats", prn, dir.file("small.pdf")});
  ASSERT_EQ(r.exit_code, 0) << r.err;
  // With the picture going to a file, the statistics are on standard output, not on standard
  // error.
  EXPECT_TRUE(has(r.out, "end: finished (ESC 2, FF)\n"));
  EXPECT_EQ(last_line(r.err), "kinprint-preview: " + family + ", 7 units, 22.00 inches of paper, finished, wrote " +
                            dir.file("small.pdf"));
  EXPECT_EQ(pdf_pages(dir.read("small.pdf")), 2u);

  // The boxes as text, read back from the printed cells.
  r = preview({"--text", prn});
  ASSERT_EQ(r.exit_code, 0) << r.err;
  EXPECT_TRUE(has(r.out, "4\t0\tAnna MILLER\t1801 - 1870\tm.\tJacob HOLT\t1798 - 12 Mar 1866\n")) << r.out;
  EXPECT_TRUE(has(r.out, "2\t1\tPeter HOLT\t1825 - 1899\tm.\tClara WEBB\tMaud DYER\n")) << r.out;
  // Empty text lines keep their tabs: two lines are filled here, and the three tabs after "1874 -"
  // stand for the other three.
  EXPECT_TRUE(has(r.out, "1\t3\tEdith CARVER\t1874 -\t\t\t\n")) << r.out;
  EXPECT_EQ(last_line(r.err), "kinprint-preview: " + family + ", 7 units, 22.00 inches of paper, finished, wrote standard output");

  // A key, then ESC at the pause prompt, cancels after the first band.
  print_chart(program, KINPRINT_EXAMPLES "/small.txt", dir, "x\x1B");
  // `prn` still names the right file, because the second run printed to the same path.
  r = preview({prn});
  ASSERT_EQ(r.exit_code, 0) << r.err;
  EXPECT_TRUE(has(last_line(r.err), ", cancelled, wrote nothing"));
}

// The longest chart there can be, 299 units: rendered in bounded memory.
TEST_P(Programs, RendersTheLongestChartInBoundedMemory) {
  TempDir dir;
  const std::string prn = print_chart(GetParam(), KINPRINT_EXAMPLES "/widest.txt", dir);
  for (const char* out : {"widest.png", "widest.pdf"}) {
    const RunResult r = preview({"--stats", prn, dir.file(out)});
    ASSERT_EQ(r.exit_code, 0) << r.err;
    EXPECT_TRUE(has(r.out, "units: 299\n"));
    const size_t at = r.out.find("peak memory: ");
    ASSERT_NE(at, std::string::npos);
    double peak = 0;
    double raster = 0;
    // Both numbers must be read, so the wording of this statistics line is fixed by the format
    // string.
    ASSERT_EQ(std::sscanf(r.out.c_str() + at, "peak memory: %lf MiB (paper raster %lf MiB)", &peak, &raster), 2);
    std::printf("%s, %s: peak memory %.1f MiB, paper raster %.1f MiB\n", GetParam(), out, peak, raster);
    RecordProperty(std::string(out) + "_peak_mib", std::to_string(peak));
    // AddressSanitizer's shadow memory would count too.
#ifndef PREVIEW_UNDER_ASAN
    EXPECT_LE(peak, raster + 32);
#endif
  }
  // The 299 units take 550 inches of paper: 82500 pixels at 150 dpi, and 50 sheets of 11 inches.
  EXPECT_EQ(be32(dir.read("widest.png"), 16), 550u * 150);
  EXPECT_EQ(pdf_pages(dir.read("widest.pdf")), 50u);
}

// The names follow the order of the values: index 0 is ibm, any other lq. A third program would
// need its own name, since GoogleTest refuses duplicates.
INSTANTIATE_TEST_SUITE_P(BothFamilies, Programs, ::testing::Values(KINPRINT_IBM, KINPRINT_LQ),
                         [](const auto& info) { return std::string(info.index == 0 ? "ibm" : "lq"); });

}  // namespace
}  // namespace kin::preview

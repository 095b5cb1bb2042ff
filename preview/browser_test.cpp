// The SVG as a real browser draws it. Headless Chromium starts a crowd of
// processes, so these tests run alone.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "testing/child_process.h"
#include "testing/grey_png.h"
#include "testing/preview_runs.h"

namespace kin::preview {
namespace {


// The SVG as a real browser draws it: a headless Chromium screenshot at 96
// pixels an inch, against kinprint-preview's PNG at 96 dpi.
TEST(Svg, ChromiumDrawsWhatThePngShows) {
  const char* chromium = "/usr/bin/chromium";
  if (access(chromium, X_OK) != 0) GTEST_SKIP() << "no Chromium at " << chromium;
  TempDir dir;
  for (const char* program : {KINPRINT_IBM, KINPRINT_LQ}) {
    SCOPED_TRACE(program);
    const std::string prn = small_chart(dir, program);
    ASSERT_EQ(preview({prn, dir.file("chart.svg")}).exit_code, 0);
    ASSERT_EQ(preview({"--dpi", "96", prn, dir.file("chart.png")}).exit_code, 0);
    kin::fakes::Grey png;
    ASSERT_TRUE(png.read(dir.file("chart.png")));
    RunOptions o;
    o.args = {"--headless", "--disable-gpu", "--disable-quic", "--no-first-run", "--disable-background-networking",
              "--disable-component-update", "--disable-sync", "--user-data-dir=" + dir.file("profile"),
              // A container's /dev/shm may be too small for the renderer.
              "--disable-dev-shm-usage",
              "--hide-scrollbars", "--force-device-scale-factor=1",
              "--window-size=" + std::to_string(png.width) + "," + std::to_string(png.height),
              "--screenshot=" + dir.file("shot.png"), "file://" + dir.file("chart.svg")};
    if (geteuid() == 0) o.args.insert(o.args.begin(), "--no-sandbox");
    o.timeout_seconds = 120;
    const RunResult r = run_built_program(chromium, o);
    ASSERT_EQ(r.exit_code, 0) << r.err;
    kin::fakes::Grey shot;
    ASSERT_TRUE(shot.read(dir.file("shot.png"))) << r.err;
    ASSERT_EQ(shot.width, png.width);
    ASSERT_EQ(shot.height, png.height);
    // Blocks of 8 pixels hold about the same ink; together the same.
    constexpr png_uint_32 N = 8;
    double total_png = 0;
    double total_shot = 0;
    int far = 0;
    int blocks = 0;
    for (png_uint_32 by = 0; by < png.height / N; ++by) {
      for (png_uint_32 bx = 0; bx < png.width / N; ++bx) {
        const double a = png.ink(bx, by, N);
        const double b = shot.ink(bx, by, N);
        total_png += a;
        total_shot += b;
        if (std::fabs(a - b) > 0.15) ++far;
        ++blocks;
      }
    }
    std::printf("%s: ink %.4f (PNG) against %.4f (Chromium); %d of %d blocks differ by more than 0.15\n", program,
                total_png / blocks, total_shot / blocks, far, blocks);
    EXPECT_GT(total_png / blocks, 0.005);  // not a blank page
    EXPECT_NEAR(total_shot / total_png, 1.0, 0.1);
    EXPECT_LE(far, 10) << far << " of " << blocks << " blocks differ";
  }
}

}  // namespace
}  // namespace kin::preview

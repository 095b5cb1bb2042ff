// kinprint-report on GEDCOM files that cost much to read: a value
// continued ten thousand times, a sparse file of gigabytes, a file read on
// many threads under a limit of address space. Each runs within a small
// multiple of its file or is refused at once, and never ends by a signal.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "testing/child_process.h"

// The limits of address space do not hold under AddressSanitizer, whose
// shadow memory alone is larger.
#if defined(__SANITIZE_ADDRESS__)
#define REPORT_UNDER_ASAN
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define REPORT_UNDER_ASAN
#endif
#endif

namespace kin {
namespace {

using fakes::RunOptions;
using fakes::RunResult;
using fakes::TempDir;

// kinprint-report ARGS... in `dir` under `ulimit -v` of `mib` MiB.
[[maybe_unused]] RunResult run_limited(const TempDir& dir, int mib, std::vector<std::string> args) {
  RunOptions o;
  o.args = {"-c", "ulimit -v " + std::to_string(mib * 1024) + "; exec \"$0\" \"$@\"", KINPRINT_REPORT};
  o.args.insert(o.args.end(), args.begin(), args.end());
  o.cwd = dir.path();
  return fakes::run_built_program("/bin/sh", o);
}

// Each CONC line kept a copy of the value so far: 10,000 of them in a file
// of 1 MB needed about 5 GB, and the run ended by SIGABRT. The value is
// joined in place now, in memory the record's size bounds.
TEST(KinprintReportLimits, ConcBombOfTenThousandLinesNeededGigabytes) {
#ifdef REPORT_UNDER_ASAN
  GTEST_SKIP() << "AddressSanitizer needs more address space than the limit";
#else
  TempDir dir;
  std::string g = "0 HEAD\n0 @I1@ INDI\n1 NAME A";
  const std::string piece(100, 'b');
  for (int i = 0; i < 10000; ++i) g += "\n2 CONC " + piece;
  g += " /Bomb/\n1 BIRT\n2 DATE 1 J\n3 CONC AN 19\n3 CONC 00\n0 TRLR\n";
  dir.write("bomb.ged", g);
  RunResult r = run_limited(dir, 256, {"bomb.ged", "I1"});
  EXPECT_EQ(r.exit_code, 0) << r.err;
  // The date joined from three lines; how the name is fitted is another matter.
  const std::string tail = " (#1) b. 1 Jan 1900.\n";
  ASSERT_GE(r.out.size(), tail.size());
  EXPECT_EQ(r.out.substr(r.out.size() - tail.size()), tail);
#endif
}

// A sparse file of 3 GiB was read whole (9.5 s, 3 GB) before it was
// refused as larger than 2 GiB; its size refuses it now, before any byte is
// read: the run takes the processor for no more than starting takes, where
// reading the file took seconds of it.
TEST(KinprintReportLimits, ASparseFileOfThreeGibWasReadWholeBeforeItWasRefused) {
  TempDir dir;
  dir.write("huge.ged", "0 HEAD\n");
  ASSERT_EQ(truncate(dir.file("huge.ged").c_str(), off_t{3} << 30), 0);
  RunOptions o;
  o.args = {"huge.ged", "I1"};
  o.cwd = dir.path();
  RunResult r = fakes::run_built_program(KINPRINT_REPORT, o);
  EXPECT_FALSE(r.timed_out);
  EXPECT_LT(r.cpu_seconds, 1.0);
  EXPECT_EQ(r.exit_code, 2);
  EXPECT_EQ(r.err, "kinprint-report: cannot read huge.ged: it is larger than 2 GiB\n");
}

// Under a limit of address space a file of 13 MB, read on many threads,
// ended by SIGABRT every time: each thread's stack (8 MiB) and malloc arena
// (64 MiB) took their share of it. The stacks are sized to the work now,
// the threads share the arenas under a limit, and a thread that cannot be
// made leaves its work to the others.
TEST(KinprintReportLimits, ThreadsUnderAnAddressSpaceLimitEndedBySigabrt) {
#ifdef REPORT_UNDER_ASAN
  GTEST_SKIP() << "AddressSanitizer needs more address space than the limit";
#else
  TempDir dir;
  std::string g = "0 HEAD\n1 CHAR UTF-8\n";
  const int n = 80000;
  for (int i = 0; i < n; ++i) {
    g += "0 @I" + std::to_string(i) + "@ INDI\n1 NAME Person" + std::to_string(i) + " /Family" +
         std::to_string(i % 97) + "/\n1 BIRT\n2 DATE " + std::to_string(1700 + i % 300) +
         "\n2 PLAC Somewhere in a county far away\n1 FAMS @F" + std::to_string(i) + "@\n";
  }
  for (int i = 0; i < n; ++i)
    g += "0 @F" + std::to_string(i) + "@ FAM\n1 HUSB @I" + std::to_string(i) + "@\n1 CHIL @I" +
         std::to_string((i + 1) % n) + "@\n";
  g += "0 TRLR\n";
  dir.write("many.ged", g);
  for (int run = 0; run < 5; ++run) {
    RunResult r = run_limited(dir, 300, {"many.ged", "I5", "--generations", "2"});
    ASSERT_EQ(r.exit_code, 0) << "run " << run << ": " << r.err;
    EXPECT_NE(r.out.find(" FAMILY5, Person5 (#1) b. 1705.\n"), std::string::npos) << r.out;
  }
#endif
}

}  // namespace
}  // namespace kin

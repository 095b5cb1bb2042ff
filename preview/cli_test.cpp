// kinprint-preview on hostile input and in a hostile setting: streams of
// paper without end, too little memory, an unreadable stream, the wrong
// family; what it says and what it costs.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "testing/printer_streams.h"
#include "testing/child_process.h"
#include "testing/preview_runs.h"

namespace kin::preview {
namespace {


// One run of the preview with what it cost: its peak resident memory, its
// processor time (the work it did, whatever else holds the cores) and its
// time on the clock. Standard output is thrown away.
struct Cost {
  int exit_code = -1;
  std::string err;
  double peak_mib = 0;
  double cpu_seconds = 0;
  double seconds = 0;
};

Cost measure(const std::vector<std::string>& args, const TempDir& dir) {
  const std::string err_path = dir.file("stderr.txt");
  std::vector<char*> argv;
  argv.push_back(const_cast<char*>(KINPRINT_PREVIEW));
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  const auto start = std::chrono::steady_clock::now();
  const pid_t pid = fork();
  if (pid == 0) {
    const int out = open("/dev/null", O_WRONLY);
    const int err = open(err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (out < 0 || err < 0 || dup2(out, 1) < 0 || dup2(err, 2) < 0) _exit(127);
    execv(argv[0], argv.data());
    _exit(127);
  }
  Cost c;
  int status = 0;
  rusage usage{};
  if (pid < 0 || wait4(pid, &status, 0, &usage) != pid) return c;
  c.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  c.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  c.peak_mib = static_cast<double>(usage.ru_maxrss) / 1024;
  c.cpu_seconds = kin::fakes::cpu_seconds(usage);
  c.err = dir.read("stderr.txt");
  return c;
}

std::string chart(int units) {
  std::vector<fakes::Unit> u(static_cast<size_t>(units));
  for (fakes::Unit& unit : u) fakes::draw_box(unit, 1);
  return fakes::ibm8_chart(u);
}

constexpr size_t FIFTY_MB = size_t{50} << 20;

// A valid stream of 50 MB of line feeds once took 1.6 GB and 18 s for the
// PNG and minutes for the PDF. Its paper runs past the longest chart, so it
// is refused at the feed that runs past; a stream as large whose paper stays
// within (a chart behind 50 MB of carriage returns) is read whole. Either
// way every run stays under 64 MiB and 2 s of processor time per 100 MB
// (about a tenth of that unloaded; the clock is no measure on a machine
// whose cores others hold, and reads 0.8 s there).
TEST(PreviewBounds, PaperPastTheLongestChartIsRefusedAndAnyRunStaysSmall) {
  TempDir dir;
  dir.write("feeds.prn", std::string(FIFTY_MB, '\n'));
  dir.write("returns.prn", std::string(FIFTY_MB, '\r') + chart(7));
  struct Case {
    std::string stream;
    int exit_code;
    std::string says;
  };
  const Case cases[] = {
      {"feeds.prn", 3, "feeds.prn: offset 3300: the paper runs past 550 inches, more than the longest chart (299 units)\n"},
      {"returns.prn", 0, "an 8-pin stream, 7 units, 22.00 inches of paper, finished"},
  };
  for (const Case& c : cases) {
    for (const std::vector<std::string>& how :
         {std::vector<std::string>{"--stats"}, {dir.file("out.png")}, {dir.file("out.pdf")}}) {
      std::vector<std::string> args = {dir.file(c.stream)};
      if (how[0] == "--stats") {
        args.insert(args.begin(), "--stats");
      } else {
        args.push_back(how[0]);
      }
      SCOPED_TRACE(c.stream + " " + how[0]);
      const Cost cost = measure(args, dir);
      EXPECT_EQ(cost.exit_code, c.exit_code) << cost.err;
      EXPECT_TRUE(has(cost.err, c.says)) << cost.err;
      std::printf("%s %s: %.0f ms of processor time (%.0f ms on the clock), peak memory %.1f MiB\n",
                  c.stream.c_str(), how[0].c_str(), cost.cpu_seconds * 1000, cost.seconds * 1000, cost.peak_mib);
#ifndef PREVIEW_UNDER_ASAN
      EXPECT_LT(cost.peak_mib, 64);
      EXPECT_LT(cost.cpu_seconds, 1.0);  // 2 s per 100 MB
#endif
    }
  }
}

// Under a small address-space limit every run either succeeds or says that
// memory ran out (exit 4, no file left): never a zlib, libpng or cairo text,
// never a crash.
TEST(PreviewBounds, OutOfMemorySaysThatMemoryRanOut) {
#ifdef PREVIEW_UNDER_ASAN
  GTEST_SKIP() << "AddressSanitizer needs more address space than the limits tried";
#else
  TempDir dir;
  dir.write("chart.prn", chart(7));
  for (const char* out : {"chart.png", "chart.pdf"}) {
    int ran_out = 0;
    for (int mib = 6; mib <= 40; mib += 2) {
      SCOPED_TRACE(std::string(out) + " in " + std::to_string(mib) + " MiB");
      std::remove(dir.file(out).c_str());  // what a run before left
      RunOptions o;
      o.args = {"-c", "ulimit -v " + std::to_string(mib * 1024) + "; exec \"$0\" \"$@\"", KINPRINT_PREVIEW,
                dir.file("chart.prn"), dir.file(out)};
      const RunResult r = run_built_program("/bin/sh", o);
      if (r.exit_code == 127) continue;  // too little even to load the program
      if (r.exit_code == 0) {
        EXPECT_TRUE(dir.exists(out));
        continue;
      }
      EXPECT_EQ(r.exit_code, 4) << r.err;
      EXPECT_TRUE(has(r.err, "kinprint-preview: out of memory\n")) << r.err;
      EXPECT_FALSE(has(r.err, "zlib") || has(r.err, "libpng") || has(r.err, "cairo")) << r.err;
      EXPECT_FALSE(dir.exists(out));
      ++ran_out;
    }
    EXPECT_GT(ran_out, 0) << "no limit tried made " << out << " run out of memory";
  }
#endif
}

// The last line tells what the stream is in words a person uses, and an
// unreadable stream as unreadable, not as invalid.
TEST(PreviewSummary, SaysWhatTheStreamIsAndWhetherItCouldBeRead) {
  TempDir dir;
  std::vector<fakes::Unit> one(1);
  fakes::draw_box(one[0], 1);
  dir.write("lq.prn", fakes::lq24_chart(one));
  dir.write("mixed.prn", std::string("\x1B" "3\x18" "\x1BL\x01\x00\x80\n" "\x1B*!\x01\x00\x80\x00\x00", 17));
  ASSERT_EQ(mkdir(dir.file("folder.prn").c_str(), 0700), 0);
  struct Case {
    std::vector<std::string> args;
    int exit_code;
    std::string says;  // somewhere on standard error
    std::string last;  // the summary line
  };
  const Case cases[] = {
      {{dir.file("missing.prn")}, 2, "cannot read " + dir.file("missing.prn") + ": No such file or directory",
       "kinprint-preview: " + dir.file("missing.prn") + " cannot be read, wrote nothing"},
      {{dir.file("folder.prn"), dir.file("out.png")}, 2, "cannot read " + dir.file("folder.prn") + ": Is a directory",
       "kinprint-preview: " + dir.file("folder.prn") + " cannot be read, wrote nothing"},
      {{"--family", "ibm", dir.file("lq.prn")}, 3, "ESC * 33 (24-pin bit image) in a stream read as the ibm family",
       "kinprint-preview: a 24-pin stream, 0 units, 0.00 inches of paper, invalid, wrote nothing"},
      {{dir.file("mixed.prn")}, 3, "offset 9: ESC * 33 (24-pin bit image) in an 8-pin stream (its first bit image is at offset 3)",
       ""},
      {{dir.file("lq.prn")}, 0, "", "kinprint-preview: a 24-pin stream, 1 unit, 11.00 inches of paper, finished, wrote nothing"},
  };
  for (const Case& c : cases) {
    const RunResult r = preview(c.args);
    EXPECT_EQ(r.exit_code, c.exit_code) << r.err;
    EXPECT_TRUE(has(r.err, c.says)) << r.err;
    if (!c.last.empty()) {
      EXPECT_EQ(last_line(r.err), c.last);
    }
  }
  EXPECT_FALSE(dir.exists("out.png"));
}

}  // namespace
}  // namespace kin::preview

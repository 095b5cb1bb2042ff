// The three command-line programs read their words the same way: one table
// of option cases runs against each of them end to end. A program that
// takes the option gives the case's outcome; one that does not refuses it
// as unknown, in the same words.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "testing/programs.h"

namespace kin::e2e {
namespace {

using fakes::RunOptions;
using fakes::RunResult;
using fakes::TempDir;

enum : unsigned { kReport = 1, kChart = 2, kPreview = 4, kAll = 7 };

struct Program {
  unsigned bit;
  const char* name;
  std::string path;
};
const Program kPrograms[] = {
    {kReport, "kinprint-report", KINPRINT_REPORT},
    {kChart, "kinprint-chart", KINPRINT_CHART},
    {kPreview, "kinprint-preview", KINPRINT_PREVIEW},
};

// The words of a run that succeeds, before the case's own.
std::vector<std::string> operands(const Program& p, const TempDir& dir) {
  const std::string family = std::string(KINPRINT_EXAMPLES) + "/family.ged";
  if (p.bit == kReport) return {family, "I1", "-o", dir.file("out.txt")};
  if (p.bit == kChart) return {family, "I1", dir.file("out.pdf")};
  return {dir.file("small.prn"), dir.file("out.pdf")};
}

RunResult run(const Program& p, std::vector<std::string> args) {
  RunOptions o;
  o.args = std::move(args);
  return fakes::run_built_program(p.path, o);
}

class CommandLine : public ::testing::Test {
 protected:
  void SetUp() override {
    const RunResult r = run(kPrograms[1], {std::string(KINPRINT_EXAMPLES) + "/small.txt", dir_.file("small.prn")});
    ASSERT_EQ(r.exit_code, 0) << r.err;
  }
  TempDir dir_;
};

TEST_F(CommandLine, AnOptionMeansTheSameInEveryProgramThatTakesIt) {
  struct Case {
    std::vector<std::string> words;  // after the operands
    unsigned takers;                 // the programs that take the option
    int exit_code;                   // theirs
    std::string message;             // their first line after "NAME: ", "" for none
  };
  const Case cases[] = {
      {{"--generations=3"}, kReport | kChart, 0, ""},
      {{"--generations", "3"}, kReport | kChart, 0, ""},
      {{"--generations", "3.0"}, kReport | kChart, 1, "--generations is a number from 1 to 7, not '3.0'"},
      {{"--generations=8"}, kReport | kChart, 1, "--generations is a number from 1 to 7, not '8'"},
      {{"--generations"}, kReport | kChart, 1, "option '--generations' needs a value"},
      {{"--living=private"}, kReport | kChart, 0, ""},
      {{"--living", "Private"}, kReport | kChart, 1,
       "--living is include, no-dates, private or exclude, not 'Private'"},
      {{"--dpi=96"}, kChart | kPreview, 0, ""},
      {{"--dpi", "5"}, kChart | kPreview, 1, "--dpi is a number from 10 to 1200, not '5'"},
      {{"--crisp=yes"}, kChart | kPreview, 1, "option '--crisp=yes' takes no value"},
      {{"--format", "pdf"}, kChart | kPreview, 0, ""},
      {{"--format=jpg"}, kChart | kPreview, 1, "--format is "},
      // Both write fitted sheets of a PDF here: an option for another
      // picture is refused in the same words, not taken and left unused.
      {{"--trim"}, kChart | kPreview, 1, "--trim does nothing for fitted sheets of a PDF: it crops a PNG"},
      {{"--overlap", "1"}, kChart | kPreview, 1,
       "--overlap does nothing for fitted sheets of a PDF: it joins the pages of --tiles"},
      {{"--tiles", "--overlap", "1"}, kChart | kPreview, 0, ""},
      {{"--frobnicate"}, 0, 1, ""},
      {{"-x"}, 0, 1, "unknown option '-x'"},
      {{"--help=me"}, kAll, 1, "option '--help=me' takes no value"},
      {{"--version=2"}, kAll, 1, "option '--version=2' takes no value"},
      {{"--"}, kAll, 0, ""},
  };
  for (const Case& c : cases) {
    for (const Program& p : kPrograms) {
      std::vector<std::string> args = operands(p, dir_);
      args.insert(args.end(), c.words.begin(), c.words.end());
      SCOPED_TRACE(std::string(p.name) + " ... " + c.words[0]);
      const RunResult r = run(p, args);
      const bool takes = (c.takers & p.bit) != 0;
      const std::string word = c.words[0].substr(0, c.words[0].find('='));
      const std::string message = takes ? c.message : word == "-x" ? c.message : "unknown option '" + word + "'";
      EXPECT_EQ(r.exit_code, takes ? c.exit_code : 1) << r.err;
      if (!takes || c.exit_code == 1) {
        const std::string head = std::string(p.name) + ": " + message;
        EXPECT_EQ(r.err.substr(0, head.size()), head);
        EXPECT_NE(r.err.find("\nusage: " + std::string(p.name) + " "), std::string::npos) << r.err;
        EXPECT_TRUE(ends_with(r.err, "Try '" + std::string(p.name) + " --help'.\n")) << r.err;
      }
    }
  }
}

TEST_F(CommandLine, HelpAndVersionAreSaidAlikeAndAFullDiskIsNoSuccess) {
  for (const Program& p : kPrograms) {
    SCOPED_TRACE(p.name);
    const RunResult help = run(p, {"--help"});
    EXPECT_EQ(help.exit_code, 0);
    EXPECT_EQ(help.out.rfind("usage: " + std::string(p.name) + " [options] ", 0), 0u) << help.out;
    EXPECT_EQ(help.err, "");
    const RunResult version = run(p, {"--version"});
    EXPECT_EQ(version.exit_code, 0);
    EXPECT_EQ(version.out, std::string(p.name) + " 1.0\n");
    for (const char* word : {"--help", "--version"}) {
      RunOptions o;
      o.args = {"-c", "exec \"$0\" \"$1\" > /dev/full", p.path, word};
      const RunResult full = fakes::run_built_program("/bin/sh", o);
      EXPECT_EQ(full.exit_code, 2) << word;
      EXPECT_EQ(full.err, std::string(p.name) + ": cannot write standard output: " + std::strerror(ENOSPC) + "\n");
    }
  }
}

// Its figures are all that --stats writes: not written is not done.
TEST_F(CommandLine, PreviewStatsToAFullDiskIsNoSuccess) {
  RunOptions o;
  o.args = {"-c", "exec \"$0\" --stats \"$1\" > /dev/full", KINPRINT_PREVIEW, dir_.file("small.prn")};
  const RunResult r = fakes::run_built_program("/bin/sh", o);
  EXPECT_EQ(r.exit_code, 2);
  EXPECT_EQ(r.err.rfind("kinprint-preview: cannot write standard output: " + std::string(std::strerror(ENOSPC)) + "\n", 0),
            0u)
      << r.err;
}

// A GEDCOM file of `people` people, one family at its root.
std::string many_people(int people) {
  std::string g = "0 HEAD\n1 CHAR UTF-8\n0 @I1@ INDI\n1 NAME Anna /Miller/\n1 FAMS @F1@\n";
  for (int i = 2; i <= people; ++i) {
    g += "0 @I" + std::to_string(i) + "@ INDI\n1 NAME Person" + std::to_string(i) + " /Name" +
         std::to_string(i % 97) + "/\n1 BIRT\n2 DATE " + std::to_string(1800 + i % 200) + "\n";
  }
  return g + "0 @F1@ FAM\n1 WIFE @I1@\n1 CHIL @I2@\n0 TRLR\n";
}

// Under a small address-space limit every run of the GEDCOM programs either
// succeeds or says that memory ran out (exit 4, nothing written): never an
// abort for want of memory or of a thread.
TEST(CommandLineBounds, LackOfMemoryIsOutOfMemoryNeverAnAbort) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "AddressSanitizer needs more address space than the limits tried";
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
  GTEST_SKIP() << "AddressSanitizer needs more address space than the limits tried";
#endif
#endif
  TempDir dir;
  dir.write("many.ged", many_people(60000));
  for (const Program& p : {kPrograms[0], kPrograms[1]}) {
    int ran_out = 0;
    for (int mib = 32; mib <= 160; mib += 8) {
      SCOPED_TRACE(std::string(p.name) + " in " + std::to_string(mib) + " MiB");
      const std::string out = dir.file(p.bit == kReport ? "out.txt" : "out.png");
      std::remove(out.c_str());
      RunOptions o;
      o.args = {"-c", "ulimit -v " + std::to_string(mib * 1024) + "; exec \"$0\" \"$@\"", p.path,
                dir.file("many.ged"), "I1"};
      if (p.bit == kReport) o.args.push_back("-o");
      o.args.push_back(out);
      const RunResult r = fakes::run_built_program("/bin/sh", o);
      if (r.exit_code == 127) continue;  // too little even to load the program
      if (r.exit_code == 0) {
        EXPECT_TRUE(fakes::read_file(out).size() > 0);
        continue;
      }
      EXPECT_EQ(r.exit_code, 4) << r.err;
      EXPECT_EQ(r.err, std::string(p.name) + ": out of memory\n");
      EXPECT_TRUE(fakes::read_file(out).empty());
      ++ran_out;
    }
    if (p.bit == kReport) {
      EXPECT_GT(ran_out, 0) << "no limit tried made it run out of memory";
    }
  }
}

// kinprint-chart prints with the printing core, never its console dialogue.
TEST(ChartBinary, HoldsNoneOfTheDialoguesTexts) {
  std::ifstream in(KINPRINT_CHART, std::ios::binary);
  const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  ASSERT_GT(bytes.size(), 100000u);
  for (const char* text : {"Input file name or q to quit", "Please make printer ready",
                           "Copyright (c) 2026 the KINPRINT developers"}) {
    EXPECT_EQ(bytes.find(text), std::string::npos) << text;
  }
  std::ifstream ibm(KINPRINT_IBM, std::ios::binary);
  const std::string dialogue((std::istreambuf_iterator<char>(ibm)), std::istreambuf_iterator<char>());
  EXPECT_NE(dialogue.find("Input file name or q to quit"), std::string::npos);
}

}  // namespace
}  // namespace kin::e2e

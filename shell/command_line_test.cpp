// The option parser every command-line program reads its words with, and
// the output formats' names.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "shell/command_line.h"
#include "shell/output_format.h"

namespace kin::shell {
namespace {

constexpr Program PROGRAM = {"kinprint-x", "usage: kinprint-x [options] FILE\n", "Does x.\n", "9.9"};

// The starting values differ from those the first test expects, so an option that was not stored
// shows up as a failure.
struct Parsed {
  int generations = 7;
  bool ibm = false;
  std::string living = "include";
  double margin = 0.25;
  std::string output;
  OutputFormat format = OutputFormat::kNone;
  std::vector<std::string> operands;
  int exit_code = -1;  // -1: goes on
  std::string out, err;
};

// The table holds pointers into p, so both are built here and the parse ends before p is returned.
// words is a copy because argv needs writable characters.
Parsed parse(std::vector<std::string> words) {
  Parsed p;
  const std::vector<Option> options = {
      whole_number("generations", 1, 7, &p.generations),
      flag("ibm", &p.ibm),
      flag("lq", &p.ibm, false),
      choice("living", {"include", "no-dates", "private", "exclude"}, &p.living),
      number("margin", 0, 2, "a number of inches from 0 to 2", &p.margin),
      word("o", "a file name", &p.output),
      format_option({OutputFormat::kPrn, OutputFormat::kPdf, OutputFormat::kSvg, OutputFormat::kPng}, &p.format),
  };
  // The parser starts at argv[1], so the program's name must fill the first place. It stops at
  // argc, so no closing null pointer is needed.
  std::vector<char*> argv = {const_cast<char*>("kinprint-x")};
  // By reference: pointers into a loop copy would dangle after each round.
  for (std::string& w : words) argv.push_back(w.data());
  testing::internal::CaptureStdout();
  testing::internal::CaptureStderr();
  const Result r = parse_command_line(PROGRAM, options, static_cast<int>(argv.size()), argv.data(), &p.operands);
  // Pushes out what stdio still buffers, so that it counts as this parse's output.
  std::fflush(stdout);
  p.out = testing::internal::GetCapturedStdout();
  p.err = testing::internal::GetCapturedStderr();
  // The exit code is asked for only when the parse has ended; otherwise -1 marks that the program
  // would go on.
  p.exit_code = r.ended() ? r.exit_code() : -1;
  return p;
}

TEST(CommandLine, TakesEveryOptionInBothSpellingsAndTheOperandsInOrder) {
  // "--lq" and "-o" after "--" must land among the operands: read as options, the first would
  // clear ibm and the second would lack a value. The "-" before it is an operand by itself.
  const Parsed p = parse({"--generations", "3", "a", "--living=private", "--margin", "0.5", "--ibm", "-o",
                          "r.txt", "-", "--format=pdf", "--", "--lq", "-o"});
  // Stops here on a refused parse, since the values below would then mean little, and shows the
  // message.
  ASSERT_EQ(p.exit_code, -1) << p.err;
  EXPECT_EQ(p.generations, 3);
  EXPECT_EQ(p.living, "private");
  // An exact comparison holds because 0.5 has an exact binary form.
  EXPECT_EQ(p.margin, 0.5);
  EXPECT_TRUE(p.ibm);
  EXPECT_EQ(p.output, "r.txt");
  EXPECT_EQ(p.format, OutputFormat::kPdf);
  EXPECT_EQ(p.operands, (std::vector<std::string>{"a", "-", "--lq", "-o"}));
  EXPECT_EQ(parse({"--generations=3"}).generations, 3);
  // Both flags write the same bool, so the later one wins.
  EXPECT_FALSE(parse({"--ibm", "--lq"}).ibm);
}

TEST(CommandLine, AWrongWordIsToldWithTheSynopsisAndExitCodeOne) {
  struct Case {
    std::vector<std::string> words;
    // Only the part that differs; the synopsis and the hint are added in the comparison below.
    std::string first_line;
  };
  // "--o" and "-ibm" name options that exist but have the wrong number of dashes, so they count as
  // unknown. An unknown word is shown without its value, whereas "--ibm=yes" is shown whole. "8"
  // is one above the range, and "0000000000003" is refused for its thirteen digits although it
  // amounts to 3.
  const Case cases[] = {
      {{"--frobnicate"}, "kinprint-x: unknown option '--frobnicate'"},
      {{"--frobnicate=3"}, "kinprint-x: unknown option '--frobnicate'"},
      {{"-x"}, "kinprint-x: unknown option '-x'"},
      {{"--o", "r.txt"}, "kinprint-x: unknown option '--o'"},
      {{"-ibm"}, "kinprint-x: unknown option '-ibm'"},
      {{"--generations"}, "kinprint-x: option '--generations' needs a value"},
      {{"-o"}, "kinprint-x: option '-o' needs a value"},
      {{"--ibm=yes"}, "kinprint-x: option '--ibm=yes' takes no value"},
      {{"--help=me"}, "kinprint-x: option '--help=me' takes no value"},
      {{"--generations", "3.0"}, "kinprint-x: --generations is a number from 1 to 7, not '3.0'"},
      {{"--generations=+3"}, "kinprint-x: --generations is a number from 1 to 7, not '+3'"},
      {{"--generations", "8"}, "kinprint-x: --generations is a number from 1 to 7, not '8'"},
      {{"--generations", ""}, "kinprint-x: --generations is a number from 1 to 7, not ''"},
      {{"--generations", "0000000000003"}, "kinprint-x: --generations is a number from 1 to 7, not '0000000000003'"},
      {{"--living", "Include"}, "kinprint-x: --living is include, no-dates, private or exclude, not 'Include'"},
      {{"--margin", "nan"}, "kinprint-x: --margin is a number of inches from 0 to 2, not 'nan'"},
      {{"--margin", "1x"}, "kinprint-x: --margin is a number of inches from 0 to 2, not '1x'"},
      // Taken once, as strtod reads them: a blank before the number, and hex.
      {{"--margin", " 1"}, "kinprint-x: --margin is a number of inches from 0 to 2, not ' 1'"},
      {{"--margin=0x1"}, "kinprint-x: --margin is a number of inches from 0 to 2, not '0x1'"},
      {{"-o", ""}, "kinprint-x: -o is a file name, not ''"},
      {{"--format", "jpg"}, "kinprint-x: --format is prn, pdf, svg or png, not 'jpg'"},
      {{"--format", "text"}, "kinprint-x: --format is prn, pdf, svg or png, not 'text'"},
  };
  for (const Case& c : cases) {
    // Names the first word on a failure; cases that share it are told apart by the message
    // compared below.
    SCOPED_TRACE(c.words[0]);
    const Parsed p = parse(c.words);
    EXPECT_EQ(p.exit_code, 1);
    EXPECT_EQ(p.err, c.first_line + "\nusage: kinprint-x [options] FILE\nTry 'kinprint-x --help'.\n");
    // A wrong usage leaves standard output empty, so a program's piped output never holds the
    // message.
    EXPECT_EQ(p.out, "");
  }
}

TEST(CommandLine, HelpAndVersionEndTheParseAtOnce) {
  // The unknown word after --help is never reached, so the exit code is 0 and nothing goes to
  // stderr.
  const Parsed help = parse({"--ibm", "--help", "--frobnicate"});
  EXPECT_EQ(help.exit_code, 0);
  // The synopsis brings its own newline and the parser adds another, hence the blank line.
  EXPECT_EQ(help.out, "usage: kinprint-x [options] FILE\n\nDoes x.\n");
  EXPECT_EQ(help.err, "");
  const Parsed version = parse({"--version"});
  EXPECT_EQ(version.exit_code, 0);
  EXPECT_EQ(version.out, "kinprint-x 9.9\n");
  // A wrong word before them is told first.
  EXPECT_EQ(parse({"--frobnicate", "--help"}).exit_code, 1);
}

TEST(OutputFormats, AreNamedByTheirExtensionInAnyCase) {
  struct Case {
    const char* path;
    OutputFormat format;
  };
  // A bare "pdf" has no dot and so names no format, while ".png" counts although nothing stands
  // before the dot.
  const Case cases[] = {
      {"chart.prn", OutputFormat::kPrn}, {"a/b.PDF", OutputFormat::kPdf}, {"x.svg", OutputFormat::kSvg},
      {"x.Png", OutputFormat::kPng},     {"x.txt", OutputFormat::kNone},  {"pdf", OutputFormat::kNone},
      {"", OutputFormat::kNone},         {".png", OutputFormat::kPng},
  };
  for (const Case& c : cases) EXPECT_EQ(format_of_path(c.path), c.format) << c.path;
  // Each format's name must lead back to the same format. kText is included although the path
  // "x.txt" gives kNone.
  for (OutputFormat f : {OutputFormat::kPrn, OutputFormat::kPdf, OutputFormat::kSvg, OutputFormat::kPng,
                         OutputFormat::kText}) {
    EXPECT_EQ(format_named(format_name(f)), f);
  }
  // Names are matched as spelled, unlike the extensions above, where "a/b.PDF" is accepted.
  EXPECT_EQ(format_named("PDF"), OutputFormat::kNone);
}

}  // namespace
}  // namespace kin::shell

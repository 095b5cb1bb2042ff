// The picture options both programs read: what each value sets, and the
// message for each wrong one.
#include "preview/picture_options.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace kin::preview {
namespace {

// One option as the parser meets it: the name has no leading dashes, and an empty value is not the
// same as none.
struct Given {
  std::string name;
  const char* value;  // nullptr: none given
};

// Takes the options in order; "" when all were taken, else the first error.
std::string take(const std::vector<Given>& options, PictureOptions* p) {
  // Stops at the first refusal, so the options before it stay set in *p.
  for (const Given& g : options) {
    std::string error;
    if (!take_picture_option(g.name, g.value, p, &error)) return error;
  }
  return "";
}

TEST(PictureOptions, KindsOfOption) {
  for (const char* flag : {"crisp", "trim", "as-printed", "actual-size", "tiles", "poster"}) {
    EXPECT_EQ(picture_option_kind(flag), PictureOptionKind::kFlag) << flag;
  }
  for (const char* valued : {"dpi", "paper", "margin", "scale", "overlap", "poster-height", "paper-width"}) {
    EXPECT_EQ(picture_option_kind(valued), PictureOptionKind::kValued) << valued;
  }
  // Matching is exact: another case, a shorter or longer name or a trailing '=' does not pass, and
  // an option outside the shared set, such as format, is reported as none.
  for (const char* other : {"format", "text", "family", "Dpi", "dp", "dpi=", "", "paper-widths"}) {
    EXPECT_EQ(picture_option_kind(other), PictureOptionKind::kNone) << other;
  }
}

// Several values sit right on a bound to show that bounds are included: 0 for margin, 0.05 for
// scale, 3 for overlap, 1000 for poster-height and 8.25 for paper-width. The repeated --tiles is
// accepted because it names the layout already chosen.
TEST(PictureOptions, GoodValuesSetTheirField) {
  PictureOptions p;
  ASSERT_EQ(take({{"dpi", "96"}, {"crisp", nullptr}, {"trim", nullptr}, {"as-printed", nullptr},
                  {"paper", "A4"}, {"margin", "0"}, {"tiles", nullptr}, {"tiles", nullptr}, {"scale", "0.05"},
                  {"overlap", "3"}, {"poster-height", "1000"}, {"paper-width", "8.25"}},
                 &p),
            "");
  EXPECT_EQ(p.output.dpi, 96);
  EXPECT_TRUE(p.output.crisp);
  EXPECT_TRUE(p.output.trim);
  EXPECT_FALSE(p.output.upright);
  EXPECT_TRUE(p.page_given);
  // A4 is 210 by 297 mm, about 8.27 by 11.69 inches; the tolerance allows for rounding in the
  // conversion.
  EXPECT_NEAR(p.output.page.width, 210 / 25.4, 1e-9);
  EXPECT_NEAR(p.output.page.height, 297 / 25.4, 1e-9);
  EXPECT_EQ(p.output.margin, 0);
  EXPECT_EQ(p.output.layout, PdfLayout::kTiles);
  EXPECT_EQ(p.output.scale, 0.05);
  EXPECT_EQ(p.output.overlap, 3);
  EXPECT_EQ(p.output.poster_height, 1000);
  EXPECT_EQ(p.paper_inches, 8.25);

  // Untouched, everything stays as OutputOptions has it.
  PictureOptions d;
  EXPECT_FALSE(d.page_given);
  EXPECT_EQ(d.output.layout, PdfLayout::kFit);
  EXPECT_EQ(d.paper_inches, DEFAULT_PAPER_INCHES);

  // These layouts need runs of their own, since two different layouts exclude each other.
  // layout_option must keep its dashes, as the messages print it unchanged.
  for (const char* layout : {"actual-size", "poster"}) {
    PictureOptions l;
    ASSERT_EQ(take({{layout, nullptr}}, &l), "") << layout;
    EXPECT_EQ(l.output.layout, std::string(layout) == "poster" ? PdfLayout::kPoster : PdfLayout::kActualSize);
    EXPECT_EQ(l.layout_option, "--" + std::string(layout));
  }
  // The upper ends of paper-width and dpi, and a page given in plain inches, for which exact
  // equality is expected.
  PictureOptions wxh;
  ASSERT_EQ(take({{"paper", "11x17"}, {"paper-width", "15"}, {"dpi", "1200"}}, &wxh), "");
  EXPECT_EQ(wxh.output.page.width, 11);
  EXPECT_EQ(wxh.output.page.height, 17);
  EXPECT_EQ(wxh.paper_inches, 15);
  EXPECT_EQ(wxh.output.dpi, 1200);
}

// Each case ends in the one option that is refused and gives the full message, so a change of
// wording or of a bound in the option tables must be made here too.
TEST(PictureOptions, WrongValuesAreToldAndChangeNothing) {
  struct Case {
    std::vector<Given> given;
    std::string error;
  };
  const std::string paper = "letter, a4, legal, a3, tabloid or WxH (inches, or WxHmm, WxHcm)";
  // Besides values just past a bound, some cases guard the parsing: nan compares false with both
  // bounds, so a plain below-or-above test would let it pass, and 0x64 would be 100, within range,
  // if hex were read. An empty value is a wrong one while nullptr is a missing one; for a flag,
  // even the empty value of --tiles= is refused.
  const Case cases[] = {
      {{{"dpi", "9.99"}}, "--dpi is a number from 10 to 1200, not '9.99'"},
      {{{"dpi", "1201"}}, "--dpi is a number from 10 to 1200, not '1201'"},
      {{{"dpi", "96dpi"}}, "--dpi is a number from 10 to 1200, not '96dpi'"},
      {{{"dpi", "nan"}}, "--dpi is a number from 10 to 1200, not 'nan'"},
      {{{"dpi", ""}}, "--dpi is a number from 10 to 1200, not ''"},
      {{{"dpi", nullptr}}, "option '--dpi' needs a value"},
      {{{"margin", "-1"}}, "--margin is a number of inches from 0 to 2, not '-1'"},
      {{{"margin", "2.01"}}, "--margin is a number of inches from 0 to 2, not '2.01'"},
      {{{"scale", "0.04"}}, "--scale is a number from 0.05 to 20, not '0.04'"},
      {{{"scale", "21"}}, "--scale is a number from 0.05 to 20, not '21'"},
      {{{"overlap", "3.5"}}, "--overlap is a number of inches from 0 to 3, not '3.5'"},
      {{{"poster-height", "0.5"}}, "--poster-height is a number of inches from 1 to 1000, not '0.5'"},
      {{{"poster-height", "inf"}}, "--poster-height is a number of inches from 1 to 1000, not 'inf'"},
      {{{"paper-width", "8"}}, "--paper-width is a number of inches from 8.25 to 15, not '8'"},
      {{{"paper-width", "15.5"}}, "--paper-width is a number of inches from 8.25 to 15, not '15.5'"},
      {{{"paper", "b5"}}, "--paper is " + paper + ", not 'b5'"},
      {{{"paper", ""}}, "--paper is " + paper + ", not ''"},
      {{{"paper", "0.5x11"}}, "--paper is " + paper + ", not '0.5x11'"},
      // Once read by strtod as 8 by 11: hex, and blanks before a side.
      {{{"paper", "0x8x11"}}, "--paper is " + paper + ", not '0x8x11'"},
      {{{"paper", " 8x11"}}, "--paper is " + paper + ", not ' 8x11'"},
      {{{"paper", "8x 11"}}, "--paper is " + paper + ", not '8x 11'"},
      {{{"dpi", "0x64"}}, "--dpi is a number from 10 to 1200, not '0x64'"},
      {{{"paper", nullptr}}, "option '--paper' needs a value"},
      {{{"crisp", "yes"}}, "option '--crisp=yes' takes no value"},
      {{{"tiles", ""}}, "option '--tiles=' takes no value"},
      {{{"tiles", nullptr}, {"poster", nullptr}}, "--tiles and --poster exclude each other"},
      {{{"actual-size", nullptr}, {"tiles", nullptr}}, "--actual-size and --tiles exclude each other"},
      {{{"poster", nullptr}, {"actual-size", nullptr}}, "--poster and --actual-size exclude each other"},
      {{{"format", "pdf"}}, "unknown option '--format'"},
  };
  for (const Case& c : cases) {
    // Fresh options for each case, so that the checks below compare with untouched defaults.
    PictureOptions p;
    EXPECT_EQ(take(c.given, &p), c.error) << c.given.back().name;
    // The wrong value is not half taken.
    EXPECT_EQ(p.output.dpi, 0) << c.error;
    // The defaults written here are also the numbers idle_picture_option compares with; a changed
    // default in OutputOptions must be carried to both places.
    EXPECT_EQ(p.output.margin, 0.25) << c.error;
    EXPECT_EQ(p.output.scale, 1) << c.error;
    EXPECT_EQ(p.output.overlap, 0.5) << c.error;
    EXPECT_EQ(p.output.poster_height, 0) << c.error;
    EXPECT_EQ(p.paper_inches, DEFAULT_PAPER_INCHES) << c.error;
    EXPECT_FALSE(p.page_given) << c.error;
    // The layout is not among these checks, because in the exclusion cases the first option was
    // rightly taken and has set it.
    EXPECT_FALSE(p.output.crisp) << c.error;
  }
}

// Each option given is either used by the picture asked for or named as
// doing nothing for it, so that a user who asks for a cropped SVG or a
// crisp --stats learns that nothing of the kind was made.
TEST(PictureOptions, AnOptionThePictureDoesNotUseIsNamed) {
  using shell::OutputFormat;
  struct Case {
    std::vector<Given> options;
    OutputFormat format;
    std::string idle;  // "" when every option is used
  };
  // The cases with an empty message come first: each option there has a use, or, like paper-width,
  // no row in the table of uses. The rest leave exactly one option idle. Without a layout option a
  // PDF is called "fitted sheets of a PDF"; once --tiles is given it is "this PDF".
  const Case cases[] = {
      {{{"dpi", "300"}, {"crisp", nullptr}, {"trim", nullptr}, {"as-printed", nullptr}}, OutputFormat::kPng, ""},
      {{{"dpi", "300"}, {"crisp", nullptr}, {"paper", "a4"}, {"margin", "0.5"}}, OutputFormat::kPdf, ""},
      {{{"tiles", nullptr}, {"scale", "0.5"}, {"overlap", "1"}}, OutputFormat::kPdf, ""},
      {{{"poster", nullptr}, {"poster-height", "30"}}, OutputFormat::kPdf, ""},
      {{{"actual-size", nullptr}, {"as-printed", nullptr}}, OutputFormat::kPdf, ""},
      {{{"paper-width", "13.6"}}, OutputFormat::kText, ""},
      {{{"dpi", "300"}}, OutputFormat::kSvg, "--dpi does nothing for svg: it is a PNG's or a PDF's resolution"},
      {{{"trim", nullptr}}, OutputFormat::kPdf, "--trim does nothing for fitted sheets of a PDF: it crops a PNG"},
      {{{"tiles", nullptr}}, OutputFormat::kPng, "--tiles does nothing for png: it lays out a PDF's pages"},
      {{{"poster", nullptr}}, OutputFormat::kSvg, "--poster does nothing for svg: it lays out a PDF's pages"},
      {{{"tiles", nullptr}, {"poster-height", "30"}}, OutputFormat::kPdf,
       "--poster-height does nothing for this PDF: it sizes a --poster"},
      {{{"as-printed", nullptr}}, OutputFormat::kPdf,
       "--as-printed does nothing for fitted sheets of a PDF: it turns a PNG or an --actual-size PDF"},
      {{{"margin", "1"}}, OutputFormat::kText, "--margin does nothing for text: it is a PDF's margin"},
      {{{"crisp", nullptr}}, OutputFormat::kNone, "--crisp does nothing for --stats: it draws a PNG's or a PDF's dots"},
  };
  for (const Case& c : cases) {
    PictureOptions p;
    // All the options are taken before the question is asked, since the layout decides whether
    // others work. A refusal here ends the whole test, not only this case.
    ASSERT_EQ(take(c.options, &p), "");
    // The name "--stats" shows up only where the format is kNone; the other formats are called by
    // their own names.
    EXPECT_EQ(idle_picture_option(p, c.format, "--stats"), c.idle) << c.options[0].name;
  }
}

}  // namespace
}  // namespace kin::preview

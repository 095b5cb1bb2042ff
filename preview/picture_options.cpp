/*
 * Turns picture options, each a name with an optional value, into fields of a PictureOptions. The
 * tables of numbers and flags serve both to recognise names and to build the rows of the shell's
 * option table, and each row ends in take_picture_option, so checks and messages are the same by
 * either route. Once the options are taken, a last table weighs them against the output format to
 * find one without effect.
 */
#include "preview/picture_options.h"

#include "preview/page_size.h"
#include "shell/command_line.h"

namespace kin::preview {

namespace {

// The options that take a number, its bounds and what the message says it is.
struct Numbered {
  const char* name;
  double lo;
  double hi;
  const char* expected;
};
// Both ends are accepted: an overlap of 3 is taken, 3.5 refused. The text repeats the bounds for
// the user, so the two change together.
constexpr Numbered NUMBERED[] = {
    {"dpi", 10, 1200, "a number from 10 to 1200"},
    {"margin", 0, 2, "a number of inches from 0 to 2"},
    {"scale", 0.05, 20, "a number from 0.05 to 20"},
    {"overlap", 0, 3, "a number of inches from 0 to 3"},
    {"poster-height", 1, 1000, "a number of inches from 1 to 1000"},
    // 8.25: room for the print line beyond the margin; 15: the widest carriage.
    {"paper-width", 8.25, 15, "a number of inches from 8.25 to 15"},
};

// A name added here needs its own branch in take_picture_option; without one it would reach the
// loop over NUMBERED, match no row and be accepted with nothing set.
constexpr const char* FLAGS[] = {"crisp", "trim", "as-printed", "actual-size", "tiles", "poster"};

// A name without a line of its own ends at the paper width, so a new row in NUMBERED needs one
// here.
double* number_of(const std::string& name, PictureOptions* p) {
  if (name == "dpi") return &p->output.dpi;
  if (name == "margin") return &p->output.margin;
  if (name == "scale") return &p->output.scale;
  if (name == "overlap") return &p->output.overlap;
  if (name == "poster-height") return &p->output.poster_height;
  return &p->paper_inches;
}

}  // namespace

PictureOptionKind picture_option_kind(const std::string& name) {
  if (name == "paper") return PictureOptionKind::kValued;
  for (const Numbered& n : NUMBERED) {
    if (name == n.name) return PictureOptionKind::kValued;
  }
  for (const char* f : FLAGS) {
    if (name == f) return PictureOptionKind::kFlag;
  }
  return PictureOptionKind::kNone;
}

bool take_picture_option(const std::string& name, const char* value, PictureOptions* p, std::string* error) {
  const std::string option = "--" + name;
  // Settles first whether a value is there, so the branches below can use `value` unchecked: past
  // this switch it is null exactly for the flags.
  switch (picture_option_kind(name)) {
    case PictureOptionKind::kNone:
      *error = "unknown option '" + option + "'";
      return false;
    case PictureOptionKind::kFlag:
      if (value != nullptr) {
        *error = "option '" + option + "=" + value + "' takes no value";
        return false;
      }
      break;
    case PictureOptionKind::kValued:
      if (value == nullptr) {
        *error = "option '" + option + "' needs a value";
        return false;
      }
      break;
  }
  if (name == "crisp") {
    p->output.crisp = true;
  } else if (name == "trim") {
    p->output.trim = true;
  } else if (name == "as-printed") {
    p->output.upright = false;
  } else if (name == "actual-size" || name == "tiles" || name == "poster") {
    const PdfLayout l = name == "tiles" ? PdfLayout::kTiles : name == "poster" ? PdfLayout::kPoster : PdfLayout::kActualSize;
    // The layout starts as kFit, so a difference alone proves no conflict; layout_option tells
    // that one was given. --tiles twice passes, --tiles then --poster does not.
    if (!p->layout_option.empty() && p->output.layout != l) {
      *error = p->layout_option + " and " + option + " exclude each other";
      return false;
    }
    p->output.layout = l;
    p->layout_option = option;
  } else if (name == "paper") {
    // Parsed into a local, so a refused size leaves the page in *p alone.
    PageSize page;
    if (!parse_page_size(value, &page)) {
      *error = "--paper is letter, a4, legal, a3, tabloid or WxH (inches, or WxHmm, WxHcm), not '" +
               std::string(value) + "'";
      return false;
    }
    p->output.page = page;
    p->page_given = true;
  } else {
    for (const Numbered& n : NUMBERED) {
      if (name != n.name) continue;
      if (!shell::parse_number(value, n.lo, n.hi, number_of(name, p))) {
        *error = option + " is " + n.expected + ", not '" + value + "'";
        return false;
      }
    }
  }
  return true;
}

std::vector<shell::Option> picture_options(PictureOptions* p) {
  std::vector<shell::Option> options;
  auto add = [&](const char* name, shell::Takes takes) {
    // The row keeps only the name's pointer, which stays valid because the names are literals. The
    // setter's result can be dropped: it writes a message whenever it fails, so an empty string
    // means success.
    options.push_back({name, takes, [name, p](const char* value) {
                         std::string error;
                         take_picture_option(name, value, p, &error);
                         return error;
                       }});
  };
  add("paper", shell::Takes::kValue);
  for (const Numbered& n : NUMBERED) add(n.name, shell::Takes::kValue);
  for (const char* f : FLAGS) add(f, shell::Takes::kNothing);
  return options;
}

namespace {

// A picture option, whether it was given, and where it does something.
struct PictureUse {
  const char* option;
  bool given;
  bool works;
  const char* what;  // what it is for
};

}  // namespace

// Call this after the last option is taken: whether --scale works depends on a layout that may be
// given later.
std::string idle_picture_option(const PictureOptions& o, shell::OutputFormat format, const char* no_picture) {
  using shell::OutputFormat;
  const OutputOptions& p = o.output;
  const bool pdf = format == OutputFormat::kPdf;
  const bool png = format == OutputFormat::kPng;
  const PdfLayout layout = p.layout;
  // Apart from --paper, which has its own mark, an option counts as given when its field differs
  // from the default, so the numbers here must follow those in OutputOptions. With --tiles and
  // --poster-height 30 for a PDF, 30 != 0 makes the height given, but the layout is not kPoster,
  // so that row is reported.
  const PictureUse uses[] = {
      {"--paper", o.page_given, pdf, "it is a PDF's page"},
      {"--margin", p.margin != 0.25, pdf, "it is a PDF's margin"},
      {o.layout_option.empty() ? "--tiles" : o.layout_option.c_str(), layout != PdfLayout::kFit, pdf,
       "it lays out a PDF's pages"},
      {"--scale", p.scale != 1, pdf && layout == PdfLayout::kTiles, "it sizes the chart on --tiles"},
      {"--overlap", p.overlap != 0.5, pdf && layout == PdfLayout::kTiles, "it joins the pages of --tiles"},
      {"--poster-height", p.poster_height != 0, pdf && layout == PdfLayout::kPoster, "it sizes a --poster"},
      {"--trim", p.trim, png, "it crops a PNG"},
      {"--dpi", p.dpi != 0, png || pdf, "it is a PNG's or a PDF's resolution"},
      {"--crisp", p.crisp, png || pdf, "it draws a PNG's or a PDF's dots"},
      {"--as-printed", !p.upright, png || (pdf && layout == PdfLayout::kActualSize),
       "it turns a PNG or an --actual-size PDF"},
  };
  const std::string output = pdf && layout == PdfLayout::kFit ? "fitted sheets of a PDF"
                             : pdf                            ? "this PDF"
                             : format == OutputFormat::kNone  ? no_picture
                                                              : shell::format_name(format);
  // Table order, not the order of typing, decides which of several idle options is named.
  for (const PictureUse& u : uses) {
    if (u.given && !u.works) return std::string(u.option) + " does nothing for " + output + ": " + u.what;
  }
  return {};
}

}  // namespace kin::preview

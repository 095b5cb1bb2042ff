// The picture options kinprint-preview and kinprint-chart share, read in one
// place so that both programs take the same spellings and tell a wrong value
// in the same words: picture_options() gives them as rows of the shell's
// option table (shell/command_line.h).
//
//   kin::preview::PictureOptions p;
//   std::vector<kin::shell::Option> options = kin::preview::picture_options(&p);
//
// The output format is each program's own: the two write different sets.
#pragma once

#include <string>
#include <vector>

#include "preview/output_options.h"
#include "preview/stream_stats.h"
#include "shell/command_line.h"
#include "shell/output_format.h"

namespace kin::preview {

enum class PictureOptionKind : uint8_t {
  kNone,    // not a picture option
  kFlag,    // takes no value: --crisp, --trim, --as-printed, --actual-size, --tiles, --poster
  kValued,  // takes one: --dpi, --paper, --margin, --scale, --overlap, --poster-height, --paper-width
};

PictureOptionKind picture_option_kind(const std::string& name);

struct PictureOptions {
  OutputOptions output;       // everything but the format
  bool page_given = false;    // --paper; else a PDF takes the system's page size
  double paper_inches = DEFAULT_PAPER_INCHES;  // --paper-width: the fanfold paper
  std::string layout_option;  // the layout option given ("--tiles"), empty for none
};

// Takes picture option `name` (without the leading "--") with `value`
// (nullptr when none was given) into *p. False with the message for the
// user in *error (no program name, no newline) when the value is wrong or
// missing, a flag has a value, or a second layout option names another
// layout; *p is then left as it was.
bool take_picture_option(const std::string& name, const char* value, PictureOptions* p, std::string* error);

// Every picture option as a row of the shell's option table, taking its
// value into *p (which must outlive the table).
std::vector<shell::Option> picture_options(PictureOptions* p);

// The message for the first picture option given that does nothing for a
// picture in `format` (a PDF with the layout p gives), such as "--trim does
// nothing for svg: it crops a PNG", so that no option is taken and then
// silently left unused; empty when each one given does something.
// OutputFormat::kNone is a run that draws no picture, called `no_picture`
// in the message ("--stats").
std::string idle_picture_option(const PictureOptions& p, shell::OutputFormat format,
                                const char* no_picture = "no picture");

}  // namespace kin::preview

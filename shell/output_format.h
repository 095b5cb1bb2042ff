// What a program writes, named by an output file's extension or by
// --format: one list for every program, each taking those it can write.
#pragma once

#include <initializer_list>
#include <string_view>

#include "shell/command_line.h"

namespace kin::shell {

enum class OutputFormat : unsigned char {
  kNone,  // not named
  kPrn,   // the printer stream
  kPdf,
  kSvg,
  kPng,
  kText,  // the chart's boxes as text, a line each
};

// "prn", "pdf", "svg", "png", "text"; "none" for kNone.
const char* format_name(OutputFormat format);
// The format `name` names exactly ("pdf"), kNone for none.
OutputFormat format_named(std::string_view name);
// The format the extension of `path` names in any case (".PDF"), kNone
// for none; text has no extension.
OutputFormat format_of_path(std::string_view path);

// --format with one of `allowed`, into *target; a wrong value is told as
// "--format is prn, pdf, svg or png, not 'jpg'".
Option format_option(std::initializer_list<OutputFormat> allowed, OutputFormat* target);

}  // namespace kin::shell

/*
 * Translates between output formats and their names and file extensions by scanning one small
 * table, so a format is added in a single place. The command-line option resolves a typed name
 * through the same table and then compares it with the formats its program allows, so a known name
 * can still be refused.
 */
#include "shell/output_format.h"

#include <strings.h>

#include <string>

namespace kin::shell {

namespace {

struct Named {
  OutputFormat format;
  const char* name;
  const char* extension;  // nullptr: none
};
constexpr Named FORMATS[] = {
    {OutputFormat::kPrn, "prn", ".prn"}, {OutputFormat::kPdf, "pdf", ".pdf"},
    {OutputFormat::kSvg, "svg", ".svg"}, {OutputFormat::kPng, "png", ".png"},
    {OutputFormat::kText, "text", nullptr},
};

}  // namespace

const char* format_name(OutputFormat format) {
  for (const Named& n : FORMATS) {
    if (n.format == format) return n.name;
  }
  return "none";
}

OutputFormat format_named(std::string_view name) {
  for (const Named& n : FORMATS) {
    if (name == n.name) return n.format;
  }
  return OutputFormat::kNone;
}

OutputFormat format_of_path(std::string_view path) {
  for (const Named& n : FORMATS) {
    if (n.extension == nullptr) continue;
    const size_t m = std::char_traits<char>::length(n.extension);
    // Compares just the last m characters: "tree.PDF" matches ".pdf" on its last four. The size
    // test must come first, or a shorter path would be read from before its start.
    if (path.size() >= m && strncasecmp(path.data() + path.size() - m, n.extension, m) == 0) return n.format;
  }
  return OutputFormat::kNone;
}

Option format_option(std::initializer_list<OutputFormat> allowed, OutputFormat* target) {
  std::vector<std::string> names;
  for (OutputFormat f : allowed) names.push_back(format_name(f));
  const std::string expected = listed(names);
  // The option runs later, when the array behind `allowed` may be gone, so the lambda holds a
  // copy. `target` stays a bare pointer and must outlive the option.
  std::vector<OutputFormat> formats(allowed);
  return {"format", Takes::kValue, [formats, expected, target](const char* v) {
            const OutputFormat f = format_named(v);
            for (OutputFormat a : formats) {
              if (f == a) {
                *target = f;
                return std::string();
              }
            }
            return wrong_value("format", expected.c_str(), v);
          }};
}

}  // namespace kin::shell

// kinprint-chart's command line (the shell's parser with every kind of
// option: flags, whole numbers, numbers, choices, the picture options) on
// arbitrary words, one a line: it must end with a usage error or help, or
// go on with every value within its bounds, and nothing else.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "chart/options.h"
#include "fuzz/fuzz_check.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::vector<std::string> words = {"kinprint-chart"};
  std::string word;
  for (size_t i = 0; i < size; ++i) {
    if (data[i] == '\n') {
      words.push_back(word);
      word.clear();
    } else if (data[i] != '\0') {
      word += static_cast<char>(data[i]);
    }
  }
  if (!word.empty()) words.push_back(word);
  std::vector<char*> argv;
  for (std::string& w : words) argv.push_back(w.data());
  argv.push_back(nullptr);
  kin::chart::Options o;
  const kin::shell::Result r = kin::chart::parse_options(static_cast<int>(words.size()), argv.data(), &o);
  std::fflush(stdout);
  if (r.ended()) {
    FUZZ_CHECK(r.exit_code() == kin::shell::EXIT_OK || r.exit_code() == kin::shell::EXIT_USAGE);
    return 0;
  }
  FUZZ_CHECK(!o.files.empty() && o.files.size() <= 3);
  FUZZ_CHECK(o.gedcom.generations >= 1 && o.gedcom.generations <= 7);
  const kin::preview::OutputOptions& p = o.picture.output;
  FUZZ_CHECK(p.dpi == 0 || (p.dpi >= 10 && p.dpi <= 1200));
  FUZZ_CHECK(p.margin >= 0 && p.margin <= 2);
  FUZZ_CHECK(p.scale >= 0.05 && p.scale <= 20);
  FUZZ_CHECK(o.picture.paper_inches >= 8.25 && o.picture.paper_inches <= 15);
  return 0;
}

/*
 * Binds two command-line options to the fields of the caller's Options.
 */
#include "gedcom/cli/gedcom_options.h"

namespace kin::gedcom {

// The handler keeps the pointer, so *o must outlive the returned options.
std::vector<shell::Option> report_options(Options* o) {
  return {
      shell::whole_number("generations", 1, MAX_GENERATIONS, &o->generations),
      {"living", shell::Takes::kValue,
       [o](const char* v) {
         // An empty string means the value was accepted.
         if (parse_living(v, &o->living)) return std::string();
         return shell::wrong_value("living", "include, no-dates, private or exclude", v);
       }},
  };
}

}  // namespace kin::gedcom

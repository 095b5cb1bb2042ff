// Console texts that tests build from their parts.
#pragma once

#include <cstdio>
#include <string>

namespace kin::fakes {

// The countdown of a print run of `units` units: "Units to print: %3i\r"
// from units - 1 down to 0.
inline std::string countdown(int units) {
  std::string s;
  for (int left = units - 1; left >= 0; --left) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "Units to print: %3d\r", left);
    s += buf;
  }
  return s;
}

// The console of a finished chart: its countdown and the line feed that
// closes the countdown's line, so that the last count stays visible.
inline std::string closed_countdown(int units) { return countdown(units) + "\n"; }

}  // namespace kin::fakes

// The printing programs' console texts, as the tests expect them.
#pragma once

#include <cstdio>
#include <string>

namespace kin::fakes {

inline const std::string kNotice = "Copyright (c) 2026 the KINPRINT developers";
inline const std::string kIbmBanner = "KINPRINT.A01 - IBM Version - " + kNotice + "\n";
inline const std::string kLqBanner = "KINPRINT.A01 - LQ Version - " + kNotice + "\n";
inline const std::string kReady = "Please make printer ready\n";
inline const std::string kPrompt = "Input file name or q to quit: ";
inline const std::string kPrinting = "Press any key to abort printing\n";
inline const std::string kPause = "Press ESC to quit, any other key to resume:\n";
inline const std::string kCancelled = "Printing cancelled\n";
inline const std::string kTooMany =
    "Sorry, I can't handle more than 300 people\n"
    "Sorry, I can't continue. Internal error 1\n";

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

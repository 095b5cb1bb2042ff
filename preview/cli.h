// kinprint-preview's command line: options, the run, messages and exit codes.
#pragma once

namespace kin::preview {

// Exit codes, one per kind of outcome.
constexpr int EXIT_OK = 0;
constexpr int EXIT_USAGE = 1;      // a wrong option or argument
constexpr int EXIT_FILE = 2;       // a file cannot be read or written
constexpr int EXIT_INVALID = 3;    // the stream is not one the printing programs send
constexpr int EXIT_RENDER = 4;     // the picture cannot be made (too large, no memory)

int run_preview(int argc, char** argv);

// An option's number: the whole of text, finite, in [lo, hi]. Sets *out and
// returns true, or returns false and leaves *out alone.
bool parse_number(const char* text, double lo, double hi, double* out);

}  // namespace kin::preview

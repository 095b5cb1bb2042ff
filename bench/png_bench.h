// libpng alone: encoding a 1-bit image held in memory with the settings
// kinprint-preview writes its PNG files with, as the floor its own PNG
// output is measured against.
#pragma once

#include <string>

namespace kin::bench {

// Decodes the PNG file at path (a picture kinprint-preview wrote) and
// registers png_encode/NAME, which encodes the same rows again with the same
// settings (bit depth, palette, no filter, zlib's fastest level). Checks once
// that the encoding decodes to the file's pixels, so that both sides encode
// the same image. False (with a message) when the file cannot be used.
bool register_png_encode(const std::string& path);

}  // namespace kin::bench

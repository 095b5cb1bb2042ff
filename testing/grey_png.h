// A PNG file read back as grey levels, for the tests that judge how a
// picture looks. Header-only: whoever includes it links libpng.
#pragma once

#include <png.h>

#include <cstdint>
#include <string>
#include <vector>

namespace kin::fakes {

// A PNG file as grey levels, 0 black to 255 white.
struct Grey {
  png_uint_32 width = 0;
  png_uint_32 height = 0;
  std::vector<uint8_t> pixels;
  bool read(const std::string& path) {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, path.c_str())) return false;
    image.format = PNG_FORMAT_GRAY;
    width = image.width;
    height = image.height;
    pixels.resize(PNG_IMAGE_SIZE(image));
    return png_image_finish_read(&image, nullptr, pixels.data(), 0, nullptr) != 0;
  }
  // The ink (0 white, 1 black) in the square of `n` pixels at block (bx, by).
  double ink(png_uint_32 bx, png_uint_32 by, png_uint_32 n) const {
    double sum = 0;
    for (png_uint_32 y = by * n; y < (by + 1) * n; ++y)
      for (png_uint_32 x = bx * n; x < (bx + 1) * n; ++x) sum += 255 - pixels[static_cast<size_t>(y) * width + x];
    return sum / (255.0 * n * n);
  }
};

}  // namespace kin::fakes

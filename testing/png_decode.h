// A PNG file decoded with libpng, for the tests and the benchmarks that
// look at what kinprint-preview wrote. Header-only: whoever includes it
// links libpng.
#pragma once

#include <png.h>

#include <csetjmp>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace kin::fakes {

struct DecodedPng {
  png_uint_32 width = 0;
  png_uint_32 height = 0;
  int bit_depth = 0;
  int color_type = 0;
  int interlace = 0;
  size_t row_bytes = 0;
  png_color palette[PNG_MAX_PALETTE_LENGTH] = {};
  int palette_size = 0;
  std::vector<uint8_t> rows;  // height rows of row_bytes, as stored
  size_t used = 0;            // bytes of the file the image took
};

namespace png_detail {

struct Input {
  const uint8_t* data;
  size_t size;
  size_t at;
  std::string* error;
};

inline void read_bytes(png_structp png, png_bytep out, size_t n) {
  auto* in = static_cast<Input*>(png_get_io_ptr(png));
  if (n > in->size - in->at) png_error(png, "the file ends early");
  std::memcpy(out, in->data + in->at, n);
  in->at += n;
}

inline void on_error(png_structp png, png_const_charp message) {
  *static_cast<Input*>(png_get_error_ptr(png))->error = message;
  png_longjmp(png, 1);
}

inline void on_warning(png_structp, png_const_charp) {}

}  // namespace png_detail

// Decodes the PNG file data[0..size): its header, palette and rows, and its
// end (which checks the zlib stream's Adler-32 sum and the IEND chunk).
// False with *error set to libpng's message when the file is not a whole,
// valid PNG. Only plain data lives in this frame, for libpng's longjmp.
inline bool decode_png(const uint8_t* data, size_t size, DecodedPng* out, std::string* error) {
  png_detail::Input in{data, size, 0, error};
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &in, png_detail::on_error,
                                           png_detail::on_warning);
  if (png == nullptr) return false;
  png_infop info = png_create_info_struct(png);
  if (info == nullptr || setjmp(png_jmpbuf(png))) {
    png_destroy_read_struct(&png, &info, nullptr);
    return false;
  }
  png_set_read_fn(png, &in, png_detail::read_bytes);
  png_set_user_limits(png, PNG_UINT_31_MAX, PNG_UINT_31_MAX);
  png_read_info(png, info);
  png_get_IHDR(png, info, &out->width, &out->height, &out->bit_depth, &out->color_type, &out->interlace,
               nullptr, nullptr);
  if (out->interlace != PNG_INTERLACE_NONE) png_error(png, "an interlaced image");
  png_colorp palette = nullptr;
  if (png_get_PLTE(png, info, &palette, &out->palette_size) != 0) {
    std::memcpy(out->palette, palette, sizeof(png_color) * static_cast<size_t>(out->palette_size));
  }
  png_read_update_info(png, info);
  out->row_bytes = png_get_rowbytes(png, info);
  out->rows.resize(out->row_bytes * out->height);
  for (png_uint_32 y = 0; y < out->height; ++y) png_read_row(png, out->rows.data() + y * out->row_bytes, nullptr);
  png_read_end(png, nullptr);
  png_destroy_read_struct(&png, &info, nullptr);
  out->used = in.at;
  return true;
}

}  // namespace kin::fakes

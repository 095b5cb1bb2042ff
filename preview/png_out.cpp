#include "preview/png_out.h"

#include <png.h>
#include <zlib.h>

#include <algorithm>
#include <csetjmp>
#include <cstring>
#include <memory>

namespace kin::preview {

namespace {

// A strip is as many rows as fit in this many bytes.
constexpr size_t STRIP_BYTES = size_t{4} << 20;

struct PngFailure {
  char* text;
  size_t size;
};

void on_error(png_structp png, png_const_charp message) {
  auto* f = static_cast<PngFailure*>(png_get_error_ptr(png));
  std::snprintf(f->text, f->size, "libpng: %s", message);
  png_longjmp(png, 1);
}

void on_warning(png_structp, png_const_charp) {}

// Holds only plain data, so that libpng's longjmp on an error skips no
// destructor.
bool encode(const Renderer& r, std::FILE* out, uint8_t* strip, int strip_rows, PngFailure* failure) {
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, failure, on_error, on_warning);
  if (png == nullptr) {
    std::snprintf(failure->text, failure->size, "libpng: cannot start the image");
    return false;
  }
  png_infop info = png_create_info_struct(png);
  if (info == nullptr || setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    return false;
  }
  png_init_io(png, out);
  png_set_user_limits(png, PNG_UINT_31_MAX, PNG_UINT_31_MAX);
  png_set_IHDR(png, info, static_cast<png_uint_32>(r.width()), static_cast<png_uint_32>(r.height()),
               1, PNG_COLOR_TYPE_GRAY, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
               PNG_FILTER_TYPE_DEFAULT);
  png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_FILTER_NONE);
  png_set_compression_level(png, Z_BEST_SPEED);
  png_write_info(png, info);
  png_set_invert_mono(png);  // the strips hold 1 for ink; in the file 0 is black

  const size_t rb = r.row_bytes();
  for (int64_t first = 0; first < r.height(); first += strip_rows) {
    const int rows = static_cast<int>(std::min<int64_t>(strip_rows, r.height() - first));
    r.render(first, rows, strip);
    for (int k = 0; k < rows; ++k) png_write_row(png, strip + static_cast<size_t>(k) * rb);
  }
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  return true;
}

}  // namespace

bool write_png(const Renderer& renderer, std::FILE* out, char* error, size_t error_size) {
  if (renderer.width() > PNG_UINT_31_MAX || renderer.height() > PNG_UINT_31_MAX ||
      renderer.width() < 1 || renderer.height() < 1) {
    std::snprintf(error, error_size, "an image of %lld x %lld pixels cannot be written as PNG",
                  static_cast<long long>(renderer.width()), static_cast<long long>(renderer.height()));
    return false;
  }
  const size_t rb = renderer.row_bytes();
  const int strip_rows = static_cast<int>(std::clamp<size_t>(STRIP_BYTES / rb, 1, 1024));
  auto strip = std::make_unique<uint8_t[]>(rb * static_cast<size_t>(strip_rows));
  PngFailure failure{error, error_size};
  return encode(renderer, out, strip.get(), strip_rows, &failure);
}

}  // namespace kin::preview

#include "preview/png_out.h"

#include <png.h>
#include <zlib.h>

#include <algorithm>
#include <csetjmp>
#include <cstring>
#include <memory>
#include <thread>

namespace kin::preview {

namespace {

// A strip is as many rows as fit in this many bytes.
constexpr size_t STRIP_BYTES = size_t{1} << 20;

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

// Renders strip k + 1 on a second thread while libpng encodes strip k.
class Strips {
 public:
  Strips(const Renderer& r, int rows) : r_(r), rows_(rows), rb_(r.row_bytes()) {
    for (auto& b : buffer_) b = std::make_unique<uint8_t[]>(rb_ * static_cast<size_t>(rows));
  }
  ~Strips() { wait(); }
  Strips(const Strips&) = delete;
  Strips& operator=(const Strips&) = delete;

  int64_t count() const { return (r_.height() + rows_ - 1) / rows_; }
  int rows_of(int64_t k) const { return static_cast<int>(std::min<int64_t>(rows_, r_.height() - k * rows_)); }
  size_t row_bytes() const { return rb_; }

  // The rendered strip k; strip k + 1 is being rendered when this returns.
  const uint8_t* get(int64_t k) {
    if (k == 0) render(0);
    wait();
    if (k + 1 < count()) {
      worker_ = std::thread([this, k] { render(k + 1); });
    }
    return buffer_[k & 1].get();
  }

 private:
  void render(int64_t k) { r_.render(k * rows_, rows_of(k), buffer_[k & 1].get()); }
  void wait() {
    if (worker_.joinable()) worker_.join();
  }

  const Renderer& r_;
  int rows_;
  size_t rb_;
  std::unique_ptr<uint8_t[]> buffer_[2];
  std::thread worker_;
};

// libpng reports an error by a longjmp back into this function, so it keeps
// only plain data of its own; the strips live in the caller.
bool encode(const Renderer& r, std::FILE* out, Strips* strips, PngFailure* failure) {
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
  // Two colours, white paper and black ink, so the rendered bits go to the
  // file as they are.
  png_set_IHDR(png, info, static_cast<png_uint_32>(r.width()), static_cast<png_uint_32>(r.height()),
               1, PNG_COLOR_TYPE_PALETTE, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
               PNG_FILTER_TYPE_DEFAULT);
  png_color palette[2] = {{255, 255, 255}, {0, 0, 0}};
  png_set_PLTE(png, info, palette, 2);
  png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_FILTER_NONE);
  png_set_compression_level(png, Z_BEST_SPEED);
  png_write_info(png, info);

  const size_t rb = strips->row_bytes();
  for (int64_t k = 0; k < strips->count(); ++k) {
    const uint8_t* strip = strips->get(k);
    for (int row = 0; row < strips->rows_of(k); ++row) png_write_row(png, strip + static_cast<size_t>(row) * rb);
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
  Strips strips(renderer, strip_rows);
  PngFailure failure{error, error_size};
  return encode(renderer, out, &strips, &failure);
}

}  // namespace kin::preview

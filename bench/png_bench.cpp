#include "bench/png_bench.h"

#include <benchmark/benchmark.h>
#include <png.h>
#include <zlib.h>

#include <csetjmp>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>
#include <vector>

namespace kin::bench {

namespace {

struct Image {
  png_uint_32 width = 0;
  png_uint_32 height = 0;
  int bit_depth = 0;
  int color_type = 0;
  size_t row_bytes = 0;
  png_color palette[PNG_MAX_PALETTE_LENGTH] = {};
  int palette_size = 0;
  std::vector<uint8_t> rows;
  std::vector<uint8_t> file;  // the PNG as kinprint-preview wrote it (or as encoded again)
};

void on_error(png_structp png, png_const_charp message) {
  std::fprintf(stderr, "kinprint_bench: libpng: %s\n", message);
  png_longjmp(png, 1);
}

void on_warning(png_structp, png_const_charp) {}

void append(png_structp png, png_bytep data, size_t n) {
  auto* out = static_cast<std::vector<uint8_t>*>(png_get_io_ptr(png));
  out->insert(out->end(), data, data + n);
}

void flush_nothing(png_structp) {}

struct Reader {
  const std::vector<uint8_t>* bytes;
  size_t pos;
};

void read_bytes(png_structp png, png_bytep data, size_t n) {
  auto* r = static_cast<Reader*>(png_get_io_ptr(png));
  if (n > r->bytes->size() - r->pos) png_error(png, "the file ends early");
  std::memcpy(data, r->bytes->data() + r->pos, n);
  r->pos += n;
}

// Only plain data lives in these frames (the image is the caller's), so
// libpng's longjmp on an error skips no destructor.
bool decode(Image* img, Reader* reader) {
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, on_error, on_warning);
  if (png == nullptr) return false;
  png_infop info = png_create_info_struct(png);
  if (info == nullptr || setjmp(png_jmpbuf(png))) {
    png_destroy_read_struct(&png, &info, nullptr);
    return false;
  }
  png_set_read_fn(png, reader, read_bytes);
  png_set_user_limits(png, PNG_UINT_31_MAX, PNG_UINT_31_MAX);
  png_read_info(png, info);
  int interlace = 0;
  png_get_IHDR(png, info, &img->width, &img->height, &img->bit_depth, &img->color_type, &interlace,
               nullptr, nullptr);
  if (interlace != PNG_INTERLACE_NONE) png_error(png, "kinprint-preview writes no interlaced images");
  png_colorp palette = nullptr;
  if (png_get_PLTE(png, info, &palette, &img->palette_size) != 0) {
    std::memcpy(img->palette, palette, sizeof(png_color) * static_cast<size_t>(img->palette_size));
  }
  png_read_update_info(png, info);
  img->row_bytes = png_get_rowbytes(png, info);
  img->rows.resize(img->row_bytes * img->height);
  for (png_uint_32 y = 0; y < img->height; ++y) {
    png_read_row(png, img->rows.data() + y * img->row_bytes, nullptr);
  }
  png_read_end(png, nullptr);
  png_destroy_read_struct(&png, &info, nullptr);
  return true;
}

// The encoding kinprint-preview does: no interlace, no filter, zlib's
// fastest level, the rows handed over one at a time.
bool encode(const Image* img, std::FILE* file, std::vector<uint8_t>* memory) {
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, on_error, on_warning);
  if (png == nullptr) return false;
  png_infop info = png_create_info_struct(png);
  if (info == nullptr || setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    return false;
  }
  if (memory != nullptr) {
    png_set_write_fn(png, memory, append, flush_nothing);
  } else {
    png_init_io(png, file);
  }
  png_set_user_limits(png, PNG_UINT_31_MAX, PNG_UINT_31_MAX);
  png_set_IHDR(png, info, img->width, img->height, img->bit_depth, img->color_type, PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  if (img->palette_size > 0) png_set_PLTE(png, info, img->palette, img->palette_size);
  png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_FILTER_NONE);
  png_set_compression_level(png, Z_BEST_SPEED);
  png_write_info(png, info);
  const uint8_t* base = img->rows.data();
  for (png_uint_32 y = 0; y < img->height; ++y) png_write_row(png, base + y * img->row_bytes);
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  return true;
}

void BM_png_encode(benchmark::State& state, std::shared_ptr<const Image> img) {
  std::FILE* sink = std::fopen("/dev/null", "wb");
  if (sink == nullptr) {
    state.SkipWithError("cannot open /dev/null");
    return;
  }
  for (auto _ : state) {
    if (!encode(img.get(), sink, nullptr)) {
      state.SkipWithError("libpng failed");
      break;
    }
    std::fflush(sink);
  }
  std::fclose(sink);
  state.counters["width"] = img->width;
  state.counters["height"] = img->height;
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * img->rows.size()));
}

}  // namespace

bool register_png_encode(const std::string& path) {
  auto img = std::make_shared<Image>();
  {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
      std::fprintf(stderr, "kinprint_bench: cannot read %s\n", path.c_str());
      return false;
    }
    img->file.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  Reader reader{&img->file, 0};
  if (!decode(img.get(), &reader)) return false;

  // kinprint-preview compresses bands of rows in parallel, so its bytes
  // differ from libpng's own; the image encoded again must decode to the
  // same pixels, in the same format.
  Image again;
  if (!encode(img.get(), nullptr, &again.file)) return false;
  Reader again_reader{&again.file, 0};
  if (!decode(&again, &again_reader)) return false;
  if (again.width != img->width || again.height != img->height || again.bit_depth != img->bit_depth ||
      again.color_type != img->color_type || again.palette_size != img->palette_size ||
      std::memcmp(again.palette, img->palette, sizeof again.palette) != 0 || again.rows != img->rows) {
    std::fprintf(stderr, "kinprint_bench: encoding %s again does not give the same image\n", path.c_str());
    return false;
  }

  std::string name = path.substr(path.find_last_of('/') + 1);
  name = name.substr(0, name.find_last_of('.'));
  benchmark::RegisterBenchmark(("png_encode/" + name).c_str(), BM_png_encode,
                               std::shared_ptr<const Image>(img))
      ->Unit(benchmark::kMillisecond);
  return true;
}

}  // namespace kin::bench

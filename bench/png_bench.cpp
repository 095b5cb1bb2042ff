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
#include <string>
#include <vector>

#include "testing/png_decode.h"

namespace kin::bench {

namespace {

using fakes::decode_png;

// The image of a PNG file kinprint-preview wrote, and the file.
struct Image : fakes::DecodedPng {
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

bool decode(Image* img) {
  std::string error;
  if (decode_png(img->file.data(), img->file.size(), img, &error)) return true;
  std::fprintf(stderr, "kinprint_bench: libpng: %s\n", error.c_str());
  return false;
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
  if (!decode(img.get())) return false;

  // kinprint-preview compresses bands of rows in parallel, so its bytes
  // differ from libpng's own; the image encoded again must decode to the
  // same pixels, in the same format.
  Image again;
  if (!encode(img.get(), nullptr, &again.file)) return false;
  if (!decode(&again)) return false;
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

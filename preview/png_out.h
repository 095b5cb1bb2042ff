// The PNG writer: a palette image of two colours (white paper, black ink)
// or of GREY_LEVELS greys, its chunks written with libpng.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>

#include "preview/render.h"

namespace kin::preview {

// The Adler-32 sum of zlib, adler32(adler, data, n), quick over the white
// (zero) stretches that fill most of a chart's rows.
uint32_t adler32_mostly_zero(uint32_t adler, const uint8_t* data, size_t n);

// Writes the whole image to out. Bands of rows are rendered and
// compressed on up to 8 threads, as many as the process may use cores; the file
// is the same whatever their number. Returns false and fills `error` when
// libpng or zlib fails.
bool write_png(const ImageRows& rows, std::FILE* out, char* error, size_t error_size);
// The same on `workers` threads (1 to 8).
bool write_png(const ImageRows& rows, std::FILE* out, unsigned workers, char* error, size_t error_size);

}  // namespace kin::preview

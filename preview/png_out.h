// The PNG renderer: a two-colour image (white paper, black ink) written row
// by row with libpng.
#pragma once

#include <cstddef>
#include <cstdio>

#include "preview/render.h"

namespace kin::preview {

// Writes the renderer's whole image to out, a strip of rows at a time.
// Returns false and fills `error` when libpng fails.
bool write_png(const Renderer& renderer, std::FILE* out, char* error, size_t error_size);

}  // namespace kin::preview

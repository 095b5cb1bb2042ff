// Turns the paper raster into rows of a 1-bit image, a strip of rows at a
// time, so that no renderer ever holds the whole picture.
#pragma once

#include <cstddef>
#include <cstdint>

#include "preview/paper.h"
#include "preview/stream.h"

namespace kin::preview {

// The size of a printed dot: the pin's wire plus the spread of the ribbon's
// ink. With these, neighbouring dots of a line touch as they do on paper.
constexpr double DOT_DIAMETER_IBM8 = 0.40 / 25.4;  // inches
constexpr double DOT_DIAMETER_LQ24 = 0.27 / 25.4;

struct RenderOptions {
  Family family = Family::kIbm8;
  double dpi = 150;
  bool crisp = false;    // one square per dot position instead of round dots
  bool upright = true;   // the sheet turned a quarter turn anticlockwise
  int64_t first_row = 0; // the stretch of paper shown, in rows
  int64_t end_row = 0;
};

class Renderer {
 public:
  Renderer(const Paper& paper, const RenderOptions& opts);

  int64_t width() const { return width_; }
  int64_t height() const { return height_; }
  size_t row_bytes() const { return static_cast<size_t>((width_ + 7) / 8); }

  // Renders image rows first .. first + count - 1 into buf (count rows of
  // row_bytes() bytes): 1 bit per pixel, the leftmost pixel in the high bit
  // of the first byte, 1 where there is ink.
  void render(int64_t first, int count, uint8_t* buf) const;

  // The image position of a point of the paper (inches from its left edge
  // and from the top of the stretch shown), for tests and labels.
  double pixel_x(double x_in, double y_in) const;
  double pixel_y(double x_in, double y_in) const;

 private:
  void render_upright(int64_t first, int count, uint8_t* buf) const;
  void render_printed(int64_t first, int count, uint8_t* buf) const;
  template <typename Fn>
  void for_each_run(int32_t column, int64_t lo, int64_t hi, Fn&& fn) const;

  const Paper& paper_;
  RenderOptions opts_;
  double rows_per_inch_;
  double paper_inches_;  // across
  double radius_;        // of a round dot, inches
  int64_t width_ = 0;
  int64_t height_ = 0;
};

}  // namespace kin::preview

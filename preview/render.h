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

// The rows of an image, rendered a stretch at a time.
class ImageRows {
 public:
  virtual ~ImageRows() = default;
  virtual int64_t width() const = 0;
  virtual int64_t height() const = 0;
  // 1: a bit a pixel, 1 where there is ink; 4: a palette index a pixel,
  // 0 paper to GREY_LEVELS - 1 full ink. The leftmost pixel is in the high
  // bits of the first byte.
  virtual int bit_depth() const { return 1; }
  size_t row_bytes() const { return static_cast<size_t>((width() * bit_depth() + 7) / 8); }
  // Rows first .. first + count - 1 into buf, count rows of row_bytes().
  virtual void render(int64_t first, int count, uint8_t* buf) const = 0;
};

constexpr int GREY_LEVELS = 16;

struct RenderOptions {
  PrinterFamily family = PrinterFamily::kIbm8;
  double dpi = 150;
  bool crisp = false;    // one square per dot position instead of round dots
  bool upright = true;   // the sheet turned a quarter turn anticlockwise
  int64_t first_row = 0; // the stretch of paper shown, in rows
  int64_t end_row = 0;
};

class Renderer : public ImageRows {
 public:
  Renderer(const Paper& paper, const RenderOptions& opts);

  int64_t width() const override { return width_; }
  int64_t height() const override { return height_; }

  // Renders image rows first .. first + count - 1 into buf (count rows of
  // row_bytes() bytes): 1 bit per pixel, the leftmost pixel in the high bit
  // of the first byte, 1 where there is ink.
  void render(int64_t first, int count, uint8_t* buf) const override;

  // The image position of a point of the paper (inches from its left edge
  // and from the top of the stretch shown), for tests and labels.
  double pixel_x(double x_in, double y_in) const;
  double pixel_y(double x_in, double y_in) const;
  double rows_per_inch() const { return rows_per_inch_; }
  int64_t first_row() const { return opts_.first_row; }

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

// A renderer's image at a quarter of its resolution, each pixel the share
// of its 4 x 4 pixels that hold ink, as one of GREY_LEVELS levels: strokes
// of round dots look like ink rather than like lines of dots.
class GreyRows : public ImageRows {
 public:
  static constexpr int SAMPLES = 4;
  explicit GreyRows(const Renderer& fine);
  int64_t width() const override { return width_; }
  int64_t height() const override { return height_; }
  int bit_depth() const override { return 4; }
  void render(int64_t first, int count, uint8_t* buf) const override;

 private:
  const Renderer& fine_;
  int64_t width_;
  int64_t height_;
};

// A rectangle of another image.
class CroppedRows : public ImageRows {
 public:
  CroppedRows(const ImageRows& whole, int64_t x, int64_t y, int64_t width, int64_t height);
  int64_t width() const override { return width_; }
  int64_t height() const override { return height_; }
  int bit_depth() const override { return whole_.bit_depth(); }
  void render(int64_t first, int count, uint8_t* buf) const override;

 private:
  const ImageRows& whole_;
  int64_t x_;
  int64_t y_;
  int64_t width_;
  int64_t height_;
};

// The smallest rectangle of the image that holds all the paper's ink, and
// `margin` inches around it (within the image); false when the paper is white.
bool ink_box(const Paper& paper, const Renderer& r, double margin, int64_t* x, int64_t* y, int64_t* width,
             int64_t* height);

}  // namespace kin::preview

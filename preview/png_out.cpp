#include "preview/png_out.h"

#include <png.h>
#include <zlib.h>

#include <algorithm>
#include <condition_variable>
#include <csetjmp>
#include <cstring>
#include <memory>
#include <mutex>
#include <vector>

#include "platform/threads/threads.h"

namespace kin::preview {

namespace {

// The image is cut into bands of about this many bytes of rows. The cut
// depends on the image alone, never on the number of threads, so that every
// run writes the same file.
constexpr size_t BAND_BYTES = size_t{64} << 10;
constexpr unsigned MAX_WORKERS = 8;
// Compressed bands waiting to be written hold at most about this much.
constexpr size_t PENDING_BYTES = size_t{8} << 20;
// The zlib settings libpng itself would use for these rows: the fastest
// level, the full window and the default strategy (rows are not filtered).
constexpr int LEVEL = Z_BEST_SPEED;
constexpr int MEM_LEVEL = 8;
constexpr int WINDOW_BITS = 15;

struct PngFailure {
  char* text;
  size_t size;
};

void on_error(png_structp png, png_const_charp message) {
  auto* f = static_cast<PngFailure*>(png_get_error_ptr(png));
  // libpng's own allocations fail with "Out of memory" or "Insufficient memory".
  if (strcasestr(message, "memory") != nullptr) {
    std::snprintf(f->text, f->size, "out of memory");
  } else {
    std::snprintf(f->text, f->size, "libpng: %s", message);
  }
  png_longjmp(png, 1);
}

void on_warning(png_structp, png_const_charp) {}

// A band compressed: raw deflate blocks that end on a byte boundary (the
// last band's with the final block), and the Adler-32 sum of its bytes, so
// that the pieces join into one zlib stream in order.
struct Piece {
  std::vector<uint8_t> bytes;
  uLong adler = 0;
  uLong length = 0;  // uncompressed bytes, filter bytes included
  bool ready = false;
};

// One worker's tools: the band's rows as rendered, the same rows with their
// filter bytes, a raw deflate stream reset for every band and room for its
// worst case (the pieces keep only what a band compressed to). All made at
// once, so a worker that gets its tools never runs out of memory halfway
// through a band it took (std::bad_alloc when there is not enough).
struct Tools {
  std::unique_ptr<uint8_t[]> rendered;
  std::unique_ptr<uint8_t[]> filtered;
  std::unique_ptr<uint8_t[]> compressed;
  size_t compressed_size = 0;
  z_stream z{};

  Tools(size_t rendered_bytes, size_t filtered_bytes)
      : rendered(std::make_unique_for_overwrite<uint8_t[]>(rendered_bytes)),
        filtered(std::make_unique_for_overwrite<uint8_t[]>(filtered_bytes)) {
    if (deflateInit2(&z, LEVEL, Z_DEFLATED, -WINDOW_BITS, MEM_LEVEL, Z_DEFAULT_STRATEGY) != Z_OK) {
      throw std::bad_alloc();  // its only failure with these settings
    }
    try {
      // The worst case, and the flush's empty block.
      compressed_size = deflateBound(&z, static_cast<uLong>(filtered_bytes)) + 16;
      compressed = std::make_unique_for_overwrite<uint8_t[]>(compressed_size);
    } catch (...) {
      deflateEnd(&z);
      throw;
    }
  }
  ~Tools() { deflateEnd(&z); }
  Tools(const Tools&) = delete;
  Tools& operator=(const Tools&) = delete;
};

// Renders and compresses bands on worker threads, and hands them to the
// writer in order. Most bands of a chart compress to a few hundred bytes,
// so the workers run ahead of the writer as far as a budget of compressed
// bytes allows, rather than a number of bands: waking a thread costs more
// than compressing a white band.
class Bands {
 public:
  // `workers` threads in all: the caller's, which writes the bands, takes
  // part in compressing them beside workers - 1 threads of the pool.
  Bands(const ImageRows& r, unsigned workers)
      : r_(r),
        rb_(r.row_bytes()),
        rows_(static_cast<int>(std::clamp<int64_t>(static_cast<int64_t>(BAND_BYTES / rb_), 1, r.height()))),
        count_((r.height() + rows_ - 1) / rows_),
        pieces_(static_cast<size_t>(count_)),
        own_(make_tools()) {
    workers = std::clamp<unsigned>(workers, 1, MAX_WORKERS);
    workers = static_cast<unsigned>(std::min<int64_t>(workers, count_));
    try {
      threads::ThreadOptions o;
      o.set_apart = true;  // the workers run as long as the picture is written
      threads_ = std::make_unique<threads::ThreadGroup>(workers - 1, [this](unsigned) { work(); }, o);
    } catch (const std::exception&) {
      // go on with the caller's thread alone
    }
  }
  ~Bands() {
    {
      std::lock_guard<std::mutex> lock(m_);
      stop_ = true;
    }
    room_cv_.notify_all();
    threads_.reset();
  }
  Bands(const Bands&) = delete;
  Bands& operator=(const Bands&) = delete;

  int64_t count() const { return count_; }
  // After a failure: true when it was for want of memory.
  bool out_of_memory() {
    std::lock_guard<std::mutex> lock(m_);
    return out_of_memory_;
  }

  // Band k, compressed (k is 0, 1, 2, ... in turn); nullptr when zlib or
  // memory failed (out_of_memory() tells which).
  // Until band k is ready the caller compresses the next band nobody has
  // taken, so that it never waits while there is work.
  const Piece* get(int64_t k) {
    Piece& p = pieces_[static_cast<size_t>(k)];
    std::unique_lock<std::mutex> lock(m_);
    for (;;) {
      if (failed_) return nullptr;
      if (p.ready) return &p;
      if (next_ < count_ && (held_ <= PENDING_BYTES || next_ == k)) {
        const int64_t j = next_++;
        lock.unlock();
        if (!run(j, *own_)) return nullptr;
        lock.lock();
        continue;
      }
      ready_cv_.wait(lock);
    }
  }

  // Band k has been written: its bytes are given back.
  void release(int64_t k) {
    Piece& p = pieces_[static_cast<size_t>(k)];
    const size_t n = p.bytes.size();
    std::vector<uint8_t>().swap(p.bytes);
    bool wake;
    {
      std::lock_guard<std::mutex> lock(m_);
      wake = held_ > PENDING_BYTES && held_ - n <= PENDING_BYTES;
      held_ -= n;
    }
    if (wake) room_cv_.notify_all();
  }

 private:
  std::unique_ptr<Tools> make_tools() const {
    return std::make_unique<Tools>(rb_ * static_cast<size_t>(rows_), (rb_ + 1) * static_cast<size_t>(rows_));
  }

  // Compresses band k and marks it ready; false (and the run failed) when
  // zlib or memory failed.
  bool run(int64_t k, Tools& tools) {
    Piece& p = pieces_[static_cast<size_t>(k)];
    int status;
    try {
      status = compress(k, tools, &p);
    } catch (const std::bad_alloc&) {
      status = Z_MEM_ERROR;
    }
    if (status != Z_OK) {
      fail(status == Z_MEM_ERROR);
      return false;
    }
    {
      std::lock_guard<std::mutex> lock(m_);
      p.ready = true;
      held_ += p.bytes.size();
    }
    ready_cv_.notify_one();  // only the writer waits for bands
    return true;
  }

  void work() {
    std::unique_ptr<Tools> tools;
    try {
      tools = make_tools();
    } catch (const std::bad_alloc&) {
      return;  // the writer and the other workers do the bands without this one
    }
    for (;;) {
      int64_t k;
      {
        std::unique_lock<std::mutex> lock(m_);
        room_cv_.wait(lock, [&] { return stop_ || failed_ || next_ >= count_ || held_ <= PENDING_BYTES; });
        if (stop_ || failed_ || next_ >= count_) return;
        k = next_++;
      }
      if (!run(k, *tools)) return;
    }
  }

  void fail(bool out_of_memory) {
    {
      std::lock_guard<std::mutex> lock(m_);
      failed_ = true;
      if (out_of_memory) out_of_memory_ = true;
    }
    wake_all();
  }

  void wake_all() {
    ready_cv_.notify_all();
    room_cv_.notify_all();
  }

  // Z_OK, Z_MEM_ERROR when zlib found no memory, or another zlib fault.
  int compress(int64_t k, Tools& t, Piece* p) const {
    const int rows = static_cast<int>(std::min<int64_t>(rows_, r_.height() - k * rows_));
    r_.render(k * rows_, rows, t.rendered.get());
    // Every row starts with its filter type: 0, none.
    uint8_t* f = t.filtered.get();
    for (int row = 0; row < rows; ++row) {
      *f++ = 0;
      std::memcpy(f, t.rendered.get() + static_cast<size_t>(row) * rb_, rb_);
      f += rb_;
    }
    const uInt length = static_cast<uInt>((rb_ + 1) * static_cast<size_t>(rows));
    if (const int status = deflateReset(&t.z); status != Z_OK) return status;
    t.z.next_in = t.filtered.get();
    t.z.avail_in = length;
    t.z.next_out = t.compressed.get();
    t.z.avail_out = static_cast<uInt>(t.compressed_size);
    const bool last = k + 1 == count_;
    const int status = deflate(&t.z, last ? Z_FINISH : Z_SYNC_FLUSH);
    // A flush that filled the output may not be complete.
    if (status == Z_MEM_ERROR) return status;
    if (status != (last ? Z_STREAM_END : Z_OK) || t.z.avail_in != 0 || t.z.avail_out == 0) return Z_STREAM_ERROR;
    p->bytes.assign(t.compressed.get(), t.z.next_out);
    p->adler = adler32_mostly_zero(1, t.filtered.get(), length);
    p->length = length;
    return Z_OK;
  }

  const ImageRows& r_;
  size_t rb_;
  int rows_;
  int64_t count_;
  std::vector<Piece> pieces_;  // band by band
  std::unique_ptr<Tools> own_;  // the caller's
  std::unique_ptr<threads::ThreadGroup> threads_;

  std::mutex m_;
  std::condition_variable room_cv_;   // the budget has room again, or stop
  std::condition_variable ready_cv_;  // a band is ready, or a failure
  int64_t next_ = 0;  // the next band to take
  size_t held_ = 0;   // compressed bytes not yet written
  bool stop_ = false;
  bool failed_ = false;
  bool out_of_memory_ = false;
};

}  // namespace

uint32_t adler32_mostly_zero(uint32_t adler, const uint8_t* data, size_t n) {
  constexpr uint64_t BASE = 65521;
  // Sums of up to this many bytes fit 64 bits before they are reduced.
  constexpr size_t STRETCH = size_t{1} << 20;
  uint64_t a = adler & 0xFFFF;
  uint64_t b = adler >> 16;
  while (n > 0) {
    const size_t m = std::min(n, STRETCH);
    size_t i = 0;
    // A zero byte adds nothing to a and a to b.
    for (; i + 8 <= m; i += 8) {
      uint64_t eight;
      std::memcpy(&eight, data + i, 8);
      if (eight == 0) {
        b += 8 * a;
        continue;
      }
      for (size_t k = i; k < i + 8; ++k) {
        a += data[k];
        b += a;
      }
    }
    for (; i < m; ++i) {
      a += data[i];
      b += a;
    }
    a %= BASE;
    b %= BASE;
    data += m;
    n -= m;
  }
  return static_cast<uint32_t>(b << 16 | a);
}

namespace {

void put_be32(uint8_t* at, uLong v) {
  at[0] = static_cast<uint8_t>(v >> 24);
  at[1] = static_cast<uint8_t>(v >> 16);
  at[2] = static_cast<uint8_t>(v >> 8);
  at[3] = static_cast<uint8_t>(v);
}

// libpng reports an error by a longjmp back into this function, so it keeps
// only plain data of its own; the bands live in the caller.
bool encode(const ImageRows& r, std::FILE* out, Bands* bands, PngFailure* failure) {
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, failure, on_error, on_warning);
  if (png == nullptr) {  // libpng's only reason: its structure could not be allocated
    std::snprintf(failure->text, failure->size, "out of memory");
    return false;
  }
  png_infop info = png_create_info_struct(png);
  if (info == nullptr) {
    std::snprintf(failure->text, failure->size, "out of memory");
    png_destroy_write_struct(&png, nullptr);
    return false;
  }
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    return false;
  }
  png_init_io(png, out);
  png_set_user_limits(png, PNG_UINT_31_MAX, PNG_UINT_31_MAX);
  // Two colours, white paper and black ink, or greys from white to black,
  // so the rendered rows go to the file as they are.
  png_set_IHDR(png, info, static_cast<png_uint_32>(r.width()), static_cast<png_uint_32>(r.height()),
               r.bit_depth(), PNG_COLOR_TYPE_PALETTE, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
               PNG_FILTER_TYPE_DEFAULT);
  png_color palette[GREY_LEVELS];
  const int colours = r.bit_depth() == 1 ? 2 : GREY_LEVELS;
  for (int k = 0; k < colours; ++k) {
    const auto v = static_cast<png_byte>(255 - (255 * k + (colours - 1) / 2) / (colours - 1));
    palette[k] = {v, v, v};
  }
  png_set_PLTE(png, info, palette, colours);
  png_write_info(png, info);

  // The image data is one zlib stream: its header, the bands' deflate
  // blocks in order, and the Adler-32 sum of all rows. Each band goes out
  // as one IDAT chunk, the header in the first and the sum in the last.
  static const png_byte IDAT[5] = "IDAT";
  static const png_byte IEND[5] = "IEND";
  uLong adler = adler32(0, nullptr, 0);
  for (int64_t k = 0; k < bands->count(); ++k) {
    const Piece* p = bands->get(k);
    if (p == nullptr) {
      std::snprintf(failure->text, failure->size, "%s",
                    bands->out_of_memory() ? "out of memory" : "zlib: cannot compress the image");
      png_destroy_write_struct(&png, &info);
      return false;
    }
    adler = adler32_combine(adler, p->adler, static_cast<z_off_t>(p->length));
    const bool first = k == 0;
    const bool last = k + 1 == bands->count();
    // 0x78 0x01: deflate with a 32 KiB window, at the fastest level.
    const png_byte header[2] = {0x78, 0x01};
    png_byte trailer[4];
    put_be32(trailer, adler);
    png_write_chunk_start(png, IDAT,
                          static_cast<png_uint_32>(p->bytes.size() + (first ? 2 : 0) + (last ? 4 : 0)));
    if (first) png_write_chunk_data(png, header, 2);
    png_write_chunk_data(png, p->bytes.data(), p->bytes.size());
    if (last) png_write_chunk_data(png, trailer, 4);
    png_write_chunk_end(png);
    bands->release(k);
  }
  png_write_chunk(png, IEND, nullptr, 0);
  png_destroy_write_struct(&png, &info);
  return true;
}

}  // namespace

bool write_png(const ImageRows& renderer, std::FILE* out, unsigned workers, char* error, size_t error_size) {
  if (renderer.width() > PNG_UINT_31_MAX || renderer.height() > PNG_UINT_31_MAX ||
      renderer.width() < 1 || renderer.height() < 1) {
    std::snprintf(error, error_size, "an image of %lld x %lld pixels cannot be written as PNG",
                  static_cast<long long>(renderer.width()), static_cast<long long>(renderer.height()));
    return false;
  }
  Bands bands(renderer, workers);
  PngFailure failure{error, error_size};
  return encode(renderer, out, &bands, &failure);
}

bool write_png(const ImageRows& renderer, std::FILE* out, char* error, size_t error_size) {
  return write_png(renderer, out, threads::usable_cores(), error, error_size);
}

}  // namespace kin::preview

// kinprint-chart's input told apart on arbitrary bytes, from a file that
// can be read again and from a pipe: whatever the head passed over (any
// number of blank lines) is read back exactly as it stood, twice where the
// file rewinds; a NUL told where the first line should begin is one; with
// NULs refused, reading stops at the first with its offset; and a file
// whose first line lies in the head is told as looks_like_gedcom tells it.
#include <sys/mman.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

#include "chart/chart.h"
#include "fuzz/fuzz_check.h"
#include "platform/batch/batch.h"

namespace {

using kin::batch::InputFile;
using kin::chart::InputKind;

// The whole file through read(): its bytes, or what came before a failed read.
std::string read_all(InputFile& in, long* last) {
  std::string got;
  uint8_t buf[1000];  // smaller than the head: the pieces cross its edges
  for (;;) {
    *last = in.read(buf, sizeof buf);
    if (*last <= 0) return got;
    got.append(reinterpret_cast<const char*>(buf), static_cast<size_t>(*last));
  }
}

// A file descriptor that reads `bytes`: a memory file, or a pipe (which
// holds 64 KiB before its reader takes any).
int file_of(const uint8_t* data, size_t size, bool pipe_it) {
  int fds[2] = {-1, -1};
  if (pipe_it) {
    if (size > 60000 || pipe(fds) != 0) return -1;
  } else {
    fds[0] = memfd_create("input", 0);
    fds[1] = dup(fds[0]);
  }
  for (size_t at = 0; at < size;) {
    const ssize_t n = write(fds[1], data + at, size - at);
    if (n <= 0) break;
    at += static_cast<size_t>(n);
  }
  close(fds[1]);
  if (!pipe_it) lseek(fds[0], 0, SEEK_SET);
  return fds[0];
}

void check(const uint8_t* data, size_t size, bool pipe_it) {
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  const int fd = file_of(data, size, pipe_it);
  if (fd < 0) return;
  const std::string name = "/proc/self/fd/" + std::to_string(fd);
  {
    InputFile in;
    FUZZ_CHECK(in.open(name.c_str()) == kin::OpenResult::kOpened);
    InputKind kind = InputKind::kReport;
    uint64_t nul = 0;
    FUZZ_CHECK(kin::chart::read_input_kind(in, &kind, &nul) == 0);
    if (kind == InputKind::kNotText) {
      FUZZ_CHECK(nul < size && data[nul] == 0);
    } else if (size <= InputFile::kHeadSize) {
      FUZZ_CHECK((kind == InputKind::kGedcom) == kin::chart::looks_like_gedcom(data, size));
    }
    long last = 0;
    FUZZ_CHECK(read_all(in, &last) == bytes && last == 0);
    FUZZ_CHECK(in.rewind() == !pipe_it);
    if (!pipe_it) FUZZ_CHECK(read_all(in, &last) == bytes && last == 0);
  }
  if (!pipe_it) {
    // NULs refused: the bytes before the first, then the failure there.
    lseek(fd, 0, SEEK_SET);
    InputFile in;
    FUZZ_CHECK(in.open(name.c_str()) == kin::OpenResult::kOpened);
    InputKind kind = InputKind::kReport;
    uint64_t nul = 0;
    FUZZ_CHECK(kin::chart::read_input_kind(in, &kind, &nul) == 0);
    in.refuse_nul();
    long last = 0;
    const std::string got = read_all(in, &last);
    const size_t first = bytes.find('\0');
    if (first == std::string::npos) {
      FUZZ_CHECK(got == bytes && last == 0 && !in.found_nul());
    } else {
      FUZZ_CHECK(last == -InputFile::kNulByte && in.nul_offset() == first);
      FUZZ_CHECK(got.size() <= first && bytes.compare(0, got.size(), got) == 0);
    }
  }
  close(fd);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  check(data, size, false);
  check(data, size, true);
  return 0;
}

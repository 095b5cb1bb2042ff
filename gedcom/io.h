// The file operations of the programs that read GEDCOM files.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace kin::gedcom {

// The most bytes a GEDCOM file may have: the tree keeps its places as
// 31-bit numbers.
constexpr size_t MAX_FILE_BYTES = (size_t{1} << 31) - 1;

// What FileBytes::read gives besides 0 and errno values.
constexpr int FILE_TOO_LARGE = -1;  // more than the limit
constexpr int FILE_CHANGED = -2;    // it shrank, grew or was replaced while it was read

// A file's bytes, read whole into memory of their own: never mapped, so
// that a file cut short while it is read is a read error, not a crash. A
// regular file is read at once on several threads, and refused by its size
// before any is read; a pipe or a device is read until its end or until
// it has given more than the limit.
class FileBytes {
 public:
  FileBytes() = default;
  ~FileBytes();
  FileBytes(const FileBytes&) = delete;
  FileBytes& operator=(const FileBytes&) = delete;

  // Opens `path` and learns what it is: 0, an errno value (EISDIR for a
  // folder) or FILE_TOO_LARGE.
  int open(const std::string& path, size_t limit = MAX_FILE_BYTES);
  // Reads what open() opened: 0, an errno value, FILE_TOO_LARGE or
  // FILE_CHANGED.
  int read();
  std::string_view bytes() const { return {data_, size_}; }

 private:
  int read_regular();
  int read_stream();
  bool reserve(size_t capacity);

  int fd_ = -1;
  size_t limit_ = MAX_FILE_BYTES;
  bool regular_ = false;
  size_t expected_ = 0;     // a regular file's size when it was opened
  long long mtime_ns_ = 0;  // and when it was last changed
  char* data_ = nullptr;
  size_t size_ = 0;
  size_t capacity_ = 0;     // bytes mapped at data_
};

// Writes `bytes` to `path` as every program writes its output files
// (platform/output): a regular file whole or not at all, through a temporary
// file in the same folder renamed over it, keeping a replaced file's mode
// and owner; a device, a pipe or a link's target written where it is and
// never replaced. Refuses (EEXIST) when `path` is the file `protect` names
// (the same path, or the same regular file by any name). 0 or an errno value.
int write_whole_file(const std::string& path, std::string_view bytes,
                     const std::string& protect);

}  // namespace kin::gedcom

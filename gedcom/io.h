// The file operations of the programs that read GEDCOM files.
#pragma once

#include <string>
#include <string_view>

namespace kin::gedcom {

// A file's bytes, mapped read-only (or read, for what cannot be mapped).
class MappedFile {
 public:
  MappedFile() = default;
  ~MappedFile();
  MappedFile(const MappedFile&) = delete;
  MappedFile& operator=(const MappedFile&) = delete;
  // 0, or the errno value of the failure.
  int open(const std::string& path);
  std::string_view bytes() const { return {data_, size_}; }

 private:
  const char* data_ = nullptr;
  size_t size_ = 0;
  bool mapped_ = false;
  std::string read_;  // bytes of a file that cannot be mapped (a pipe)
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

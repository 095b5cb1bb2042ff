// An output file of the programs (a picture, a chart, a report), written so
// that nothing standing at its path is ever lost:
// - a symbolic link is followed, and what it points to is written as if
//   named itself; the link stays;
// - a regular file (new or replaced) is written into a temporary file in the
//   same folder and renamed into place only once it is complete, so a failed
//   run leaves what stood there untouched; a replaced file keeps its mode;
// - a file that may be written in a folder where no new file may be made is
//   held (in memory up to 64 MiB, then in an unnamed file of the temporary
//   folder) and written over the old file only once complete, after the
//   file-size limit and the room on the disk have been checked;
// - a file that nobody may write (mode 444) is refused as the shell would
//   refuse it, "Permission denied", even to root;
// - standard output ("-"), a device, a FIFO and a socket are written
//   directly and never replaced or removed;
// - on failure only a temporary file of this run is removed.
// Every write goes through one stream that remembers the first failed
// write's reason, so whatever library wrote the bytes, a failed write is
// reported as such: "cannot write OUTPUT: REASON".
// It stands on the ground floor and links nothing, so that every program's
// library (kinpreview, kingedcom) writes its files through it.
#pragma once

#include <sys/stat.h>

#include <cstdio>
#include <string>
#include <string_view>

namespace kin::output {

class OutputFile {
 public:
  OutputFile() = default;
  ~OutputFile();  // discards the file unless committed
  OutputFile(const OutputFile&) = delete;
  OutputFile& operator=(const OutputFile&) = delete;

  // Opens `path` ("-": standard output). False when it cannot be opened;
  // error() then tells why.
  bool open(const std::string& path);
  // Where the writer writes (buffered); valid from open() to commit() or discard().
  std::FILE* stream() const { return stream_; }

  // Flushes and closes the file and, for a temporary file, renames it into
  // place. False when any write, the flush, the close or the rename failed;
  // the file is then discarded.
  bool commit();
  // Closes the file and removes it when this run created it.
  void discard();

  // True once a write to the file failed; errno_value() is its reason.
  bool write_failed() const { return errno_ != 0; }
  int errno_value() const { return errno_; }
  // "cannot write OUTPUT: REASON" for the failure seen, "" when there was none.
  std::string error() const;
  // The name used in messages: the path, or "standard output".
  std::string name() const;

 private:
  static constexpr size_t HELD_IN_MEMORY = size_t{64} << 20;

  static ssize_t write_cookie(void* cookie, const char* data, size_t n);
  static int close_cookie(void* cookie);
  bool open_file(const std::string& path);
  bool open_temporary(const struct stat* replaced);
  bool fail(int e);
  int write_out(const char* data, size_t n);
  int hold(const char* data, size_t n);
  int write_held();
  bool close_stream();

  std::string path_;
  std::string target_;      // the file written: the path, or where its links lead
  std::string temporary_;   // the temporary file's path, "" when written directly
  int pending_ = -1;        // its slot in the signal handler's table
  std::FILE* stream_ = nullptr;
  int fd_ = -1;
  bool own_fd_ = false;     // false for standard output
  int errno_ = 0;           // the first failure's reason
  std::string reason_;      // its text, when strerror would not say it
  bool holding_ = false;    // the output held until complete
  std::string held_;        // held in memory
  int held_fd_ = -1;        // or in an unnamed file, of held_bytes_
  size_t held_bytes_ = 0;
};

// True when STREAM and OUTPUT name the same file: the same path, or the
// same regular file (same device and inode) by any name ("-" is standard
// input for the stream and standard output for the output). Writing the
// output there would replace the file being read.
bool same_file(const std::string& stream, const std::string& output);

// Lets a write beyond the file-size limit fail with EFBIG instead of the
// process being ended by SIGXFSZ, so the failure is reported and the
// partial file removed; removes the temporary file of an OutputFile, and
// the temporary folder of an OutputFolder, when the process is ended by any
// signal whose default ends it (SIGHUP, SIGINT, SIGQUIT, SIGTERM, SIGUSR1,
// SIGUSR2, SIGALRM, SIGVTALRM, SIGPROF, SIGXCPU, SIGPOLL, SIGPIPE), and then ends
// it by that signal. Signals ignored at start stay ignored.
void guard_output_signals();

// Writes BYTES to PATH through an OutputFile, whole or not at all for a
// regular file. 0, or the errno value of the failure.
int write_whole(const std::string& path, std::string_view bytes);

}  // namespace kin::output

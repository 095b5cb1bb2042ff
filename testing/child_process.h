// Runs a built program as a child process, for end-to-end tests.
#pragma once

#include <sys/resource.h>

#include <string>
#include <utility>
#include <vector>

namespace kin::fakes {

struct RunResult {
  int exit_code = -1;   // exit status, or 128 + signal when killed by one
  std::string out;      // standard output
  std::string err;      // standard error
  bool timed_out = false;
  // The processor time the program took (user and system, with the
  // children it waited for). Unlike the time on the clock it does not grow
  // when other processes hold the cores, so it measures the work a run did.
  double cpu_seconds = 0;
  // The most memory the program held at once (its peak resident set), in
  // KiB. It counts the test process as it stood when the child was forked
  // from it: compare runs made alike, with no large input held meanwhile.
  long peak_memory_kb = 0;
};

struct RunOptions {
  std::vector<std::string> args;                        // after argv[0]
  std::string input;                                    // standard input
  std::vector<std::pair<std::string, std::string>> env; // set (empty value: unset)
  std::string cwd;                                      // "" for the current one
  int timeout_seconds = 60;
  // Run as the user nobody when the tests run as root, so that the modes of
  // files and folders bind the program as they bind a user.
  bool unprivileged = false;
};

// In a child process: when running as root, becomes the user nobody
// (65534), so that file modes bind; otherwise does nothing. False when it
// could not.
bool become_unprivileged();

// The processor time, user and system, that `usage` records.
double cpu_seconds(const rusage& usage);

// Runs `program` with the options; standard input is a pipe fed with
// options.input and then closed.
RunResult run_built_program(const std::string& program, const RunOptions& options);

// A fresh empty directory under the system's temporary directory, removed
// with everything in it when the object goes.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const std::string& path() const { return path_; }
  std::string file(const std::string& name) const { return path_ + "/" + name; }
  void write(const std::string& name, const std::string& bytes) const;
  std::string read(const std::string& name) const;  // "" if missing
  bool exists(const std::string& name) const;

 private:
  std::string path_;
};

// The whole content of a file ("" if missing).
std::string read_file(const std::string& path);

// The names in a folder, sorted (none if it is missing); temporary files
// start with a dot.
std::vector<std::string> names_in(const std::string& folder);

}  // namespace kin::fakes

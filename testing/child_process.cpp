/*
 * Starts a program with its three standard streams on pipes, feeds and drains them together in one
 * poll loop under a deadline, then reaps it and records its exit code, processor time and peak
 * memory. The setup between fork and execv runs in the child alone. Beside it stand helpers for
 * temporary folders and for reading files, which tests use to prepare a run and look at what it
 * left.
 */
#include "testing/child_process.h"

#include <fcntl.h>
#include <grp.h>
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace kin::fakes {

bool become_unprivileged() {
  if (geteuid() != 0) return true;
  constexpr unsigned NOBODY = 65534;
  // The user goes last: once setuid has given up root, the process may no longer change its
  // groups.
  return setgroups(0, nullptr) == 0 && setgid(NOBODY) == 0 && setuid(NOBODY) == 0;
}

double cpu_seconds(const rusage& usage) {
  auto seconds = [](const timeval& t) { return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) / 1e6; };
  return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

RunResult run_built_program(const std::string& program, const RunOptions& options) {
  int in[2], out[2], err[2];
  if (pipe(in) != 0 || pipe(out) != 0 || pipe(err) != 0) throw std::runtime_error("pipe");
  pid_t pid = fork();
  if (pid < 0) throw std::runtime_error("fork");
  if (pid == 0) {
    dup2(in[0], 0);
    dup2(out[1], 1);
    dup2(err[1], 2);
    // The child must not keep the write end of its own input pipe, or it would never see the end
    // of its input.
    for (int fd : {in[0], in[1], out[0], out[1], err[0], err[1]}) close(fd);
    // A step that fails before the program runs ends the child with 127, which the caller sees as
    // exit_code. _exit skips the exit handlers and stdio buffers copied from the test process,
    // which exit would run and flush a second time.
    if (!options.cwd.empty() && chdir(options.cwd.c_str()) != 0) _exit(127);
    for (const auto& [k, v] : options.env) {
      if (v.empty()) unsetenv(k.c_str());
      else setenv(k.c_str(), v.c_str(), 1);
    }
    // An ignored signal stays ignored across execv, and an earlier call has left SIGPIPE ignored
    // in the test process; the program is to start with the default.
    signal(SIGPIPE, SIG_DFL);
    if (options.unprivileged && !become_unprivileged()) _exit(127);
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(program.c_str()));
    for (const auto& a : options.args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    execv(program.c_str(), argv.data());
    _exit(127);
  }
  // With the parent's copies of the write ends closed, reading out and err can reach end of file
  // once the child's side is closed.
  close(in[0]);
  close(out[1]);
  close(err[1]);
  // A child may end without reading its input. The write then fails with EPIPE instead of killing
  // the test process.
  signal(SIGPIPE, SIG_IGN);
  // A blocking write of a large input could wait for a child that is itself waiting for its output
  // to be read. Here a full pipe just sends the loop back to draining.
  fcntl(in[1], F_SETFL, O_NONBLOCK);

  RunResult r;
  size_t fed = 0;
  bool in_open = true;
  if (options.input.empty()) { close(in[1]); in_open = false; }
  bool out_open = true, err_open = true;
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(options.timeout_seconds);
  char buf[65536];
  while (out_open || err_open) {
    pollfd fds[3];
    int n = 0;
    int i_out = -1, i_err = -1, i_in = -1;
    if (out_open) { fds[n] = {out[0], POLLIN, 0}; i_out = n++; }
    if (err_open) { fds[n] = {err[0], POLLIN, 0}; i_err = n++; }
    if (in_open) { fds[n] = {in[1], POLLOUT, 0}; i_in = n++; }
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now()).count();
    if (left <= 0) {
      r.timed_out = true;
      kill(pid, SIGKILL);
      break;
    }
    // Waits a second at most, then the deadline is computed again; a timeout or an interrupted
    // poll simply goes round once more.
    int rc = poll(fds, static_cast<nfds_t>(n), static_cast<int>(std::min<long long>(left, 1000)));
    if (rc < 0 && errno != EINTR) break;
    if (rc <= 0) continue;
    // POLLHUP can come with no data left; the read then returns 0 and this side is closed.
    if (i_out >= 0 && (fds[i_out].revents & (POLLIN | POLLHUP))) {
      ssize_t k = read(out[0], buf, sizeof buf);
      if (k <= 0) { out_open = false; close(out[0]); } else r.out.append(buf, static_cast<size_t>(k));
    }
    if (i_err >= 0 && (fds[i_err].revents & (POLLIN | POLLHUP))) {
      ssize_t k = read(err[0], buf, sizeof buf);
      if (k <= 0) { err_open = false; close(err[0]); } else r.err.append(buf, static_cast<size_t>(k));
    }
    if (i_in >= 0 && (fds[i_in].revents & (POLLOUT | POLLERR | POLLHUP))) {
      ssize_t k = write(in[1], options.input.data() + fed, options.input.size() - fed);
      if (k > 0) fed += static_cast<size_t>(k);
      // An error other than a full pipe counts the input as all fed, so the next line closes the
      // pipe and polling it stops.
      if (k < 0 && errno != EAGAIN) fed = options.input.size();
      if (fed == options.input.size()) { close(in[1]); in_open = false; }
    }
  }
  if (in_open) close(in[1]);
  if (out_open) close(out[0]);
  if (err_open) close(err[0]);
  int status = 0;
  rusage usage{};
  // Gives the usage of this one child, not a sum over all children, and reaps it, also after the
  // kill at the deadline.
  wait4(pid, &status, 0, &usage);
  r.cpu_seconds = cpu_seconds(usage);
  r.peak_memory_kb = usage.ru_maxrss;
  // A child ended by SIGKILL (9) gives 128 + 9 = 137.
  if (WIFEXITED(status)) r.exit_code = WEXITSTATUS(status);
  else if (WIFSIGNALED(status)) r.exit_code = 128 + WTERMSIG(status);
  return r;
}

TempDir::TempDir() {
  std::string tmpl = (std::filesystem::temp_directory_path() / "kinprint-test-XXXXXX").string();
  // mkdtemp replaces the X's in place, so tmpl holds the real path afterwards.
  if (mkdtemp(tmpl.data()) == nullptr) throw std::runtime_error("mkdtemp");
  path_ = tmpl;
}

TempDir::~TempDir() {
  // The error code keeps a failed removal from throwing out of the destructor.
  std::error_code ec;
  std::filesystem::remove_all(path_, ec);
}

void TempDir::write(const std::string& name, const std::string& bytes) const {
  std::ofstream f(file(name), std::ios::binary);
  f << bytes;
}

std::string TempDir::read(const std::string& name) const { return read_file(file(name)); }

bool TempDir::exists(const std::string& name) const {
  struct stat st;
  // lstat does not follow links, so a symbolic link counts as existing even when its target is
  // missing.
  return lstat(file(name).c_str(), &st) == 0;
}

std::string read_file(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  std::stringstream s;
  s << f.rdbuf();
  return s.str();
}

std::vector<std::string> names_in(const std::string& folder) {
  std::vector<std::string> names;
  std::error_code ec;
  for (const auto& e : std::filesystem::directory_iterator(folder, ec)) names.push_back(e.path().filename());
  std::sort(names.begin(), names.end());
  return names;
}

}  // namespace kin::fakes

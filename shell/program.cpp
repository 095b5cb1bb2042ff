#include "shell/program.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <new>
#include <string>
#include <system_error>

namespace kin::shell {

namespace {

// What was written to standard output did not all reach it.
Result standard_output_lost(const Program& program) {
  return fail(program, EXIT_FILE, std::string("cannot write standard output: ") + std::strerror(errno != 0 ? errno : EIO));
}

// A standard descriptor the caller closed (`2>&-`) is held by /dev/null
// opened the other way (for reading where it is written, and the reverse),
// so that no file the run opens takes its number, where the run's messages
// would land in the picture, and a use of it still fails with EBADF as on a
// closed descriptor.
void hold_closed_standard_descriptors() {
  for (int fd = STDIN_FILENO; fd <= STDERR_FILENO; ++fd) {
    if (fcntl(fd, F_GETFD) != -1 || errno != EBADF) continue;
    const int held = open("/dev/null", (fd == STDIN_FILENO ? O_WRONLY : O_RDONLY) | O_CLOEXEC);
    if (held < 0 || held == fd) continue;
    dup2(held, fd);
    close(held);
  }
}

}  // namespace

void tell(const Program& program, std::string_view message) {
  std::fprintf(stderr, "%s: %.*s", program.name, static_cast<int>(message.size()), message.data());
  if (message.empty() || message.back() != '\n') std::fputc('\n', stderr);
}

void tell_each_line(const Program& program, std::string_view lines) {
  while (!lines.empty()) {
    const size_t end = lines.find('\n');
    tell(program, lines.substr(0, end));
    lines.remove_prefix(end == std::string_view::npos ? lines.size() : end + 1);
  }
}

Result fail(const Program& program, int exit_code, std::string_view message) {
  tell(program, message);
  return Result::end(exit_code);
}

Result usage_error(const Program& program, std::string_view what) {
  (void)fail(program, EXIT_USAGE, what);
  std::fprintf(stderr, "%sTry '%s --help'.\n", program.synopsis, program.name);
  return Result::end(EXIT_USAGE);
}

Result print(std::string_view text) {
  std::fwrite(text.data(), 1, text.size(), stdout);
  return Result::done();
}

Result flush_standard_output(const Program& program) {
  if (std::fflush(stdout) == 0 && std::ferror(stdout) == 0) return Result::go_on();
  return standard_output_lost(program);
}

Result write_standard_output(const Program& program, std::string_view bytes) {
  if (std::fwrite(bytes.data(), 1, bytes.size(), stdout) == bytes.size()) return flush_standard_output(program);
  return standard_output_lost(program);
}

Result out_of_memory(const Program& program) {
  // No heap on this path: the message is written as it stands.
  std::fprintf(stderr, "%s: out of memory\n", program.name);
  return Result::end(EXIT_CANNOT_MAKE);
}

int close_standard_output(const Program& program, int exit_code) {
  errno = 0;
  const bool failed = std::fflush(stdout) != 0 || std::ferror(stdout) != 0;
  if (!failed || exit_code != EXIT_OK) return exit_code;
  const int err = errno != 0 ? errno : EIO;
  std::fprintf(stderr, "%s: cannot write standard output: %s\n", program.name, std::strerror(err));
  return EXIT_FILE;
}

int program_main(const Program& program, int argc, char** argv, Result (*run)(int argc, char** argv)) {
  hold_closed_standard_descriptors();
  int code = EXIT_OK;
  try {
    code = run(argc, argv).exit_code();
  } catch (const std::bad_alloc&) {
    code = out_of_memory(program).exit_code();
  } catch (const std::system_error&) {
    // A thread that could not be made, or a lock: the system ran short.
    code = out_of_memory(program).exit_code();
  }
  return close_standard_output(program, code);
}

}  // namespace kin::shell

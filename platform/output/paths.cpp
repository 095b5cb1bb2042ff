/*
 * Splits paths as plain text at the last slash; link resolution and temporary names build on that
 * split.
 */
#include "platform/output/paths.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>

namespace kin::output {

namespace {
constexpr int MAX_LINKS = 40;  // as the kernel follows them
}  // namespace

std::string folder_of(const std::string& path) {
  const size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

std::string base_of(const std::string& path) {
  const size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

int follow_links(const std::string& path, std::string* end) {
  *end = path;
  for (int i = 0; i <= MAX_LINKS; ++i) {
    char target[PATH_MAX];
    const ssize_t n = readlink(end->c_str(), target, sizeof target - 1);
    // EINVAL means the path is no link, ENOENT that nothing stands there yet; both end the chain
    // with success.
    if (n < 0) return errno == EINVAL || errno == ENOENT ? 0 : errno;
    // A relative target counts from the link's own folder: a/l pointing to b gives a/b.
    const std::string next(target, static_cast<size_t>(n));
    *end = next[0] == '/' ? next : folder_of(*end) + "/" + next;
  }
  return ELOOP;
}

std::string hidden_beside(const std::string& path) {
  std::string base = base_of(path);
  if (base.size() > 200) base.resize(200);
  return folder_of(path) + "/." + base + ".XXXXXX";
}

unsigned masked(unsigned mode) {
  // umask() reads only by setting, so the old value goes straight back.
  const mode_t m = umask(0);
  umask(m);
  return mode & ~static_cast<unsigned>(m);
}

}  // namespace kin::output

/* Loaded into a program under test with LD_PRELOAD: once the program has
 * read KINPRINT_TEST_EIO_AFTER bytes from regular files, every further read
 * of a regular file fails with EIO, as a failing disk would. Other reads
 * (standard input, terminals, pipes) pass unchanged. */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <errno.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

static long long read_so_far;

ssize_t read(int fd, void* buf, size_t n) {
  static ssize_t (*real_read)(int, void*, size_t);
  if (real_read == NULL) {
    void* sym = dlsym(RTLD_NEXT, "read");
    memcpy(&real_read, &sym, sizeof sym); /* a data pointer into a function pointer */
  }
  const char* after = getenv("KINPRINT_TEST_EIO_AFTER");
  struct stat st;
  if (after == NULL || fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) return real_read(fd, buf, n);
  long long limit = atoll(after);
  if (read_so_far >= limit) {
    errno = EIO;
    return -1;
  }
  if ((long long)n > limit - read_so_far) n = (size_t)(limit - read_so_far);
  ssize_t got = real_read(fd, buf, n);
  if (got > 0) read_so_far += got;
  return got;
}

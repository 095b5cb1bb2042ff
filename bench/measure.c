/* Runs one command and reports its wall time and peak resident memory:
 *
 *   kinprint_measure STDIN COMMAND [ARGS...]
 *
 * The command reads STDIN and writes standard output and standard error to
 * /dev/null; the line printed is "WALL_US MAXRSS_KB EXIT_STATUS".
 *
 * Written in C and linked statically on purpose: the kernel counts the
 * forked child's pages before exec in the command's peak, so the measuring
 * process must itself be as small as possible. */
#define _GNU_SOURCE
#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

static long long now_ns(void) {
  struct timespec t;
  clock_gettime(CLOCK_MONOTONIC, &t);
  return (long long)t.tv_sec * 1000000000LL + t.tv_nsec;
}

int main(int argc, char** argv) {
  if (argc < 3) {
    fprintf(stderr, "usage: kinprint_measure STDIN COMMAND [ARGS...]\n");
    return 2;
  }
  int in = open(argv[1], O_RDONLY);
  int out = open("/dev/null", O_WRONLY);
  if (in < 0 || out < 0) {
    perror("kinprint_measure");
    return 2;
  }
  long long start = now_ns();
  pid_t pid = fork();
  if (pid < 0) {
    perror("kinprint_measure: fork");
    return 2;
  }
  if (pid == 0) {
    dup2(in, 0);
    dup2(out, 1);
    dup2(out, 2);
    close(in);
    close(out);
    execvp(argv[2], argv + 2);
    _exit(127);
  }
  int status = 0;
  struct rusage usage;
  if (wait4(pid, &status, 0, &usage) != pid) {
    perror("kinprint_measure: wait4");
    return 2;
  }
  long long wall = now_ns() - start;
  int code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  printf("%lld %ld %d\n", wall / 1000, usage.ru_maxrss, code);
  return 0;
}

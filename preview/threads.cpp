/*
 * Works on the calling thread's affinity mask: it is read to count or pick cores, and narrowed for
 * a moment to force a move.
 */
#include "preview/threads.h"

#include <sched.h>

#include <algorithm>
#include <thread>

namespace kin::preview {

unsigned usable_cores() {
  cpu_set_t set;
  CPU_ZERO(&set);
  if (sched_getaffinity(0, sizeof set, &set) == 0) return static_cast<unsigned>(std::max(1, CPU_COUNT(&set)));
  return std::max(1u, std::thread::hardware_concurrency());
}

int current_core() { return sched_getcpu(); }

void start_apart(unsigned n, int home) {
  cpu_set_t allowed;
  CPU_ZERO(&allowed);
  if (n == 0 || sched_getaffinity(0, sizeof allowed, &allowed) != 0) return;
  const int others = CPU_COUNT(&allowed) - (home >= 0 && CPU_ISSET(home, &allowed) ? 1 : 0);
  if (others <= 0) return;
  // With n = 5, home 0 and cores 0 to 3 allowed, others is 3 and left is 1, so the loop passes
  // core 1 and stops at 2.
  unsigned left = (n - 1) % static_cast<unsigned>(others);
  int cpu = 0;
  for (; cpu < CPU_SETSIZE; ++cpu) {
    if (cpu == home || !CPU_ISSET(cpu, &allowed)) continue;
    if (left == 0) break;
    --left;
  }
  cpu_set_t one;
  CPU_ZERO(&one);
  CPU_SET(cpu, &one);
  if (sched_setaffinity(0, sizeof one, &one) == 0) sched_setaffinity(0, sizeof allowed, &allowed);
}

}  // namespace kin::preview

/*
 * Splits work between the caller and a group of POSIX threads, and copes with fewer threads than
 * asked for. parallel_ranges cuts a range into pieces and hands them to parallel_for, whose
 * threads draw indices from one shared counter until it runs out or a piece fails. ThreadGroup
 * starts the threads, keeps the first exception a body lets out and rethrows it from join once
 * they have all ended.
 */
#include "platform/threads/threads.h"

#include <malloc.h>
#include <sched.h>
#include <sys/resource.h>

#include <algorithm>
#include <atomic>
#include <thread>

namespace kin::threads {

unsigned usable_cores() {
  cpu_set_t set;
  CPU_ZERO(&set);
  if (sched_getaffinity(0, sizeof set, &set) == 0) return static_cast<unsigned>(std::max(1, CPU_COUNT(&set)));
  // hardware_concurrency may answer 0 when it cannot tell, so 1 is the least returned.
  return std::max(1u, std::thread::hardware_concurrency());
}

int current_core() { return sched_getcpu(); }

void start_apart(unsigned n, int home) {
  cpu_set_t allowed;
  CPU_ZERO(&allowed);
  if (n == 0 || sched_getaffinity(0, sizeof allowed, &allowed) != 0) return;
  const int others = CPU_COUNT(&allowed) - (home >= 0 && CPU_ISSET(home, &allowed) ? 1 : 0);
  if (others <= 0) return;
  // Counts the allowed cores to pass over, home left out. With cores 0 to 3 allowed, home 1 and n
  // 5, others is 3 and left is 1: core 0 uses it up, core 1 is skipped and core 2 is taken. As
  // left stays below others, the loop always stops at an allowed core.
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
  // Narrowing the mask to one core forces the move; putting the old mask back then leaves the
  // thread free to run elsewhere.
  if (sched_setaffinity(0, sizeof one, &one) == 0) sched_setaffinity(0, sizeof allowed, &allowed);
}

namespace {

// Under a limit of address space, every thread's own malloc arena (64 MiB
// of address space each with glibc) would spend it on nothing: the threads
// then share the arenas there are.
void share_arenas_under_a_limit() {
  static std::once_flag once;
  std::call_once(once, [] {
    struct rlimit limit;
    if (getrlimit(RLIMIT_AS, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY) mallopt(M_ARENA_MAX, 1);
  });
}

}  // namespace

struct ThreadGroup::Start {
  ThreadGroup* group;
  unsigned number;
  int home;
  bool apart;
};

void* ThreadGroup::run(void* p) {
  Start* s = static_cast<Start*>(p);
  if (s->apart) start_apart(s->number, s->home);
  try {
    s->group->body_(s->number);
  } catch (...) {
    // An exception leaving a thread's start routine would end the program.
    s->group->keep(std::current_exception());
  }
  return nullptr;
}

void ThreadGroup::keep(std::exception_ptr e) {
  std::lock_guard<std::mutex> lock(m_);
  if (!failure_) failure_ = e;
}

ThreadGroup::ThreadGroup(unsigned extra, std::function<void(unsigned)> body, const ThreadOptions& options)
    : body_(std::move(body)) {
  if (extra == 0) return;
  share_arenas_under_a_limit();
  pthread_attr_t attr;
  if (pthread_attr_init(&attr) != 0) return;
  pthread_attr_setstacksize(&attr, std::max<size_t>(options.stack_bytes, PTHREAD_STACK_MIN));
  const int home = current_core();
  try {
    // Running threads hold pointers into starts_, so it must not reallocate once the first has
    // begun; with room in both vectors, the push_backs below cannot throw either.
    threads_.reserve(extra);
    starts_.reserve(extra);
  } catch (...) {
    pthread_attr_destroy(&attr);
    throw;
  }
  for (unsigned w = 1; w <= extra; ++w) {
    starts_.push_back(Start{this, w, home, options.set_apart});
    pthread_t t;
    if (options.start(&t, &attr, &ThreadGroup::run, &starts_.back()) != 0) {
      starts_.pop_back();
      break;  // go on with the threads there are
    }
    threads_.push_back(t);
  }
  pthread_attr_destroy(&attr);
}

void ThreadGroup::join() {
  if (!joined_) {
    for (pthread_t t : threads_) pthread_join(t, nullptr);
    // The destructor calls join again, and joining a pthread twice is undefined.
    joined_ = true;
  }
  if (failure_) {
    std::exception_ptr e = failure_;
    failure_ = nullptr;
    std::rethrow_exception(e);
  }
}

ThreadGroup::~ThreadGroup() {
  try {
    join();
  } catch (...) {
    // Left untold: a caller that wants a body's failure joins first.
  }
}

void parallel_for(size_t n, const std::function<void(size_t)>& f, const ThreadOptions& options) {
  if (n == 0) return;
  unsigned threads = options.threads != 0 ? options.threads : usable_cores();
  threads = static_cast<unsigned>(std::min<size_t>(threads, n));
  std::atomic<size_t> next{0};
  std::atomic<bool> failed{false};
  auto work = [&] {
    // The increment is atomic, so no two threads get the same i.
    for (size_t i = next++; i < n && !failed; i = next++) f(i);
  };
  ThreadGroup group(threads - 1, [&](unsigned) {
    try {
      work();
    } catch (...) {
      failed = true;
      throw;
    }
  }, options);
  try {
    work();
  } catch (...) {
    failed = true;
    std::exception_ptr mine = std::current_exception();
    try {
      group.join();
    } catch (...) {
      // The caller's own failure is the one told.
    }
    std::rethrow_exception(mine);
  }
  group.join();
}

void parallel_ranges(size_t n, size_t min_piece, const std::function<void(size_t, size_t)>& f,
                     const ThreadOptions& options) {
  constexpr size_t PER_THREAD = 4;
  unsigned threads = options.threads != 0 ? options.threads : usable_cores();
  size_t pieces = std::clamp<size_t>(n / std::max<size_t>(min_piece, 1), 1, PER_THREAD * threads);
  if (pieces == 1) {
    f(0, n);
    return;
  }
  // Rounded up, so the pieces cover n: 1000 items in 16 pieces give 63 each, the last running from
  // 945 to 1000. The min calls below keep the ends within n.
  size_t piece = (n + pieces - 1) / pieces;
  parallel_for(pieces, [&](size_t i) { f(std::min(n, i * piece), std::min(n, (i + 1) * piece)); }, options);
}

}  // namespace kin::threads

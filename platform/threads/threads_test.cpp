#include "platform/threads/threads.h"

#include <gtest/gtest.h>

#include <sched.h>

#include <atomic>
#include <cerrno>
#include <new>
#include <stdexcept>
#include <thread>
#include <vector>

namespace kin::threads {
namespace {

// Thread makers that fail: after `made` threads, or always.
std::atomic<int> g_allowed{0};
int start_some(pthread_t* t, const pthread_attr_t* attr, void* (*f)(void*), void* arg) {
  if (g_allowed-- <= 0) return EAGAIN;
  return pthread_create(t, attr, f, arg);
}

// Every piece runs exactly once however many threads the system makes: a
// thread that cannot be made leaves its share to the others.
TEST(ParallelFor, RunsEveryPieceOnceWhenThreadsCannotBeMade) {
  struct Case {
    const char* what;
    int allowed;  // threads the maker makes; -1: as many as asked
  } cases[] = {{"all made", -1}, {"two made of seven", 2}, {"none made", 0}};
  for (const Case& c : cases) {
    ThreadOptions o;
    o.threads = 8;
    if (c.allowed >= 0) {
      g_allowed = c.allowed;
      o.start = start_some;
    }
    std::vector<std::atomic<int>> runs(1000);
    parallel_for(runs.size(), [&](size_t i) { ++runs[i]; }, o);
    for (size_t i = 0; i < runs.size(); ++i) ASSERT_EQ(runs[i], 1) << c.what << ", piece " << i;
  }
}

// A piece that runs out of memory on any thread is told to the caller, as
// that exception, once every thread has stopped.
TEST(ParallelFor, APieceThatFailsIsToldToTheCaller) {
  for (size_t failing : {size_t{0}, size_t{37}}) {
    ThreadOptions o;
    o.threads = 4;
    std::atomic<int> running{0};
    EXPECT_THROW(parallel_for(100, [&](size_t i) {
                   ++running;
                   if (i == failing) throw std::bad_alloc();
                   --running;
                 }, o),
                 std::bad_alloc);
    EXPECT_EQ(running, 1);  // the failed piece alone never ended; no other still runs
  }
}

TEST(ParallelRanges, CoverTheWholeRangeInPiecesOfTheLeastSize) {
  struct Case {
    size_t n, min_piece;
    size_t most_pieces;
  } cases[] = {{0, 10, 1}, {5, 10, 1}, {19, 10, 1}, {30, 10, 3}, {1000, 10, 16}, {1000000, 65536, 15}};
  for (const Case& c : cases) {
    ThreadOptions o;
    o.threads = 4;
    std::vector<std::atomic<int>> seen(c.n);
    std::atomic<size_t> pieces{0};
    parallel_ranges(c.n, c.min_piece, [&](size_t begin, size_t end) {
      ++pieces;
      for (size_t i = begin; i < end; ++i) ++seen[i];
    }, o);
    for (size_t i = 0; i < c.n; ++i) ASSERT_EQ(seen[i], 1) << c.n << " at " << i;
    EXPECT_LE(pieces, c.most_pieces) << c.n;
  }
}

// The threads follow the cores the process may use, not the machine's.
TEST(Threads, CountsTheCoresTheProcessMayUse) {
  cpu_set_t all;
  ASSERT_EQ(sched_getaffinity(0, sizeof all, &all), 0);
  EXPECT_EQ(usable_cores(), static_cast<unsigned>(CPU_COUNT(&all)));
  cpu_set_t one;
  CPU_ZERO(&one);
  CPU_SET(sched_getcpu(), &one);
  ASSERT_EQ(sched_setaffinity(0, sizeof one, &one), 0);
  EXPECT_EQ(usable_cores(), 1u);
  ASSERT_EQ(sched_setaffinity(0, sizeof all, &all), 0);
}

// A thread set apart leaves its creator's core and may then run anywhere
// it could before.
TEST(Threads, StartsAThreadOnAnotherCoreAndLeavesItFree) {
  cpu_set_t all;
  ASSERT_EQ(sched_getaffinity(0, sizeof all, &all), 0);
  if (CPU_COUNT(&all) < 2) GTEST_SKIP() << "one core";
  const int home = current_core();
  int ran_on = -1;
  cpu_set_t after;
  CPU_ZERO(&after);
  std::thread([&] {
    start_apart(1, home);
    ran_on = current_core();
    sched_getaffinity(0, sizeof after, &after);
  }).join();
  EXPECT_NE(ran_on, home);
  EXPECT_TRUE(CPU_EQUAL(&after, &all));
}

}  // namespace
}  // namespace kin::threads

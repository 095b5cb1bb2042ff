// Work shared out between threads, for the programs that read or write much
// at once (kinprint-report's reader, kinprint-preview's PNG bands): as many
// threads as the cores this process may use, each on a small stack, and
// fewer when the system makes no more.
#pragma once

#include <pthread.h>

#include <cstddef>
#include <exception>
#include <functional>
#include <mutex>
#include <vector>

namespace kin::threads {

// The cores this process may run on (a container or taskset may allow fewer
// than the machine has): more threads than these only take turns.
unsigned usable_cores();

// The core the calling thread runs on, for start_apart; -1 when unknown.
int current_core();

// Moves the calling thread, the `n`-th (from 1) that a thread on core
// `home` started, to the n-th allowed core other than `home` (round again
// past the last), then lets it run on any allowed core. A new thread starts
// on its creator's core, and the scheduler may leave both there for a whole
// run while another allowed core idles; once apart they stay apart unless
// the load calls for a move.
void start_apart(unsigned n, int home);

// How threads are made: pthread_create's contract (0 or an errno value).
// Tests put one in its place that fails.
using ThreadStarter = int (*)(pthread_t*, const pthread_attr_t*, void* (*)(void*), void*);

struct ThreadOptions {
  unsigned threads = 0;               // threads in all, the caller's among them; 0: usable_cores()
  size_t stack_bytes = size_t{1} << 20;  // the work here recurses little
  // Each thread moved off its creator's core as it starts (start_apart):
  // for threads that run long. Short ones are better placed by the system,
  // which knows which cores are idle; on a busy machine a thread sent to a
  // busy core waits for it.
  bool set_apart = false;
  ThreadStarter start = pthread_create;
};

// Up to `extra` threads, the w-th (from 1) running body(w). A thread the system will not make (no memory,
// no more threads) is left out: the bodies share their work so that any
// number of them finish it. Joined when the group goes. Nothing is thrown
// once a thread runs, so a group is never left half made.
class ThreadGroup {
 public:
  ThreadGroup(unsigned extra, std::function<void(unsigned)> body, const ThreadOptions& options = {});
  ~ThreadGroup();
  ThreadGroup(const ThreadGroup&) = delete;
  ThreadGroup& operator=(const ThreadGroup&) = delete;

  // The threads made.
  unsigned started() const { return static_cast<unsigned>(threads_.size()); }
  // Waits for every thread; then rethrows the first exception a body let
  // out (std::bad_alloc, most likely), so the program can say what failed.
  void join();

 private:
  struct Start;
  static void* run(void* start);
  void keep(std::exception_ptr e);

  std::function<void(unsigned)> body_;
  std::vector<pthread_t> threads_;
  std::vector<Start> starts_;  // room for all made before the first starts
  std::mutex m_;
  std::exception_ptr failure_;
  bool joined_ = false;
};

// Runs f(i) once for every i in [0, n) on up to options.threads threads,
// the caller's among them; each thread takes the next i in turn, so the
// work gets done on however many threads could be made. The first
// exception an f throws is rethrown here once every thread has stopped
// (the other pieces may not all have run then).
void parallel_for(size_t n, const std::function<void(size_t)>& f, const ThreadOptions& options = {});

// Runs f(begin, end) over [0, n) in pieces of at least `min_piece` items,
// up to four for each thread, so that a thread the system holds up leaves
// its share to the others; all on the caller's thread when n is smaller
// than two pieces.
void parallel_ranges(size_t n, size_t min_piece, const std::function<void(size_t, size_t)>& f,
                     const ThreadOptions& options = {});

}  // namespace kin::threads

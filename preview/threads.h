// The threads of kinprint-preview: how many cores it may use, and a new
// thread set going on a core of its own.
#pragma once

namespace kin::preview {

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

}  // namespace kin::preview

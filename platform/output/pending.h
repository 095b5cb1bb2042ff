// What a run has begun to write and not yet put in place, for the signal
// handler that removes it when a signal ends the process: temporary files
// and folders, a few at a time (a picture and a set being written). The
// handler can only read plain memory, so the paths are copied into a fixed
// table here.
#pragma once

#include <signal.h>

#include <string>

namespace kin::output {

// Registers PATH, a temporary file or folder; the slot to drop it by, or -1
// when the table is full (it is then not removed by a signal).
int add_pending(const std::string& path, bool folder);
void drop_pending(int slot);

// Makes a hidden file (FOLDER false: opened for writing, mode 0600) or
// folder (mode 0700) beside PATH, registered before it exists, so that a
// signal at any moment finds it in the table: "FOLDER/.BASE.RANDOM". The
// file's descriptor (0 for a folder), or -1 with errno; *NAME and *SLOT
// then tell it.
int make_pending(const std::string& path, bool folder, std::string* name, int* slot);

// While one lives, the signals that end the process wait (on this thread),
// so a step that cannot be undone half way (an old file overwritten in
// place, a folder moved aside) is finished before the signal ends the run.
class EndingSignalsHeld {
 public:
  EndingSignalsHeld();
  ~EndingSignalsHeld();
  EndingSignalsHeld(const EndingSignalsHeld&) = delete;
  EndingSignalsHeld& operator=(const EndingSignalsHeld&) = delete;

 private:
  sigset_t old_;
};

// Removes what is in the folder FD (files only, not folders), without heap
// or locks, so a signal handler may call it. False when an entry stays.
bool empty_folder(int fd);

}  // namespace kin::output

/*
 * Stands in for files, console, printer and process with strings in memory, and plays failures at
 * chosen byte offsets. Ending the program becomes a thrown ProgramExit, which exit_code_of turns
 * back into a number. A FakePlatform ties the fakes together and installs its console and process
 * as the way out while it lives.
 */
#include "testing/fake_platform.h"

#include <signal.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "platform/exit.h"


namespace kin::fakes {

long MemorySource::read(uint8_t* buf, size_t n) {
  if (fail_at_ >= 0 && pos_ >= static_cast<size_t>(fail_at_)) return -EIO;
  size_t left = bytes_.size() - pos_;
  // Bytes before the failure are still delivered: with fail_at_ 10, a longer report and reads of
  // 8, the results are 8, 2, then -EIO.
  if (fail_at_ >= 0) left = std::min(left, static_cast<size_t>(fail_at_) - pos_);
  size_t k = std::min(left, n);
  if (k == 0) return 0;
  std::memcpy(buf, bytes_.data() + pos_, k);
  pos_ += k;
  return static_cast<long>(k);
}

bool FakeConsole::read_line(char* buf, size_t cap, size_t* len, bool* complete) {
  *len = 0;
  *complete = false;
  if (pos >= input.size()) return false;
  while (pos < input.size()) {
    char c = input[pos];
    // Looked at before the full buffer, so a line of exactly cap characters is complete in one
    // call.
    if (c == '\n') {
      ++pos;
      if (*len > 0 && buf[*len - 1] == '\r') --*len;
      *complete = true;
      return true;
    }
    if (*len == cap) return true;  // more of this line follows
    buf[(*len)++] = c;
    ++pos;
  }
  *complete = true;  // the last line without a line end
  return true;
}

OpenResult FakeFiles::open_report(const char* name, ByteSource** out) {
  auto it = files.find(name);
  if (it == files.end()) return OpenResult::kNotFound;
  if (it->second.directory || it->second.unreadable) return OpenResult::kCannotOpen;
  opened.emplace_back(it->second.bytes, it->second.fail_at, it->second.rewindable);
  *out = &opened.back();
  return OpenResult::kOpened;
}

int FakePrinter::open(const char** out_name) {
  *out_name = name.c_str();
  if (open_error != 0) return open_error;
  opened = true;
  return 0;
}

int FakePrinter::write(const uint8_t* data, size_t n) {
  ++writes;
  // The write that would pass signal_at is cut there. With 90 bytes held, signal_at 100 and n 20,
  // the printer keeps 10 and taken() reports 10 to the signal path. Clearing signal_at makes this
  // happen once.
  if (signal_at >= 0 && bytes.size() + n > static_cast<size_t>(signal_at)) {
    taken_ = static_cast<size_t>(signal_at) - bytes.size();
    bytes.append(reinterpret_cast<const char*>(data), taken_);
    signal_at = -1;
    finish_on_signal();
    throw ProgramExit{128 + SIGTERM};
  }
  // A write ending exactly at fail_after succeeds; one going past it leaves its first part in
  // bytes and then fails.
  if (fail_after >= 0 && bytes.size() + n > static_cast<size_t>(fail_after)) {
    bytes.append(reinterpret_cast<const char*>(data), static_cast<size_t>(fail_after) - bytes.size());
    return ENOSPC;
  }
  bytes.append(reinterpret_cast<const char*>(data), n);
  return 0;
}

size_t FakePrinter::write_at_signal(const uint8_t* data, size_t n, int) {
  size_t k = n;
  // The allowance is shared by successive calls: with 5 left, writes of 3 and 4 bytes take 3 and
  // then 2.
  if (takes_at_signal >= 0) {
    k = std::min(n, static_cast<size_t>(takes_at_signal));
    takes_at_signal -= static_cast<long>(k);
  }
  at_signal.append(reinterpret_cast<const char*>(data), k);
  bytes.append(reinterpret_cast<const char*>(data), k);
  return k;
}

const char* FakeProcess::reason(int err) { return std::strerror(err); }

FakePlatform::FakePlatform()
    : platform_{&console, &files, &printer, &process}, saved_(set_way_out(WayOut{&console, &process})) {}

// Objects that overlap must go in reverse order of their making, since each puts back the way out
// it found.
FakePlatform::~FakePlatform() { set_way_out(saved_); }

}  // namespace kin::fakes

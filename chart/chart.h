// kinprint-chart: a report or GEDCOM file to the printer file or its picture
// in one run of the printing core, with no one at the console.
#pragma once

#include <cstddef>
#include <cstdint>

#include <string>

#include "gedcom/gedcom.h"
#include "platform/batch/batch.h"

namespace kin::chart {

// True when the bytes at the start of a file are those of a GEDCOM file:
// its header record ("0 HEAD") first, after a byte-order mark and blanks,
// in UTF-8, an 8-bit set or UTF-16 of either byte order.
bool looks_like_gedcom(const uint8_t* head, size_t n);

// What INPUT holds, told by its first line that is not blank.
enum class InputKind {
  kReport,   // a descendant report (or nothing but blank lines)
  kGedcom,   // a GEDCOM file
  kNotText,  // a NUL byte comes first: neither
};

// Reads the head of `in`, moved on past the blank lines at the start of
// the file however many, and tells what the file holds; for kNotText sets
// `nul_offset` to where the NUL byte stands. Returns 0 or the errno value
// of a failed read.
int read_input_kind(batch::InputFile& in, InputKind* kind, uint64_t* nul_offset);

// The GEDCOM file read from the descriptor `in` opened first (a pipe or a
// FIFO cannot be opened a second time, and what was read ahead comes
// first): at most 2 GiB, and up to a NUL, which makes it no text.
gedcom::Result read_gedcom_stream(batch::InputFile& in, const std::string& name, gedcom::File& file);

// The whole program; returns its exit code, or ends the process itself
// when the printing core ends the run.
int run_chart(int argc, char** argv);

}  // namespace kin::chart

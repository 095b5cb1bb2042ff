// The walk over a person's descendants and their spouses, the report
// written from it, the advice when it holds too many for one chart, and the
// split into several reports that each fit.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "gedcom/tree.h"

namespace kin::gedcom {

// One person of the walk, in the report's order.
struct Entry {
  uint32_t person;
  int8_t generation;
  bool spouse;
};

struct Walk {
  const File::Data& d;
  const Options& options;
  int this_year;
  size_t keep_limit;  // entries stored at most
  size_t budget;      // people counted at most, then the walk stops
  std::vector<std::string>* notes = nullptr;

  std::vector<Entry> entries;
  size_t total = 0;
  bool exhausted = false;
  uint32_t path[MAX_GENERATIONS] = {};
  std::vector<uint32_t> looped;

  // No death or burial, and born (or christened, or first dated) less than
  // 100 years before this_year.
  bool may_be_alive(uint32_t p) const;
  // Left out of the walk by --living exclude.
  bool left_out(uint32_t p) const;
  // Shown as "Living" by --living private, in the report and its index.
  bool hidden(uint32_t p) const;

  void add(uint32_t p, int generation, bool spouse);
  void descend(uint32_t p, int generation);
  void note_loop(uint32_t p);
};

// The walk from `root` over options.generations generations: the first
// `keep` people stored, at most `budget` counted. A person met again on
// their own line of descent is left out and, when `notes` is given, told.
Walk walk(const File::Data& d, const Options& options, uint32_t root, size_t keep, size_t budget,
          std::vector<std::string>* notes = nullptr);

// The report of the people a walk stored.
std::string write_report(const File::Data& d, const Walk& w);

// "1 person", "2 people".
std::string people_text(size_t n);

// The message when the chart of `root` would be too large (`all` is its
// walk): how many it would hold, and which --generations and which
// children's charts fit.
std::string too_large(const File::Data& d, const Options& options, uint32_t root, const Walk& all);

// The reports of File::split.
Result split_reports(const File::Data& d, uint32_t person, const Options& options,
                     std::vector<File::Part>& parts, std::string& index, std::string& notes);

// One line for each person of the walk with more spouses than a box shows
// (two): "XREF NAME has 6 spouses; a box shows the first two".
std::string spouse_notes(const File::Data& d, const Walk& w);

}  // namespace kin::gedcom

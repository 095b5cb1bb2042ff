// A folder of files written as one set: the reports of kinprint-report
// --split, the printer files of kinprint-chart --split, each with the
// index.txt that says what the set holds. The folder holds the whole set of
// this run, or what it held before, never a mixture and never half a set,
// whatever fails (a write, the disk, `ulimit -f`, a signal).
//
//   output::OutputFolder set;
//   if (!set.open(dir, input)) return fail(EXIT_FILE, set.error());
//   for (const Part& p : parts)
//     if (!set.add(p.name, p.bytes)) return fail(EXIT_FILE, set.error());
//   // or a file written piece by piece through a stream:
//   //   std::FILE* f = set.begin("02-I7.prn"); ... write to f ...;
//   //   if (!set.end()) return fail(EXIT_FILE, set.error());
//   if (!set.add("index.txt", index) || !set.commit()) return fail(EXIT_FILE, set.error());
//
// - open() takes DIR when it is missing (it is made), an empty folder, or
//   the set of an earlier run: index.txt and the files it names. Anything
//   else in it (a file the index does not name, a folder, a link), or the
//   file being read (KEEP) among its files, is refused before anything is
//   written, "cannot write DIR: it holds NAME, ...". A link to a folder is
//   followed. The files are written into a hidden temporary folder beside
//   DIR (".DIR.XXXXXX").
// - index.txt must name each other file of the set as a word of its own
//   (bounded by the start or end of a line, a blank or one of ":,;()[]"), so
//   that the next run knows them as this set's; commit() refuses a set whose
//   index leaves one out (a fault of the program, not of the user).
// - commit() puts the set in place of DIR in one step (the folders swapped,
//   then the earlier set removed), keeping the mode of the folder replaced.
// - discard(), the destructor and a signal (with guard_output_signals())
//   remove the temporary folder and leave DIR as it was.
// Messages name the files as they will stand: "cannot write DIR/NAME: REASON".
#pragma once

#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "platform/output/output_file.h"

namespace kin::output {

class OutputFolder {
 public:
  OutputFolder() = default;
  ~OutputFolder();  // discards the set unless committed
  OutputFolder(const OutputFolder&) = delete;
  OutputFolder& operator=(const OutputFolder&) = delete;

  // Checks DIR and makes the temporary folder. False with error() when DIR
  // cannot take the set. KEEP: a file being read, which the set must never
  // replace ("-" for standard input, "" for none).
  bool open(const std::string& dir, const std::string& keep = "");
  // Adds the file NAME (no slash) holding BYTES. False with error().
  bool add(const std::string& name, std::string_view bytes);
  // Starts the file NAME: the stream to write it to, until end(); nullptr
  // with error() when it cannot be made.
  std::FILE* begin(const std::string& name);
  // Completes the file begun. False with error() when a write failed.
  bool end();
  // Puts the whole set in place of DIR. False with error(); DIR is then as
  // it was before.
  bool commit();
  // Removes the temporary folder and everything in it.
  void discard();

  // "cannot write DIR/NAME: REASON" (or "cannot write DIR: ...") for the
  // failure seen, "" when there was none.
  const std::string& error() const { return error_; }

 private:
  bool check_earlier_set(const std::string& keep);
  bool refuse(const std::string& what, int e);
  bool put_in_place();
  void remove_earlier_set(const std::string& folder);

  std::string dir_;         // as given, for messages
  std::string target_;      // the folder replaced: DIR, or where its links lead
  std::string temporary_;   // the hidden folder beside it
  int pending_ = -1;        // its slot in the signal handler's table
  bool replacing_ = false;  // DIR stands and holds an earlier set (or nothing)
  unsigned mode_ = 0;       // the mode and owner of the folder replaced
  unsigned uid_ = 0;
  unsigned gid_ = 0;
  std::vector<std::string> earlier_;  // the files of the earlier set
  std::vector<std::string> names_;    // the files of this set
  OutputFile file_;         // the file begun
  std::string file_name_;
  std::string error_;
};

}  // namespace kin::output

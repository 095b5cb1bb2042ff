// GEDCOM files the kingedcom tests build, and their reports read back with
// the printing programs' report reader.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

#include "gedcom/gedcom.h"
#include "platform/memory_source.h"
#include "report/read_report.h"
#include "testing/child_process.h"

namespace kin::fakes {

// One record as read back: who, of which generation, whose child.
struct Back {
  int generation;
  int parent;
  bool spouse;
  std::string surname;
  std::string given;
  std::string events;
  bool operator==(const Back&) const = default;
};

inline std::ostream& operator<<(std::ostream& os, const Back& b) {
  return os << "{" << b.generation << ", " << b.parent << ", " << (b.spouse ? "sp" : "desc") << ", \""
            << b.surname << "\", \"" << b.given << "\", \"" << b.events << "\"}";
}

inline std::vector<Back> read_back(const std::string& report) {
  static PersonTable table;
  SpanSource in(reinterpret_cast<const uint8_t*>(report.data()), report.size());
  EXPECT_EQ(read_report(in, table), 0);
  std::vector<Back> out;
  for (int i = 0; i <= table.last_person; ++i) {
    const Person& p = table.person[i];
    out.push_back({p.generation, p.parent, is_spouse_record(p), p.surname, p.given_names, p.events});
  }
  return out;
}

inline std::string report_of(const std::string& gedcom, const std::string& person,
                             gedcom::Options options = {}) {
  gedcom::File file;
  gedcom::Result r = file.parse(gedcom);
  EXPECT_TRUE(r.ok()) << r.message;
  int p = -1;
  r = file.resolve(person, &p);
  EXPECT_TRUE(r.ok()) << r.message;
  std::string out, notes;
  r = file.report(p, options, out, notes);
  EXPECT_TRUE(r.ok()) << r.message;
  return out;
}

// Anna married twice; her first son Peter married twice too, with a child
// of each marriage; Rosa was born of Anna's second marriage.
inline const char* const FAMILY =
    "0 HEAD\n1 CHAR UTF-8\n"
    "0 @I1@ INDI\n1 NAME Anna /Miller/\n1 BIRT\n2 DATE 1801\n1 DEAT\n2 DATE 1870\n1 FAMS @F1@\n1 FAMS @F2@\n"
    "0 @I2@ INDI\n1 NAME Jacob /Holt/\n1 BIRT\n2 DATE 1798\n1 FAMS @F1@\n"
    "0 @I3@ INDI\n1 NAME Peter /Holt/\n1 BIRT\n2 DATE 1825\n1 FAMC @F1@\n1 FAMS @F3@\n1 FAMS @F4@\n"
    "0 @I4@ INDI\n1 NAME Clara /Webb/\n1 FAMS @F3@\n"
    "0 @I5@ INDI\n1 NAME Ida /Holt/\n1 BIRT\n2 DATE 1850\n1 FAMC @F3@\n"
    "0 @I6@ INDI\n1 NAME Maud /Dyer/\n1 BIRT\n2 DATE 1830\n1 FAMS @F4@\n"
    "0 @I7@ INDI\n1 NAME Carl /Holt/\n1 FAMC @F4@\n"
    "0 @I8@ INDI\n1 NAME Otto /Lind/\n1 FAMS @F2@\n"
    "0 @I9@ INDI\n1 NAME Rosa /Lind/\n1 BIRT\n2 DATE 1841\n1 FAMC @F2@\n"
    "0 @F1@ FAM\n1 HUSB @I2@\n1 WIFE @I1@\n1 CHIL @I3@\n"
    "0 @F2@ FAM\n1 HUSB @I8@\n1 WIFE @I1@\n1 CHIL @I9@\n"
    "0 @F3@ FAM\n1 HUSB @I3@\n1 WIFE @I4@\n1 CHIL @I5@\n"
    "0 @F4@ FAM\n1 HUSB @I3@\n1 WIFE @I6@\n1 CHIL @I7@\n"
    "0 TRLR\n";

// A small file around one root: "people" are INDI records given as
// "XREF^NAME^BIRTH^DEATH" and families as "XREF^HUSB^WIFE^CHIL CHIL ...";
// FAMS and FAMC links are written on both sides.
inline std::string gedcom_of(const std::vector<std::string>& people, const std::vector<std::string>& families) {
  auto fields = [](const std::string& s) {
    std::vector<std::string> out;
    std::stringstream in(s);
    std::string f;
    while (std::getline(in, f, '^')) out.push_back(f);
    while (out.size() < 4) out.push_back("");
    return out;
  };
  std::string g = "0 HEAD\n1 CHAR UTF-8\n";
  for (const std::string& p : people) {
    auto f = fields(p);
    g += "0 @" + f[0] + "@ INDI\n1 NAME " + f[1] + "\n";
    if (!f[2].empty()) g += "1 BIRT\n2 DATE " + f[2] + "\n";
    if (!f[3].empty()) g += "1 DEAT\n2 DATE " + f[3] + "\n";
    for (const std::string& fam : families) {
      auto ff = fields(fam);
      if (ff[1] == f[0] || ff[2] == f[0]) g += "1 FAMS @" + ff[0] + "@\n";
      if ((" " + ff[3] + " ").find(" " + f[0] + " ") != std::string::npos) g += "1 FAMC @" + ff[0] + "@\n";
    }
  }
  for (const std::string& fam : families) {
    auto f = fields(fam);
    g += "0 @" + f[0] + "@ FAM\n";
    if (!f[1].empty()) g += "1 HUSB @" + f[1] + "@\n";
    if (!f[2].empty()) g += "1 WIFE @" + f[2] + "@\n";
    std::stringstream kids(f[3]);
    for (std::string k; kids >> k;) g += "1 CHIL @" + k + "@\n";
  }
  return g + "0 TRLR\n";
}

// Names and dates holding the characters at which the reader cuts a line:

// The bytes of a file of the GEDCOM test data (GEDCOM_TESTDATA: its folder).
inline std::string testdata_file(const std::string& name) {
  return read_file(std::string(GEDCOM_TESTDATA) + "/" + name);
}

}  // namespace kin::fakes

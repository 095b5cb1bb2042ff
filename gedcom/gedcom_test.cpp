#include "gedcom/gedcom.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "report/read_report.h"

namespace kin::gedcom {
namespace {

// The report handed to the project's reader from memory.
class StringSource : public ByteSource {
 public:
  explicit StringSource(std::string s) : s_(std::move(s)) {}
  long read(uint8_t* buf, size_t n) override {
    size_t k = std::min(n, s_.size() - pos_);
    std::memcpy(buf, s_.data() + pos_, k);
    pos_ += k;
    return static_cast<long>(k);
  }

 private:
  std::string s_;
  size_t pos_ = 0;
};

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

std::ostream& operator<<(std::ostream& os, const Back& b) {
  return os << "{" << b.generation << ", " << b.parent << ", " << (b.spouse ? "sp" : "desc") << ", \""
            << b.surname << "\", \"" << b.given << "\", \"" << b.events << "\"}";
}

std::vector<Back> read_back(const std::string& report) {
  static PersonTable table;
  StringSource in(report);
  EXPECT_EQ(read_report(in, table), 0);
  std::vector<Back> out;
  for (int i = 0; i <= table.last_person; ++i) {
    const Person& p = table.person[i];
    out.push_back({p.generation, p.parent, is_spouse_record(p), p.surname, p.given_names, p.events});
  }
  return out;
}

std::string report_of(const std::string& gedcom, const std::string& person, Options options = {}) {
  File file;
  Result r = file.parse(gedcom);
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
const char* const FAMILY =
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

TEST(Report, ReadsBackAsEveryPersonParentAndSpouse) {
  const std::vector<Back> want = {
      {0, -9, false, "MILLER", "Anna ", "b. 1801; d. 1870."},
      {0, 0, true, "HOLT", "Jacob ", "b. 1798."},
      {1, 0, false, "HOLT", "Peter ", "b. 1825."},
      {1, 0, true, "WEBB", "Clara ", ""},
      {2, 2, false, "HOLT", "Ida ", "b. 1850."},
      {1, 0, true, "DYER", "Maud ", "b. 1830."},
      {2, 2, false, "HOLT", "Carl ", ""},  // Peter's son, of his second marriage
      {0, 0, true, "LIND", "Otto ", ""},
      {1, 0, false, "LIND", "Rosa ", "b. 1841."},
  };
  EXPECT_EQ(read_back(report_of(FAMILY, "I1")), want);
}

}  // namespace
}  // namespace kin::gedcom

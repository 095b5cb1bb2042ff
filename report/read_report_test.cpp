#include "report/read_report.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "testing/fake_platform.h"

namespace kin {
namespace {

using namespace std::string_literals;
using fakes::MemorySource;

// One record as the tests compare it: every field of a Person.
struct Rec {
  int generation;
  int parent;
  char is_spouse;
  std::string surname;
  std::string given_names;
  std::string events;

  bool operator==(const Rec&) const = default;
};

std::ostream& operator<<(std::ostream& os, const Rec& r) {
  return os << "{gen " << r.generation << ", parent " << r.parent << ", spouse "
            << (r.is_spouse == 0 ? std::string("0") : std::string(1, r.is_spouse)) << ", \""
            << r.surname << "\", \"" << r.given_names << "\", \"" << r.events << "\"}";
}

// Hands the report over at most `chunk` bytes per read, so that every byte
// pair can straddle two buffer fills of the reader.
class TrickleSource : public ByteSource {
 public:
  TrickleSource(std::string bytes, long fail_at, size_t chunk)
      : inner_(std::move(bytes), fail_at), chunk_(chunk) {}
  long read(uint8_t* buf, size_t n) override { return inner_.read(buf, std::min(n, chunk_)); }

 private:
  MemorySource inner_;
  size_t chunk_;
};

std::vector<Rec> records_of(const PersonTable& t) {
  std::vector<Rec> out;
  for (int i = 0; i <= t.last_person; ++i) {
    const Person& p = t.person[i];
    out.push_back({p.generation, p.parent, p.is_spouse, p.surname, p.given_names, p.events});
  }
  return out;
}

// Reads `text` into a table that held an earlier report, so that a record
// left over from it would show.
std::vector<Rec> read(const std::string& text, long fail_at = -1, size_t chunk = 1 << 20) {
  auto table = std::make_unique<PersonTable>();
  for (Person& p : table->person) {
    p.generation = 5;
    p.parent = 7;
    p.is_spouse = SPOUSE_FLAG;
    std::strcpy(p.surname, "OLD");
    std::strcpy(p.given_names, "Old");
    std::strcpy(p.events, "b. 1700.");
  }
  table->last_person = MAX_PEOPLE - 1;
  TrickleSource in(text, fail_at, chunk);
  read_report(in, *table);
  return records_of(*table);
}

constexpr char Y = SPOUSE_FLAG;

const std::string WORKED_EXAMPLE =
    "        HEARTH LINE  Descendants of Anna MILLER\n"
    "        ==========================================\n"
    "\n"
    " MILLER, Anna (#1) b. 1801; d. 1870.\n"
    " sp-HOLT, Jacob (#2) b. 1798.\n"
    " |  1-HOLT, Peter (#3) b. 1825.\n"
    " |  sp-WEBB, Clara (#4)\n"
    " |  |  2-HOLT, Ida (#5) b. 1850.\n"
    " |  sp-DYER, Maud (#7) b. 1830.\n"
    " |  1-HOLT, Rosa (#6) b. 1828; d. 1829.\n";

const std::vector<Rec> WORKED_EXAMPLE_RECORDS = {
    {0, EMPTY, 0, "MILLER", "Anna ", "b. 1801; d. 1870."},
    {0, 0, Y, "HOLT", "Jacob ", "b. 1798."},
    {1, 0, 0, "HOLT", "Peter ", "b. 1825."},
    {1, 0, Y, "WEBB", "Clara ", ""},
    {2, 2, 0, "HOLT", "Ida ", "b. 1850."},
    {1, 0, Y, "DYER", "Maud ", "b. 1830."},
    {1, 0, 0, "HOLT", "Rosa ", "b. 1828; d. 1829."},
};

std::string with_crlf(const std::string& text) {
  std::string out;
  for (char c : text) {
    if (c == '\n') out += '\r';
    out += c;
  }
  return out;
}

TEST(ReadReport, WorkedExampleGivesEveryField) {
  EXPECT_EQ(read(WORKED_EXAMPLE), WORKED_EXAMPLE_RECORDS);
}

TEST(ReadReport, WorkedExampleReadsTheSameWithCrLfAndInAnyFillSize) {
  for (size_t chunk : {size_t{1}, size_t{2}, size_t{7}, size_t{1} << 20}) {
    SCOPED_TRACE("chunk " + std::to_string(chunk));
    EXPECT_EQ(read(WORKED_EXAMPLE, -1, chunk), WORKED_EXAMPLE_RECORDS);
    EXPECT_EQ(read(with_crlf(WORKED_EXAMPLE), -1, chunk), WORKED_EXAMPLE_RECORDS);
  }
}

TEST(ReadReport, NoPersonLineLeavesTheTableEmpty) {
  EXPECT_EQ(read(""), std::vector<Rec>{});
  EXPECT_EQ(read("        HEARTH LINE\n\n =====\n"), std::vector<Rec>{});
}

struct Case {
  const char* name;
  std::string text;
  std::vector<Rec> want;
  long fail_at = -1;
};

// A root line padded with leading spaces to `width` characters before its
// line end.
std::string padded_root(size_t width) {
  const std::string body = "MILLER, Anna (#1) b. 1801.";
  return std::string(width - body.size(), ' ') + body;
}

const Rec MILLER = {0, EMPTY, 0, "MILLER", "Anna ", ""};

const std::vector<Case> EDGE_CASES = {
    // Which lines are skipped.
    {"marker line skipped even in person shape",
     " MILLER, Anna (#1)\n |  1-HOLT, HEARTH LINE (#3)\n", {MILLER}},
    {"underline anywhere skipped", " MILLER, Anna (#1)\n |  1-HO====LT, Peter (#3)\n", {MILLER}},
    {"tab, letter or other first character skipped",
     "\tMILLER, Anna (#1)\nMILLER, Anna (#1)\n*  1-HOLT, Peter (#3)\n", {}},
    {"seven characters and LF skipped, eight read", " MILLER\n MILLERS\n",
     {{0, EMPTY, 0, "MILLERS", "", ""}}},
    {"CR before LF does not count in the length", " MILLER\r\n MILLERS\r\n",
     {{0, EMPTY, 0, "MILLERS", "", ""}}},
    {"last line of eight characters without LF skipped", " MILLERS\n MILLERX", {{0, EMPTY, 0, "MILLERS", "", ""}}},
    {"lone CR is an ordinary character", " MILLER, Anna\r (#1) b. 1801.\r\r\n",
     {{0, EMPTY, 0, "MILLER", "Anna\r ", "b. 1801.\r"}}},

    // Cutting lines into pieces of 131 characters.
    {"rest of a long line read as a line of its own",
     " " + std::string(130, 'X') + " |  1-HOLT, Ida\n",
     {{0, EMPTY, 0, "XXXXXXXXXXXXXX", "", ""}, {1, 0, 0, "HOLT", "Ida", ""}}},
    {"rest of a long line not starting with a space skipped",
     " " + std::string(130, 'X') + "HOLT, Ida\n", {{0, EMPTY, 0, "XXXXXXXXXXXXXX", "", ""}}},
    {"CR LF after 130 characters: one piece of 131",
     padded_root(130) + "\r\n", {{0, EMPTY, 0, "MILLER", "Anna ", "b. 1801."}}},
    {"CR LF after 131 characters: the line feed alone is the next piece",
     padded_root(131) + "\r\n |  1-HOLT, Ida\n",
     {{0, EMPTY, 0, "MILLER", "Anna ", "b. 1801."}, {1, 0, 0, "HOLT", "Ida", ""}}},

    // End of file and odd bytes.
    {"byte 26 ends the report", " MILLER, Anna (#1)\n\x1a |  1-HOLT, Peter (#3)\n", {MILLER}},
    {"byte 26 inside a line ends it there", " MILLER, Anna\x1a (#1) b. 1801.\n",
     {{0, EMPTY, 0, "MILLER", "Anna", ""}}},
    {"NUL ends a stored text but not the line or its tokens",
     " MIL\0LER, An\0na (#1) b. 1801.\n"s, {{0, EMPTY, 0, "MIL", "An", "b. 1801."}}},
    {"NUL counts in the line length", " MILLE\0\n"s, {}},

    // Spouse placement.
    {"rule 2: marker column new and last record of generation 0",
     " MILLER, Anna (#1)\n |  sp-HOLT, Jacob (#2)\n", {MILLER, {0, 0, Y, "HOLT", "Jacob ", ""}}},
    {"rule 1 uses the generation of the last record, also a spouse's",
     " MILLER, Anna (#1)\n |  1-A, B\n |  sp-C, D\n |  sp-E, F\n",
     {MILLER, {1, 0, 0, "A", "B", ""}, {1, 0, Y, "C", "D", ""},
      {1, 0, Y, "E", "F", ""}}},
    {"rule 3: no generation in the column gives generation 1",
     " MILLER, Anna (#1)\n |  1-A, B\n |  |  2-C, D\n |  |  |  sp-E, F\n",
     {MILLER, {1, 0, 0, "A", "B", ""}, {2, 1, 0, "C", "D", ""},
      {1, 0, Y, "E", "F", ""}}},
    {"rule 3 after a dropped line tries the last record's generation first",
     " MILLER, Anna (#1)\n |  1-A, B\n |  |  7-X, Y\n |  sp-E, F\n",
     {MILLER, {1, 0, 0, "A", "B", ""}, {1, 0, Y, "E", "F", ""}}},
    {"a dropped line's column still counts for rule 1",
     " MILLER, Anna (#1)\n |  1-A, B\n |  |  2-C, D\n |  |  |  7-X, Y\n |  |  |  sp-E, F\n",
     {MILLER, {1, 0, 0, "A", "B", ""}, {2, 1, 0, "C", "D", ""},
      {2, 0, Y, "E", "F", ""}}},
    {"marker must be exactly two spaces and sp",
     " MILLER, Anna (#1)\n | sp-A, B\n |  sp -C, D\n",
     {MILLER, {0, EMPTY, 0, "A", "B", ""}, {0, EMPTY, 0, "C", "D", ""}}},
    {"root spouse marker must end at a delimiter", " sp JONES, Mary\n",
     {{0, EMPTY, 0, "sp JONES", "Mary", ""}}},
    {"root spouse marker takes the next token as surname, two spaces too",
     " sp-  -HOLT, Jacob (#2)\n", {{0, 0, Y, "  ", "OLT", ""}}},

    // Generation numbers.
    {"generation 7 and huge numbers drop the line without using an index",
     " MILLER, Anna (#1)\n |  1-A, B\n |  |  7-X, Y\n |  |  4294967299-X, Y\n"
     " |  |  18446744073709551617-X, Y\n |  1-C, D\n",
     {MILLER, {1, 0, 0, "A", "B", ""}, {1, 0, 0, "C", "D", ""}}},
    {"only spaces lead a number; a sign or tab is no digit",
     " MILLER, Anna (#1)\n |  +2-A, B\n |\t2-C, D\n |  1-E, F\n",
     {MILLER, {0, EMPTY, 0, "A", "B", ""}, {0, EMPTY, 0, "C", "D", ""},
      {1, 2, 0, "E", "F", ""}}},
    {"empty lines of spaces and bars become the latest generation 0",
     " MILLER, Anna (#1)\n   \n |  |  |\n |  1-HOLT, Peter\n",
     {MILLER, {0, EMPTY, 0, "", "", ""}, {0, EMPTY, 0, "", "", ""}, {1, 2, 0, "HOLT", "Peter", ""}}},
    {"a line starting with a hyphen is a generation line", "- MILLER, Anna\n",
     {{0, EMPTY, 0, "", "", ""}}},
    {"first person line of a deeper generation takes parent 0",
     " |  |  2-HOLT, Ida (#5)\n |  1-HOLT, Peter (#3)\n",
     {{2, 0, 0, "HOLT", "Ida ", ""}, {1, 0, 0, "HOLT", "Peter ", ""}}},

    // Field counting and field contents.
    {"two-space token passed over, one and three spaces counted",
     " A,  ,X, ,   ,Q\n A,X,1,  ,QRS\n",
     {{0, EMPTY, 0, "A", "", "  "}, {0, EMPTY, 0, "A", "", "RS"}}},
    {"given names and events by token length",
     " A,X,1,Q\n A,XY,1,QR\n A,XYZ,1,QRS\n",
     {{0, EMPTY, 0, "A", "", ""}, {0, EMPTY, 0, "A", "Y", ""}, {0, EMPTY, 0, "A", "YZ", "RS"}}},
    {"events end at a comma, hyphen or parenthesis",
     " A, B (#1) b. 3 May 1850, London\n A, B (#1) b. 1801-1870\n A, B (#1) b. 1801 (abt)\n",
     {{0, EMPTY, 0, "A", "B ", "b. 3 May 1850"}, {0, EMPTY, 0, "A", "B ", "b. 1801"},
      {0, EMPTY, 0, "A", "B ", "b. 1801 "}}},
    {"over-long texts cut to the field",
     " ABCDEFGHIJKLMNOPQRST, " + std::string(45, 'g') + " (#1) " + std::string(50, 'e') + "\n",
     {{0, EMPTY, 0, "ABCDEFGHIJKLMN", std::string(39, 'g'), std::string(40, 'e')}}},

    // A failed read ends the report; a line it cut short is not taken.
    {"read error mid-line", " MILLER, Anna (#1)\n |  1-HOLT, Peter (#3)\n", {MILLER}, 30},
    {"read error at a line end", " MILLER, Anna (#1)\n |  1-HOLT, Peter (#3)\n", {MILLER}, 19},
};

TEST(ReadReport, EdgeCases) {
  for (const Case& c : EDGE_CASES) {
    for (size_t chunk : {size_t{1}, size_t{1} << 20}) {
      SCOPED_TRACE(std::string(c.name) + ", chunk " + std::to_string(chunk));
      EXPECT_EQ(read(c.text, c.fail_at, chunk), c.want);
    }
  }
}

std::string person_lines(int n) {
  std::string text = "        HEARTH LINE\n";
  for (int i = 0; i < n; ++i) text += " P" + std::to_string(i) + ", Given (#" + std::to_string(i) + ")\n";
  return text;
}

TEST(ReadReportCapacity, ThreeHundredPeopleFillTheTable) {
  fakes::FakePlatform fake;
  // Lines that are skipped or dropped never count, also once the table is full.
  MemorySource in(person_lines(MAX_PEOPLE) + "        ====\n |  7-DEEP, One (#9)\n");
  auto table = std::make_unique<PersonTable>();
  EXPECT_EQ(fakes::exit_code_of([&] { read_report(in, *table); }), -1);
  EXPECT_EQ(table->last_person, 299);
  EXPECT_STREQ(table->person[299].surname, "P299");
  EXPECT_EQ(fake.console.output, "");
}

TEST(ReadReportCapacity, TheThreeHundredFirstPersonEndsTheProgram) {
  fakes::FakePlatform fake;
  MemorySource in(person_lines(MAX_PEOPLE + 1));
  auto table = std::make_unique<PersonTable>();
  EXPECT_EQ(fakes::exit_code_of([&] { read_report(in, *table); }), 101);
  EXPECT_EQ(fake.console.output,
            "Sorry, I can't handle more than 300 people\n"
            "Sorry, I can't continue. Internal error 1\n");
  EXPECT_STREQ(table->person[299].surname, "P299");
}

}  // namespace
}  // namespace kin

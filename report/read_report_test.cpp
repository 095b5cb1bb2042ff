#include "report/read_report.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "testing/fake_platform.h"
#include "testing/reports.h"
#include "testing/tables.h"

namespace kin {
namespace {

using namespace std::string_literals;
using fakes::MemorySource;

using Rec = fakes::Record;
using fakes::records_of;

// Hands the report over at most `chunk` bytes per read, so that every byte
// pair can straddle two buffer fills of the reader; as a file, or as a pipe
// that cannot be read twice.
class TrickleSource : public ByteSource {
 public:
  TrickleSource(std::string bytes, long fail_at, size_t chunk, bool rewindable = true)
      : inner_(std::move(bytes), fail_at, rewindable), chunk_(chunk) {}
  long read(uint8_t* buf, size_t n) override { return inner_.read(buf, std::min(n, chunk_)); }
  bool rewind() override { return inner_.rewind(); }

 private:
  MemorySource inner_;
  size_t chunk_;
};

// Reads `text` into a table that held an earlier report, so that a record
// left over from it would show.
std::vector<Rec> read(const std::string& text, long fail_at = -1, size_t chunk = 1 << 20,
                      bool rewindable = true, int* error = nullptr) {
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
  TrickleSource in(text, fail_at, chunk, rewindable);
  int err = read_report(in, *table);
  if (error != nullptr) *error = err;
  else EXPECT_EQ(err, 0);
  return records_of(*table);
}

constexpr char Y = SPOUSE_FLAG;

const std::string& WORKED_EXAMPLE = fakes::kWorkedExample;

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
    {"a spouse marker in a new column after a record of generation 0 is of generation 0",
     " MILLER, Anna (#1)\n |  sp-HOLT, Jacob (#2)\n", {MILLER, {0, 0, Y, "HOLT", "Jacob ", ""}}},
    {"a spouse marker in the last marker's column takes the last record's generation, also a spouse's",
     " MILLER, Anna (#1)\n |  1-A, B\n |  sp-C, D\n |  sp-E, F\n",
     {MILLER, {1, 0, 0, "A", "B", ""}, {1, 0, Y, "C", "D", ""},
      {1, 0, Y, "E", "F", ""}}},
    {"a spouse marker in a column no generation number stood in is of generation 1",
     " MILLER, Anna (#1)\n |  1-A, B\n |  |  2-C, D\n |  |  |  sp-E, F\n",
     {MILLER, {1, 0, 0, "A", "B", ""}, {2, 1, 0, "C", "D", ""},
      {1, 0, Y, "E", "F", ""}}},
    {"after a dropped line a spouse marker finds its generation by its column",
     " MILLER, Anna (#1)\n |  1-A, B\n |  |  7-X, Y\n |  sp-E, F\n",
     {MILLER, {1, 0, 0, "A", "B", ""}, {1, 0, Y, "E", "F", ""}}},
    {"a spouse marker in a dropped line's column takes the last record's generation",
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
};

TEST(ReadReport, EdgeCases) {
  for (const Case& c : EDGE_CASES) {
    for (size_t chunk : {size_t{1}, size_t{1} << 20}) {
      SCOPED_TRACE(std::string(c.name) + ", chunk " + std::to_string(chunk));
      EXPECT_EQ(read(c.text, c.fail_at, chunk), c.want);
    }
  }
}

// A report that fails to be read anywhere before its end, also just where
// the end would be, is a read error (the caller prints nothing), never a
// shorter report; as a file and as a pipe.
TEST(ReadReport, ReadErrorMidReportIsAnErrorNotAShortReport) {
  const std::string text = WORKED_EXAMPLE + "  sp-\xc3\xa9\n";  // UTF-8 as well
  for (long fail_at : {0L, 19L, 30L, 100L, static_cast<long>(text.size())}) {
    for (bool rewindable : {true, false}) {
      for (size_t chunk : {size_t{1}, size_t{1} << 20}) {
        SCOPED_TRACE("fail at " + std::to_string(fail_at) + (rewindable ? " file" : " pipe") +
                     ", chunk " + std::to_string(chunk));
        int err = 0;
        read(text, fail_at, chunk, rewindable, &err);
        EXPECT_EQ(err, EIO);
      }
    }
  }
  int err = -1;
  EXPECT_EQ(read(WORKED_EXAMPLE, -1, 7, false, &err), WORKED_EXAMPLE_RECORDS);
  EXPECT_EQ(err, 0);
}

// A report saved as UTF-8: composed first (NFC), then each character one
// byte, where code page 437 has it its byte there, else its base letter,
// else "?"; the same report in code page 437 reads as before.
struct EncodingCase {
  const char* name;
  std::string surname;  // as it stands in the report (a root's starts with a letter)
  std::string want;     // as the table holds it
};

TEST(ReadReport, Utf8ReportIsFoldedIntoCodePage437) {
  const EncodingCase cases[] = {
      {"e acute and u diaeresis", "CAF\xc3\xa9 M\xc3\xbcller", "CAF\x82 M\x81ller"},
      {"upper case of code page 437", "O\xc3\x84\xc3\x96\xc3\x9c\xc3\x87\xc3\x89", "O\x8e\x99\x9a\x80\x90"},
      {"sharp s and n tilde", "Stra\xc3\x9f" "e Pe\xc3\xb1" "a", "Stra\xe1" "e Pe\xa4" "a"},
      {"o double acute and s caron", "Erd\xc5\x91s \xc5\xa0imek", "Erdos Simek"},
      {"letters without decomposition", "\xc5\x81\xc3\xb8" "d\xc5\x93", "Lodo"},
      {"Vietnamese marks", "Nguy\xe1\xbb\x85n", "Nguyen"},
      {"decomposed e acute composes", "Jose\xcc\x81", "Jos\x82"},
      {"decomposed A ring, o diaeresis, n tilde, c cedilla", "XA\xcc\x8a" "o\xcc\x88" "n\xcc\x83" "c\xcc\xa7",
       "X\x8f\x94\xa4\x87"},
      {"two marks compose in turn", "e\xcc\xa3\xcc\x82x", "ex"},
      {"a mark that composes with nothing is dropped", "x\xcc\x81y\xcc\x88\xcc\x88", "x\x98"},
      {"a mark after a delimiter or at the start is dropped", "\xcc\x81" "A B\xcc\x81", "A B"},
      {"hyphen, non-breaking hyphen and en dash are the hyphen byte",
       "A\xe2\x80\x90" "B\xe2\x80\x91" "C\xe2\x80\x93" "D", "A\xc4" "B\xc4" "C\xc4" "D"},
      {"a decomposed letter at the end of the field", std::string(13, 'A') + "e\xcc\x81X", std::string(13, 'A') + "\x82"},
      {"no letter to fold to", "Li \xe6\x9d\x8e \xf0\x9f\x98\x80 \xd0\x96", "Li ? ? ?"},
      {"two-byte letter counts once in the field", std::string(13, 'A') + "\xc3\xa9X", std::string(13, 'A') + "\x82"},
  };
  for (const EncodingCase& c : cases) {
    for (bool rewindable : {true, false}) {
      for (size_t chunk : {size_t{1}, size_t{1} << 20}) {
        SCOPED_TRACE(std::string(c.name) + (rewindable ? " file" : " pipe") + ", chunk " +
                     std::to_string(chunk));
        std::vector<Rec> got = read(" " + c.surname + ", Anna (#1)\n", -1, chunk, rewindable);
        ASSERT_EQ(got.size(), 1u);
        EXPECT_EQ(got[0].surname, c.want);
      }
    }
  }
}

TEST(ReadReport, ByteOrderMarkIsDroppedAndOnlyUtf8IsDecoded) {
  // The mark at the start makes the report UTF-8 even without another
  // multi-byte character; the root line right after it is still the root.
  EXPECT_EQ(read("\xef\xbb\xbf MILLER, Anna (#1)\n"), (std::vector<Rec>{{0, EMPTY, 0, "MILLER", "Anna ", ""}}));
  // One byte that cannot be UTF-8 anywhere makes the whole report code page
  // 437, also when it comes long after the first UTF-8-like pair; a
  // sequence cut by the end of the report too.
  const std::string far = std::string(70000, '\n');
  for (const std::string& tail : {std::string("\xe9\n"), std::string("\xc3")}) {
    std::vector<Rec> got = read(" CAF\xc3\xa9, Anna (#1)\n" + far + tail);
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].surname, "CAF\xc3\xa9");
  }
  // Plain ASCII and a code page 437 report read byte for byte.
  EXPECT_EQ(read(" CAF\x82 M\x81, A (#1)\n")[0].surname, "CAF\x82 M\x81");
  // A DOS end-of-file mark ends the scan too: what follows it is not read.
  EXPECT_EQ(read(" CAF\xc3\xa9, A (#1)\n\x1a\xff")[0].surname, "CAF\x82");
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
  EXPECT_EQ(fakes::exit_code_of([&] { EXPECT_EQ(read_report(in, *table), 0); }), -1);
  EXPECT_EQ(table->last_person, 299);
  EXPECT_STREQ(table->person[299].surname, "P299");
  EXPECT_EQ(fake.console.output, "");
}

TEST(ReadReportCapacity, TheThreeHundredFirstPersonEndsTheProgram) {
  fakes::FakePlatform fake;
  MemorySource in(person_lines(MAX_PEOPLE + 1));
  auto table = std::make_unique<PersonTable>();
  EXPECT_EQ(fakes::exit_code_of([&] { (void)read_report(in, *table); }), 101);
  EXPECT_EQ(fake.console.output,
            "Sorry, I can't handle more than 300 people\n"
            "Sorry, I can't continue. Internal error 1\n");
  EXPECT_STREQ(table->person[299].surname, "P299");
}

// A pipe whose second read first reads another report that cannot be read
// twice: each reader keeps its own first bytes.
class ReadsAReportMidway : public ByteSource {
 public:
  explicit ReadsAReportMidway(std::string bytes) : inner_(std::move(bytes), -1, false) {}
  long read(uint8_t* buf, size_t n) override {
    if (++reads_ == 2) inner_records = fakes::records_of(read_other());
    return inner_.read(buf, std::min<size_t>(n, 40));
  }
  bool rewind() override { return false; }
  std::vector<Rec> inner_records;

 private:
  static const PersonTable& read_other() {
    static PersonTable table;
    MemorySource other(" HOLT, Ida (#1) b. 1850.\n |  1-HOLT, Peter (#2)\n", -1, false);
    EXPECT_EQ(read_report(other, table), 0);
    return table;
  }
  MemorySource inner_;
  int reads_ = 0;
};

TEST(ReadReport, TwoReadersAtOnceKeepTheirOwnFirstBytes) {
  ReadsAReportMidway in(WORKED_EXAMPLE);
  auto table = std::make_unique<PersonTable>();
  ASSERT_EQ(read_report(in, *table), 0);
  EXPECT_EQ(records_of(*table), WORKED_EXAMPLE_RECORDS);
  EXPECT_EQ(in.inner_records, (std::vector<Rec>{{0, EMPTY, 0, "HOLT", "Ida ", "b. 1850."},
                                                {1, 0, 0, "HOLT", "Peter ", ""}}));
}

}  // namespace
}  // namespace kin

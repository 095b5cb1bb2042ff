// The file API: a person found by xref or name, the --find lines, and the
// real files of the test data.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "gedcom/gedcom.h"
#include "testing/gedcom_trees.h"

namespace kin::gedcom {
namespace {

using namespace fakes;

TEST(Resolve, ByXrefOrByNameWhateverTheCaseAccentsAndBlanks) {
  // I2 and I3 share a name, which the ambiguous query below needs. Person numbers count from 0 in
  // file order, so I4 is 3.
  std::string g = gedcom_of({"I1^Hans Peter /M\xC3\xBCller/^1850", "I2^Anna /Miller/^1860", "I3^Anna /Miller/^1890",
                             "I4^Jos\xC3\xA9 /Garc\xC3\xAD" "a/"},
                            {});
  File file;
  ASSERT_TRUE(file.parse(g, "family.ged").ok());
  // The name queries are compared as folded words: "hans  peter MULLER" becomes hans, peter,
  // muller, the given names and surname of I1. "Garcia Jose" is the same kind of match with the
  // surname first.
  struct Case {
    const char* query;
    int person;
  } cases[] = {{"I1", 0}, {"@I1@", 0}, {"hans  peter MULLER", 0}, {" Hans Peter M\xC3\xBCller ", 0},
               {"jose garcia", 3}, {"Garcia Jose", 3}, {"I4", 3}};
  for (const Case& c : cases) {
    // No person has the number -1, so a resolve that succeeds without setting p fails the check on
    // it.
    int p = -1;
    Result r = file.resolve(c.query, &p);
    EXPECT_TRUE(r.ok()) << c.query << ": " << r.message;
    EXPECT_EQ(p, c.person) << c.query;
  }
  int p = -1;
  // Both people match as whole names with equal scores, so they are listed in file order. A
  // missing death year shows as "?", and without a family the chart counts 1 person.
  Result several = file.resolve("Anna Miller", &p);
  EXPECT_EQ(several.exit_code, EXIT_USAGE);
  EXPECT_EQ(several.message,
            "2 people in family.ged have the name \"Anna Miller\"; name one by its xref:\n"
            "@I2@  Anna MILLER  1860-?  1 person\n"
            "@I3@  Anna MILLER  1890-?  1 person\n");
  // No word of a name begins with "nobody" or comes within the one letter of error allowed at its
  // length, so no closest names follow.
  Result none = file.resolve("Nobody", &p);
  EXPECT_EQ(none.exit_code, EXIT_USAGE);
  EXPECT_EQ(none.message, "nobody in family.ged has the xref or the name \"Nobody\"\n");
  // No xref F9 exists here, so the query is tried as a name; "f9" is too short to count as a
  // mistyped word.
  EXPECT_EQ(file.resolve("F9", &p).exit_code, EXIT_USAGE);
}

TEST(Find, ListsEveryNameHoldingTheTextWithTheSizeOfItsChart) {
  // F1 joins Jacob and Anna with their child Peter, F2 joins Peter and Clara. Jacob's chart
  // therefore counts 4 people, spouses included, and Peter's 2.
  std::string g = gedcom_of({"I1^Anna /Miller/^1801^1870", "I2^Jacob /Holt/", "I3^Peter /Holt/^1825", "I4^Clara /Webb/"},
                            {"F1^I2^I1^I3", "F2^I3^I4^"});
  File file;
  ASSERT_TRUE(file.parse(g).ok());
  EXPECT_EQ(file.find("holt", {}), (std::vector<std::string>{"@I2@  Jacob HOLT  4 people\n",
                                                             "@I3@  Peter HOLT  1825-?  2 people\n"}));
  EXPECT_EQ(file.find("MILL", {}), (std::vector<std::string>{"@I1@  Anna MILLER  1801-1870  4 people\n"}));
  EXPECT_TRUE(file.find("nobody", {}).empty());
}

// ---- real files ---------------------------------------------------------

// Every file gives the report of each of its people (or exit 4 for one too
// large), or a clear exit-3 message naming the line.
TEST(RealFiles, EveryFileGivesReportsOrAClearError) {
  int files = 0, reports = 0;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(GEDCOM_TESTDATA)) {
    std::string path = entry.path().string();
    if (entry.path().extension() != ".ged" && entry.path().extension() != ".GED") continue;
    ++files;
    File file;
    Result r = file.open(path);
    // A file that fails to open passes only with exit 3, a line named in the message and
    // "malformed" in its path, so an error in any other file is caught.
    if (!r.ok()) {
      EXPECT_EQ(r.exit_code, EXIT_NOT_GEDCOM) << path;
      EXPECT_NE(r.message.find(" line "), std::string::npos) << r.message;
      EXPECT_NE(path.find("malformed"), std::string::npos) << r.message;
      continue;
    }
    for (int p = 0; p < file.people(); ++p) {
      std::string out, notes;
      Result rr = file.report(p, {}, out, notes);
      ASSERT_TRUE(rr.ok() || rr.exit_code == EXIT_TOO_LARGE) << path << " " << p << rr.message;
      if (!rr.ok()) continue;
      std::vector<Back> back = read_back(out);
      // Asserted because back[0] is read next; that first entry has to be the person asked for,
      // not a spouse.
      ASSERT_FALSE(back.empty()) << path;
      EXPECT_EQ(back[0].generation, 0) << path;
      EXPECT_FALSE(back[0].spouse) << path;
      ++reports;
    }
  }
  // The loop alone would pass on an empty directory; these lower bounds make such a run fail.
  EXPECT_GE(files, 80);
  EXPECT_GE(reports, 3000);
}

TEST(RealFiles, TortureTestWithCrLineEndsAndAnsel) {
  File file;
  ASSERT_TRUE(file.open(std::string(GEDCOM_TESTDATA) + "/gedcom-5.5/torture-test/TGC551.ged").ok());
  int root = -1;
  ASSERT_TRUE(file.resolve("Torture GEDCOM Matriarch", &root).ok());
  std::string out, notes;
  ASSERT_TRUE(file.report(root, {}, out, notes).ok());
  std::vector<Back> back = read_back(out);
  // Five generations of descendants, as the test's notes say.
  int deepest = 0;
  for (const Back& b : back) deepest = std::max(deepest, static_cast<int>(b.generation));
  EXPECT_EQ(deepest, 5);
  EXPECT_EQ(back.size(), 14u);
  // The CR LF copy gives the same report.
  File lf;
  ASSERT_TRUE(lf.open(std::string(GEDCOM_TESTDATA) + "/gedcom-5.5/torture-test/TGC551LF.ged").ok());
  std::string out_lf;
  // root was resolved in the other file, so this holds only while both copies have that person at
  // the same number.
  ASSERT_TRUE(lf.report(root, {}, out_lf, notes).ok());
  EXPECT_EQ(out_lf, out);
}

TEST(RealFiles, EachCharacterSetGivesItsLetters) {
  // The expected texts are the report's bytes: \x9A is a capital U with diaeresis, \x87 a c with
  // cedilla, and the given names keep the blank after them. A null surname marks a row whose
  // report only has to succeed.
  struct Case {
    const char* file;
    const char* xref;
    const char* surname;  // code page 437
    const char* given;
  } cases[] = {
      {"encoding/utf8-unicode.ged", "I1", "M\x9ALLER", "Fran\x87ois "},
      {"encoding/utf8-unicode.ged", "I4", "IVANOV", "Aleksej "},
      {"encoding/utf8-unicode.ged", "I9", "GUDMUNDSDOTTIR", "Bj\x94rk "},
      {"encoding/utf16le.ged", "I1", nullptr, nullptr},
      {"encoding/utf16be.ged", "I1", nullptr, nullptr},
  };
  for (const Case& c : cases) {
    File file;
    ASSERT_TRUE(file.open(std::string(GEDCOM_TESTDATA) + "/" + c.file).ok()) << c.file;
    int p = -1;
    ASSERT_TRUE(file.resolve(c.xref, &p).ok()) << c.file;
    std::string out, notes;
    ASSERT_TRUE(file.report(p, {}, out, notes).ok());
    if (c.surname == nullptr) continue;
    std::vector<Back> back = read_back(out);
    EXPECT_EQ(back[0].surname, c.surname) << c.file;
    EXPECT_EQ(back[0].given, c.given) << c.file;
  }
  // Both UTF-16 files say what the UTF-8 one with a mark says.
  auto find_all = [](const char* name) {
    File file;
    EXPECT_TRUE(file.open(std::string(GEDCOM_TESTDATA) + "/" + name).ok());
    // An empty text matches every name with the same score, so the lines come in file order and
    // the two lists can be compared directly.
    return file.find("", {});
  };
  EXPECT_EQ(find_all("encoding/utf16le.ged"), find_all("encoding/utf8-bom.ged"));
  EXPECT_EQ(find_all("encoding/utf16be.ged"), find_all("encoding/utf8-bom.ged"));
}



}  // namespace
}  // namespace kin::gedcom

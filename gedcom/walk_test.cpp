// The walk over the descendants: the report's people in order, the
// generations and the living asked for, the limit's advice and the split.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "gedcom/gedcom.h"
#include "testing/gedcom_trees.h"

namespace kin::gedcom {
namespace {

using namespace fakes;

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


TEST(Report, OrderFollowsTheLinksWhereverTheyStand) {
  std::string g =
      "0 HEAD\n"
      "0 @R@ INDI\n1 NAME Root /R/\n1 FAMS @F2@\n"
      "0 @S1@ INDI\n1 NAME First /S/\n"
      "0 @S2@ INDI\n1 NAME Second /S/\n"
      "0 @A@ INDI\n1 NAME A /K/\n"
      "0 @B@ INDI\n1 NAME B /K/\n"
      "0 @C@ INDI\n1 NAME C /K/\n1 FAMC @F1@\n"
      "0 @D@ INDI\n1 NAME D /K/\n1 FAMC @F2@\n"
      "0 @F1@ FAM\n1 HUSB @R@\n1 WIFE @S1@\n1 CHIL @B@\n1 CHIL @A@\n"   // no FAMS on R's side
      "0 @F2@ FAM\n1 HUSB @R@\n1 WIFE @S2@\n1 CHIL @VOID@\n1 CHIL @GONE@\n"  // D only by FAMC
      "0 TRLR\n";
  std::vector<std::string> order;
  for (const Back& b : read_back(report_of(g, "R"))) order.push_back(b.given + b.surname);
  EXPECT_EQ(order, (std::vector<std::string>{"Root R", "Second S", "D K", "First S", "B K", "A K", "C K"}));
}

TEST(Report, ADescendantOfTwoLinesAppearsUnderEachAndALoopOnce) {
  // Cousins married: their child descends from the root along two lines.
  std::string g = gedcom_of({"R^Root /R/", "A^A /R/", "B^B /R/", "X^X /O/", "Y^Y /O/", "AX^Ax /R/", "BY^By /R/",
                             "K^Kid /R/"},
                            {"F0^R^^A B", "F1^A^X^AX", "F2^Y^B^BY", "F3^AX^BY^K"});
  int kids = 0;
  for (const Back& b : read_back(report_of(g, "R"))) kids += b.given == "Kid ";
  EXPECT_EQ(kids, 2);

  // A person who is their own grandchild: written once, and told.
  std::string loop = gedcom_of({"P^P /L/", "Q^Q /L/"}, {"F1^P^^Q", "F2^Q^^P"});
  File file;
  ASSERT_TRUE(file.parse(loop).ok());
  std::string out, notes;
  ASSERT_TRUE(file.report(0, {}, out, notes).ok());
  EXPECT_EQ(read_back(out).size(), 2u);
  EXPECT_NE(notes.find("@P@ P L would be their own descendant"), std::string::npos) << notes;
}

TEST(Report, StopsAtTheGenerationsAsked) {
  std::string g = gedcom_of({"A^A /G/", "B^B /G/", "C^C /G/", "W^W /S/"}, {"F1^A^^B", "F2^B^W^C"});
  Options o;
  o.generations = 2;
  std::vector<Back> back = read_back(report_of(g, "A", o));
  ASSERT_EQ(back.size(), 3u);  // A, B and B's wife; not C
  EXPECT_EQ(back[2], (Back{1, 0, true, "S", "W ", ""}));
}

TEST(Report, LivingPeopleIncludedWithoutDatesPrivateOrLeftOut) {
  // Born 1990 without a death: may be alive in 2026; 1900 without one: not.
  std::string g = gedcom_of({"A^Old /Man/^1900", "B^Young /Son/^1990", "C^Grand /Kid/^2015", "D^Dead /Son/^1995^2001"},
                            {"F1^A^^B D", "F2^B^^C"});
  struct Case {
    Living living;
    std::vector<std::string> lines;  // given, surname, events of each record
  } cases[] = {
      {Living::include, {"Old MAN b. 1900.", "Young SON b. 1990.", "Grand KID b. 2015.", "Dead SON b. 1995; d. 2001."}},
      {Living::no_dates, {"Old MAN b. 1900.", "Young SON ", "Grand KID ", "Dead SON b. 1995; d. 2001."}},
      {Living::private_, {"Old MAN b. 1900.", "Living   ", "Living   ", "Dead SON b. 1995; d. 2001."}},
      {Living::exclude, {"Old MAN b. 1900.", "Dead SON b. 1995; d. 2001."}},
  };
  for (const Case& c : cases) {
    Options o;
    o.living = c.living;
    o.this_year = 2026;
    std::vector<std::string> lines;
    for (const Back& b : read_back(report_of(g, "A", o))) lines.push_back(b.given + b.surname + " " + b.events);
    EXPECT_EQ(lines, c.lines);
  }
  File file;
  ASSERT_TRUE(file.parse(g).ok());
  Options o;
  o.living = Living::exclude;
  o.this_year = 2026;
  std::string out, notes;
  EXPECT_EQ(file.report(1, o, out, notes).exit_code, EXIT_USAGE);  // the root itself
}

// --living private showed a living root as "Living" in its line but by name
// in the report's header, and a split's index named every living person:
// neither the report nor its index may name one.
TEST(Report, APrivatePersonIsNamedByNeitherTheHeaderNorTheIndex) {
  File file;
  ASSERT_TRUE(file.parse(gedcom_of({"A^Old /Man/^1900", "B^Young /Son/^1990", "C^Grand /Kid/^2015"},
                                   {"F1^A^^B", "F2^B^^C"}))
                  .ok());
  Options o;
  o.living = Living::private_;
  o.this_year = 2026;
  for (const char* root : {"A", "B"}) {
    SCOPED_TRACE(root);
    int person = 0;
    ASSERT_TRUE(file.resolve(root, &person).ok());
    std::string out, notes, index;
    ASSERT_TRUE(file.report(person, o, out, notes).ok());
    std::vector<File::Part> parts;
    ASSERT_TRUE(file.split(person, o, parts, index, notes).ok());
    ASSERT_EQ(parts.size(), 1u);
    for (const std::string& text : {out, parts[0].report, index}) {
      EXPECT_EQ(text.find("Young"), std::string::npos) << text;
      EXPECT_EQ(text.find("Grand"), std::string::npos) << text;
    }
    EXPECT_NE(index.find("@B@ Living"), std::string::npos) << index;
    const std::string title = std::string("        HEARTH LINE  Descendants of ") + (root[0] == 'A' ? "Old MAN" : "Living");
    EXPECT_EQ(out.substr(0, out.find('\n')), title);
  }
}

// A year before Christ was read as after him: born 1999 BC and no death
// recorded, a person was taken for someone who may be alive.
TEST(Report, BornBeforeChristIsNotLiving) {
  File file;
  ASSERT_TRUE(file.parse(gedcom_of({"A^Julia /Caesaris/^1999 BC"}, {})).ok());
  Options o;
  o.living = Living::private_;
  o.this_year = 2026;
  int person = 0;
  ASSERT_TRUE(file.resolve("A", &person).ok());
  std::string out, notes;
  ASSERT_TRUE(file.report(person, o, out, notes).ok());
  EXPECT_EQ(out.find("Living"), std::string::npos) << out;
  EXPECT_NE(out.find("1999 BC"), std::string::npos) << out;
}

// ---- limits -------------------------------------------------------------


TEST(Limits, TooLargeSaysWhatFitsAndWritesNothing) {
  File file;
  ASSERT_TRUE(file.parse(testdata_file("gedcom-5.5/royal92.ged"), "royal92.ged").ok());
  int victoria = -1;
  ASSERT_TRUE(file.resolve("I1", &victoria).ok());
  std::string out, notes;
  Result r = file.report(victoria, {}, out, notes);
  EXPECT_EQ(r.exit_code, EXIT_TOO_LARGE);
  EXPECT_TRUE(out.empty());
  EXPECT_EQ(r.message.substr(0, r.message.find('\n') + 1),
            "The chart of @I1@ Victoria HANOVER would hold 594 people; a chart holds at most 300.\n");
  EXPECT_NE(r.message.find("It fits with --generations 4 (210 people).\n"), std::string::npos) << r.message;
  EXPECT_NE(r.message.find("  @I4@ Edward_VII WETTIN: 115 people\n"), std::string::npos) << r.message;
  // What the advice says fits does fit.
  Options four;
  four.generations = 4;
  ASSERT_TRUE(file.report(victoria, four, out, notes).ok());
  EXPECT_EQ(read_back(out).size(), 210u);
  int edward = -1;
  ASSERT_TRUE(file.resolve("I4", &edward).ok());
  out.clear();
  ASSERT_TRUE(file.report(edward, {}, out, notes).ok());
  EXPECT_EQ(read_back(out).size(), 115u);
}

TEST(Limits, SplitHoldsEveryDescendantInReportsThatFit) {
  File file;
  ASSERT_TRUE(file.parse(testdata_file("gedcom-5.5/royal92.ged"), "royal92.ged").ok());
  int victoria = -1;
  ASSERT_TRUE(file.resolve("I1", &victoria).ok());
  std::vector<File::Part> parts;
  std::string index, notes;
  ASSERT_TRUE(file.split(victoria, {}, parts, index, notes).ok());
  ASSERT_GT(parts.size(), 1u);
  EXPECT_EQ(parts[0].name, "01-I1.txt");
  std::set<std::string> held;
  for (const File::Part& part : parts) {
    std::vector<Back> back = read_back(part.report);
    EXPECT_LE(back.size(), 300u) << part.name;
    for (const Back& b : back) held.insert(b.surname + "," + b.given + "," + b.events);
    EXPECT_NE(index.find(part.name + ": "), std::string::npos) << part.name;
  }
  // Every descendant of up to 7 generations and every spouse is held,
  // found here straight from the file's FAMS and CHIL lines.
  std::map<std::string, std::vector<std::string>> fams, partners, children;
  std::istringstream in(testdata_file("gedcom-5.5/royal92.ged"));
  std::string line, record;
  while (std::getline(in, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.rfind("0 @", 0) == 0) record = line.substr(2, line.find('@', 3) - 1);
    else if (line.rfind("1 FAMS ", 0) == 0) fams[record].push_back(line.substr(7));
    else if (line.rfind("1 HUSB ", 0) == 0 || line.rfind("1 WIFE ", 0) == 0) partners[record].push_back(line.substr(7));
    else if (line.rfind("1 CHIL ", 0) == 0) children[record].push_back(line.substr(7));
  }
  std::set<std::string> want;
  auto visit = [&](auto& self, const std::string& p, int generation) -> void {
    want.insert(p);
    for (const std::string& f : fams[p]) {
      for (const std::string& q : partners[f]) want.insert(q);
      if (generation < 6)
        for (const std::string& c : children[f]) self(self, c, generation + 1);
    }
  };
  visit(visit, "@I1@", 0);
  std::set<std::string> listed;
  std::istringstream lines(index);
  while (std::getline(lines, line)) {
    size_t at = line.find('@');
    if (line.rfind("  ", 0) == 0 && at != std::string::npos) listed.insert(line.substr(at, line.find('@', at + 1) - at + 1));
  }
  EXPECT_EQ(listed, want);
  EXPECT_GT(held.size(), 300u);
}

// ---- generated trees ----------------------------------------------------

// Random family trees, some links given on one side only: the report read
// back holds the same people, parents and spouses in the same order as a
// plain walk over the generator's own model.
TEST(Property, GeneratedTreesReadBackAsBuilt) {
  int checked = 0, largest = 0;
  for (unsigned seed = 1; seed <= 150; ++seed) {
    std::mt19937 rng(seed);
    auto chance = [&](int percent) { return static_cast<int>(rng() % 100) < percent; };
    struct Fam {
      int partner_a, partner_b;  // -1: none
      bool fams_written;         // the descendant's FAMS names it
      std::vector<int> children;
    };
    std::vector<std::vector<int>> families_of;  // per person: family indexes, created in order
    std::vector<Fam> fams;
    std::vector<bool> famc_written;
    int people = 0;
    auto new_person = [&] {
      families_of.emplace_back();
      famc_written.push_back(chance(70));
      return people++;
    };
    const int generations = 1 + static_cast<int>(rng() % 7);
    int budget = 20 + static_cast<int>(rng() % 280);
    auto grow = [&](auto& self, int p, int depth) -> void {
      int nf = static_cast<int>(rng() % 3) + (depth < 3 ? 1 : 0);
      for (int k = 0; k < nf && budget > 0; ++k) {
        Fam f{p, chance(80) ? new_person() : -1, chance(75), {}};
        --budget;
        int nc = static_cast<int>(rng() % 4) + (depth < 3 ? 1 : 0);
        int fi = static_cast<int>(fams.size());
        fams.push_back(f);
        families_of[p].push_back(fi);
        if (fams[fi].partner_b >= 0) families_of[fams[fi].partner_b].push_back(fi);
        for (int c = 0; c < nc && budget > 0; ++c) {
          int child = new_person();
          --budget;
          fams[fi].children.push_back(child);
          if (depth < 8) self(self, child, depth + 1);
        }
      }
    };
    int root = new_person();
    grow(grow, root, 0);

    // The file: INDI records, then FAM records; a FAMS or HUSB/WIFE link of
    // the descendant may be missing on one side, and so may a FAMC.
    std::string g = "0 HEAD\n1 CHAR UTF-8\n";
    for (int p = 0; p < people; ++p) {
      g += "0 @P" + std::to_string(p) + "@ INDI\n1 NAME G" + std::to_string(p) + " /S" + std::to_string(p) + "/\n";
      for (int fi : families_of[p]) {
        bool descendant_side = fams[fi].partner_a == p;
        if (!descendant_side || fams[fi].fams_written) g += "1 FAMS @F" + std::to_string(fi) + "@\n";
      }
      for (size_t fi = 0; fi < fams.size(); ++fi)
        for (int c : fams[fi].children)
          if (c == p && famc_written[p]) g += "1 FAMC @F" + std::to_string(fi) + "@\n";
    }
    for (size_t fi = 0; fi < fams.size(); ++fi) {
      g += "0 @F" + std::to_string(fi) + "@ FAM\n";
      // Without the FAMS line on the descendant's side, the HUSB line says it.
      g += "1 HUSB @P" + std::to_string(fams[fi].partner_a) + "@\n";
      if (fams[fi].partner_b >= 0) g += "1 WIFE @P" + std::to_string(fams[fi].partner_b) + "@\n";
      for (int c : fams[fi].children)
        if (!famc_written[c] || chance(80)) g += "1 CHIL @P" + std::to_string(c) + "@\n";
    }
    g += "0 TRLR\n";

    // The model's walk: FAMS-linked families first, then the others; the
    // children in CHIL order, then those linked by FAMC alone, in file order.
    std::vector<bool> chil_written(static_cast<size_t>(people), true);
    {
      // Recompute which CHIL lines went into the file, from the file.
      std::fill(chil_written.begin(), chil_written.end(), false);
      std::istringstream in(g);
      for (std::string line; std::getline(in, line);)
        if (line.rfind("1 CHIL @P", 0) == 0) chil_written[static_cast<size_t>(std::stoi(line.substr(9)))] = true;
    }
    std::vector<Back> want;
    auto walk = [&](auto& self, int p, int generation, int parent) -> void {
      int index = static_cast<int>(want.size());
      want.push_back({generation, generation == 0 ? -9 : parent, false, "S" + std::to_string(p),
                      "G" + std::to_string(p) + " ", ""});
      std::vector<int> order;
      for (int fi : families_of[p]) if (fams[fi].partner_a != p || fams[fi].fams_written) order.push_back(fi);
      for (int fi : families_of[p]) if (fams[fi].partner_a == p && !fams[fi].fams_written) order.push_back(fi);
      for (int fi : order) {
        int other = fams[fi].partner_a == p ? fams[fi].partner_b : fams[fi].partner_a;
        if (other >= 0)
          want.push_back({generation, 0, true, "S" + std::to_string(other), "G" + std::to_string(other) + " ", ""});
        if (generation + 1 >= generations) continue;
        for (int c : fams[fi].children) if (chil_written[c]) self(self, c, generation + 1, index);
        for (int c : fams[fi].children) if (!chil_written[c]) self(self, c, generation + 1, index);
      }
    };
    walk(walk, root, 0, -9);
    if (want.size() > 300) continue;

    Options o;
    o.generations = generations;
    ASSERT_EQ(read_back(report_of(g, "P0", o)), want) << "seed " << seed << "\n" << g;
    ++checked;
    largest = std::max(largest, static_cast<int>(want.size()));
  }
  EXPECT_GE(checked, 100);
  EXPECT_GE(largest, 100);
}


// A box shows two spouses; the report names each person with more, once,
// however many times the walk meets them.
TEST(Report, SpousesABoxCannotShowAreNamed) {
  std::string g = gedcom_of({"H^Henry /Tudor/", "W1^Catherine /Aragon/", "W2^Anne /Boleyn/", "W3^Jane /Seymour/",
                             "K^Mary /Tudor/", "S^Two /Wives/", "T1^One /A/", "T2^Two /B/"},
                            {"F1^H^W1^K", "F2^H^W2^", "F3^H^W3^", "F4^S^T1^", "F5^S^T2^"});
  File file;
  ASSERT_TRUE(file.parse(g).ok());
  std::string out, notes;
  ASSERT_TRUE(file.report(0, {}, out, notes).ok());
  EXPECT_EQ(notes, "@H@ Henry TUDOR has 3 spouses; a box shows the first two\n");
  notes.clear();
  ASSERT_TRUE(file.report(5, {}, out, notes).ok());
  EXPECT_EQ(notes, "");
}

}  // namespace
}  // namespace kin::gedcom

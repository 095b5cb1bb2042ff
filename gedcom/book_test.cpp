// The book: a family cut into charts that each fit, as few as the sizes
// allow, every descendant in one of them and every continuation linked.
#include "gedcom/book.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "gedcom/gedcom.h"
#include "testing/gedcom_trees.h"

namespace kin::gedcom {
namespace {

using namespace fakes;

// A tree from each node's parent and spouse count (parents first).
BookTree tree_of(const std::vector<int32_t>& parents, const std::vector<int32_t>& spouses = {}) {
  BookTree t;
  t.parent = parents;
  for (size_t n = 0; n < parents.size(); ++n) t.weight.push_back(1 + (n < spouses.size() ? spouses[n] : 0));
  link_children(t);
  return t;
}

// A random family in walk order: each node's children follow it.
BookTree random_tree(std::mt19937& rng, int nodes, int most_children, int most_spouses) {
  std::vector<int32_t> parents{-1};
  std::vector<int32_t> spouses{1};
  std::vector<uint32_t> stack{0};
  std::vector<int> left{std::uniform_int_distribution<int>(1, most_children)(rng)};
  while (static_cast<int>(parents.size()) < nodes && !stack.empty()) {
    if (left.back() == 0) {
      stack.pop_back();
      left.pop_back();
      continue;
    }
    --left.back();
    parents.push_back(static_cast<int32_t>(stack.back()));
    spouses.push_back(std::uniform_int_distribution<int>(0, most_spouses)(rng));
    stack.push_back(static_cast<uint32_t>(parents.size() - 1));
    left.push_back(std::uniform_int_distribution<int>(0, most_children)(rng));
  }
  return tree_of(parents, spouses);
}

int depth_of(const BookTree& t, uint32_t n, uint32_t above) {
  int d = 0;
  while (n != above) {
    n = static_cast<uint32_t>(t.parent[n]);
    ++d;
  }
  return d;
}

// What every packing must hold.
void expect_sound(const BookTree& t, const Packing& k, const BookLimits& limits = {}) {
  ASSERT_TRUE(k.fits);
  std::vector<int> stands(t.size(), 0);
  int records = 0;
  for (const Piece& p : k.pieces) {
    ASSERT_FALSE(p.nodes.empty());
    EXPECT_EQ(p.nodes[0], p.root);
    int weight = 0;
    for (size_t i = 0; i < p.nodes.size(); ++i) {
      if (i > 0 || !p.repeated) ++stands[p.nodes[i]];
      weight += t.weight[p.nodes[i]];
      EXPECT_EQ(p.generation[i], depth_of(t, p.nodes[i], p.root));
      EXPECT_LT(p.generation[i], limits.generations);
      // The parent of each node but the root stands before it in the piece.
      if (i > 0) {
        EXPECT_NE(std::find(p.nodes.begin(), p.nodes.begin() + static_cast<long>(i),
                            static_cast<uint32_t>(t.parent[p.nodes[i]])),
                  p.nodes.begin() + static_cast<long>(i));
      }
    }
    EXPECT_EQ(weight, p.weight);
    if (p.repeated) {
      EXPECT_EQ(p.from, static_cast<int32_t>(p.root));  // the box at generation 6 goes on here
    } else if (p.root != 0) {
      EXPECT_EQ(p.from, t.parent[p.root]);  // hangs from its parent's box
    }
    records += weight;
  }
  for (size_t n = 0; n < t.size(); ++n) EXPECT_EQ(stands[n], 1) << "node " << n;
  std::set<uint32_t> used;
  int total_boxes = static_cast<int>(t.size());
  for (const auto& chart : k.charts) {
    int weight = 0, boxes = 0;
    for (const uint32_t pi : chart) {
      EXPECT_TRUE(used.insert(pi).second);
      weight += k.pieces[pi].weight;
      boxes += static_cast<int>(k.pieces[pi].nodes.size()) - (k.pieces[pi].repeated ? 1 : 0);
    }
    EXPECT_LE(weight, limits.people);
    if (total_boxes >= limits.min_boxes) {
      EXPECT_GE(boxes, limits.min_boxes);
    }
  }
  EXPECT_EQ(used.size(), k.pieces.size());
  ASSERT_FALSE(k.charts.empty());
  EXPECT_EQ(k.pieces[k.charts[0][0]].root, 0u);  // the root's chart comes first
  int distinct = 0;
  for (const int32_t w : t.weight) distinct += w;
  EXPECT_LE(static_cast<int>(k.charts.size()), (distinct + 199) / 200 + 2) << records << " records";
}

TEST(Book, AFamilyThatFitsIsOneChartOfOnePiece) {
  const BookTree t = tree_of({-1, 0, 0, 1, 1, 2}, {1, 1, 0, 0, 2, 0});
  const Packing k = pack_book(t);
  expect_sound(t, k);
  ASSERT_EQ(k.pieces.size(), 1u);
  EXPECT_EQ(k.pieces[0].nodes, (std::vector<uint32_t>{0, 1, 3, 4, 2, 5}));
}

TEST(Book, AGenerationSixBoxWithChildrenStartsAPieceOfItsOwn) {
  // Ten generations in a line, and a second child at generation 6 with
  // a child of their own.
  std::vector<int32_t> parents{-1, 0, 1, 2, 3, 4, 5, 6, 7, 8, 5, 10};
  const BookTree t = tree_of(parents);
  const Packing k = pack_book(t);
  expect_sound(t, k);
  ASSERT_EQ(k.pieces.size(), 3u);
  EXPECT_TRUE(k.pieces[1].repeated);
  EXPECT_EQ(k.pieces[1].nodes, (std::vector<uint32_t>{6, 7, 8, 9}));
  EXPECT_EQ(k.pieces[2].nodes, (std::vector<uint32_t>{10, 11}));
  // Twelve boxes: one chart, the pieces side by side.
  EXPECT_EQ(k.charts.size(), 1u);
}

TEST(Book, BranchesTooLargeForTheirParentsChartGoToChartsOfTheirOwn) {
  // The root with three children, each a fan of 150 grandchildren.
  std::vector<int32_t> parents{-1};
  for (int c = 0; c < 3; ++c) {
    const auto child = static_cast<int32_t>(parents.size());
    parents.push_back(0);
    for (int g = 0; g < 150; ++g) parents.push_back(child);
  }
  const BookTree t = tree_of(parents);
  const Packing k = pack_book(t);
  expect_sound(t, k);
  // The root keeps the branch that fits with it; the other two hang from
  // its box, whole.
  ASSERT_EQ(k.pieces.size(), 3u);
  EXPECT_EQ(k.pieces[0].weight, 152);
  for (size_t i = 1; i < 3; ++i) {
    EXPECT_EQ(k.pieces[i].from, 0);
    EXPECT_EQ(k.pieces[i].weight, 151);
  }
}

TEST(Book, ASmallLastChartIsGivenABranchOfAnother) {
  // 305 boxes: first fit leaves 5 for a second chart.
  std::vector<int32_t> parents{-1};
  for (int c = 0; c < 61; ++c) {
    const auto child = static_cast<int32_t>(parents.size());
    parents.push_back(0);
    for (int g = 0; g < 4; ++g) parents.push_back(child);
  }
  const BookTree t = tree_of(parents);
  const Packing k = pack_book(t);
  expect_sound(t, k);
  EXPECT_EQ(k.charts.size(), 2u);
}

TEST(Book, APersonWithMoreSpousesThanAChartHoldsDoesNotFit) {
  EXPECT_FALSE(pack_book(tree_of({-1, 0}, {0, 300})).fits);
}

TEST(Book, RandomFamiliesAreCutSoundly) {
  struct Shape {
    const char* name;
    int nodes, most_children, most_spouses;
  };
  const Shape shapes[] = {
      {"bushy", 3000, 6, 2},  {"deep", 2000, 2, 1},   {"wide", 1500, 40, 1},
      {"married", 1200, 4, 5}, {"tiny", 8, 3, 1},     {"medium", 400, 5, 2},
  };
  std::mt19937 rng(20261225);
  for (const Shape& s : shapes) {
    for (int round = 0; round < 20; ++round) {
      SCOPED_TRACE(std::string(s.name) + " round " + std::to_string(round));
      const BookTree t = random_tree(rng, s.nodes, s.most_children, s.most_spouses);
      expect_sound(t, pack_book(t));
    }
  }
}

// ---- the book of a file ----------------------------------------------------

File::Book book_of(const std::string& gedcom, const std::string& person, int generations = 0) {
  File file;
  Result r = file.parse(gedcom);
  EXPECT_TRUE(r.ok()) << r.message;
  int p = -1;
  r = file.resolve(person, &p);
  EXPECT_TRUE(r.ok()) << r.message;
  File::Book book;
  std::string notes;
  r = file.book(p, Options{}, generations, book, notes);
  EXPECT_TRUE(r.ok()) << r.message;
  return book;
}

TEST(FileBook, AFamilyThatFitsIsItsReport) {
  const File::Book book = book_of(FAMILY, "I1");
  ASSERT_EQ(book.charts.size(), 1u);
  EXPECT_EQ(book.charts[0].report, report_of(FAMILY, "I1"));
  EXPECT_EQ(book.people, 9);
  EXPECT_EQ(book.descendants, 5);
}

TEST(FileBook, ADescendantOfTwoLinesStandsOnce) {
  const std::string g = gedcom_of({"R^Root /R/", "A^A /R/", "B^B /R/", "X^X /O/", "Y^Y /O/", "AX^Ax /R/",
                                   "BY^By /R/", "K^Kid /R/"},
                                  {"F0^R^^A B", "F1^A^X^AX", "F2^Y^B^BY", "F3^AX^BY^K"});
  const File::Book book = book_of(g, "R");
  ASSERT_EQ(book.charts.size(), 1u);
  int kids = 0;
  for (const Back& b : read_back(book.charts[0].report)) kids += !b.spouse && b.given == "Kid " ? 1 : 0;
  EXPECT_EQ(kids, 1);
  EXPECT_EQ(book.descendants, 6);
}

// A person married more often than a chart holds people cannot stand in
// any chart: the book is refused with who it is, exit 4.
TEST(FileBook, APersonWithMoreSpousesThanAChartHoldsIsToldByName) {
  std::vector<std::string> people{"R^Root /R/"}, families;
  for (int i = 0; i < 300; ++i) {
    people.push_back("S" + std::to_string(i) + "^Spouse /S/");
    families.push_back("F" + std::to_string(i) + "^R^S" + std::to_string(i) + "^");
  }
  File file;
  ASSERT_TRUE(file.parse(gedcom_of(people, families)).ok());
  int p = -1;
  ASSERT_TRUE(file.resolve("R", &p).ok());
  File::Book book;
  std::string notes;
  const Result r = file.book(p, Options{}, 0, book, notes);
  EXPECT_EQ(r.exit_code, EXIT_TOO_LARGE);
  EXPECT_EQ(r.message, "@R@ Root R alone with their spouses holds more than 300 people\n");
}

// The royal houses of Europe: the largest family of the real files.
TEST(FileBook, ALargeRealFamilyFitsChartsThatReadBack) {
  File file;
  ASSERT_TRUE(file.parse(testdata_file("gedcom-5.5/royal92.ged")).ok());
  int root = -1;
  ASSERT_TRUE(file.resolve("I1", &root).ok());  // Victoria, Queen of England
  File::Book book;
  std::string notes;
  ASSERT_TRUE(file.book(root, Options{}, 0, book, notes).ok());
  EXPECT_GT(book.people, 300);
  EXPECT_LE(static_cast<int>(book.charts.size()), (book.people + 199) / 200 + 2);
  int boxes = 0;
  for (size_t c = 0; c < book.charts.size(); ++c) {
    const File::Chart& chart = book.charts[c];
    const std::vector<Back> back = read_back(chart.report);
    ASSERT_EQ(back.size(), chart.records.size());
    EXPECT_LE(back.size(), 300u);
    int roots = 0;
    for (const Back& b : back) roots += !b.spouse && b.generation == 0 ? 1 : 0;
    EXPECT_EQ(roots, static_cast<int>(chart.branches.size()));
    boxes += chart.boxes;
    if (book.descendants >= 10) {
      EXPECT_GE(chart.boxes, 10);
    }
    for (const File::Branch& b : chart.branches) {
      if (c == 0 && &b == &chart.branches[0]) {
        EXPECT_EQ(b.from_chart, -1);
        continue;
      }
      // The box it goes on from is the branch's root or its parent.
      ASSERT_GE(b.from_chart, 0);
      const File::Chart& from = book.charts[static_cast<size_t>(b.from_chart)];
      ASSERT_GE(b.from_record, 0);
      ASSERT_LT(b.from_record, static_cast<int>(from.records.size()));
      EXPECT_NE(from.records[static_cast<size_t>(b.from_record)], -1);
    }
  }
  // A repeated root is counted once.
  EXPECT_EQ(boxes, book.descendants);
}

}  // namespace
}  // namespace kin::gedcom

// The family queries on small hand-made tables.
#include "layout/family.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <memory>

#include "testing/tables.h"

namespace kin {
namespace {

struct Rec {
  int16_t generation;
  int16_t parent;
  bool spouse = false;
};

std::unique_ptr<PersonTable> table(std::initializer_list<Rec> recs) {
  auto t = std::make_unique<PersonTable>();
  for (const Rec& r : recs) fakes::add(*t, r.generation, r.parent, r.spouse);
  return t;
}

constexpr bool SP = true;

TEST(FamilyQueries, EveryQueryOfNoPersonIsNoPerson) {
  auto t = table({{0, EMPTY}, {1, 0}});
  for (auto q : {first_child, first_leaf, next_sibling, parent_of, first_spouse, second_spouse})
    EXPECT_EQ(q(*t, NO_PERSON), NO_PERSON);
}

TEST(FamilyQueries, SpouseRecordsAreNeverChildrenOrSiblings) {
  // Root, its spouse, A, A's spouse, B: the spouse records hold parent 0
  // like the root's children do.
  auto t = table({{0, EMPTY}, {0, 0, SP}, {1, 0}, {1, 0, SP}, {1, 0}});
  EXPECT_EQ(first_child(*t, 0), 2);
  EXPECT_EQ(first_leaf(*t, 0), 2);
  EXPECT_EQ(next_sibling(*t, 2), 4);
  EXPECT_EQ(first_child(*t, 2), NO_PERSON);
}

TEST(FamilyQueries, FirstLeafFollowsFirstChildrenAndIsNeverThePersonItself) {
  // Root, A, A1 (A's child), B.
  auto t = table({{0, EMPTY}, {1, 0}, {2, 1}, {1, 0}});
  EXPECT_EQ(first_leaf(*t, 0), 2);
  EXPECT_EQ(first_leaf(*t, 1), 2);
  EXPECT_EQ(first_leaf(*t, 2), NO_PERSON);
  EXPECT_EQ(first_leaf(*t, 3), NO_PERSON);
}

TEST(FamilyQueries, QueriesOfTheLastPersonFindNothing) {
  // The last record is a child of the root, followed by stale records that
  // would answer if a scan ran past last_person.
  auto t = table({{0, EMPTY}, {1, 0}, {1, 0}, {1, 0, SP}, {2, 2}, {1, 0}});
  t->last_person = 2;
  for (auto q : {first_child, first_leaf, next_sibling, first_spouse, second_spouse})
    EXPECT_EQ(q(*t, 2), NO_PERSON);
  EXPECT_EQ(next_sibling(*t, 1), 2);
}

TEST(FamilyQueries, ParentOfTheRootAndOfPeopleOutsideTheLineIsNoPerson) {
  // The root stores parent 0, as a report that starts with a generation line
  // leaves it; record 2 is a generation-0 descendant with parent EMPTY, and
  // record 3 its child.
  auto t = table({{2, 0}, {3, 0}, {0, EMPTY}, {1, 2}});
  EXPECT_EQ(parent_of(*t, 0), NO_PERSON);
  EXPECT_EQ(parent_of(*t, 1), 0);
  EXPECT_EQ(parent_of(*t, 2), NO_PERSON);  // never EMPTY
  EXPECT_EQ(parent_of(*t, 3), 2);
  // Without a parent there are no siblings: the root's own child and other
  // parentless records do not count.
  EXPECT_EQ(next_sibling(*t, 0), NO_PERSON);
  auto u = table({{0, EMPTY}, {0, EMPTY}, {0, EMPTY}});
  EXPECT_EQ(next_sibling(*u, 1), NO_PERSON);
}

TEST(FamilyQueries, NextSiblingStopsAtTheEndOfTheFamily) {
  // Root, A, A1, B, B1: A1 is A's last child although B1 of the same
  // generation follows.
  auto t = table({{0, EMPTY}, {1, 0}, {2, 1}, {1, 0}, {2, 3}});
  EXPECT_EQ(next_sibling(*t, 2), NO_PERSON);
  EXPECT_EQ(next_sibling(*t, 1), 3);
  EXPECT_EQ(next_sibling(*t, 3), NO_PERSON);
}

TEST(FamilyQueries, Spouses) {
  struct Case {
    const char* what;
    std::unique_ptr<PersonTable> t;
    int16_t first;
    int16_t second;
  };
  Case cases[] = {
      // P, S1, C, S2.
      {"second marriage after the children", table({{1, 0}, {1, 0, SP}, {2, 0}, {1, 0, SP}}), 1, 3},
      // P, S1, Q, T: Q decides the search.
      {"a sibling ends the search", table({{1, 0}, {1, 0, SP}, {1, 0}, {1, 0, SP}}), 1, NO_PERSON},
      // P, S1, C, S2, C2, S3: the third is nobody's answer.
      {"three spouses",
       table({{1, 0}, {1, 0, SP}, {2, 0}, {1, 0, SP}, {2, 0}, {1, 0, SP}}), 1, 3},
      // P, then a spouse record of the generation below.
      {"spouse of another generation", table({{1, 0}, {2, 0, SP}}), NO_PERSON, NO_PERSON},
      // P, then P's child.
      {"a child follows directly", table({{1, 0}, {2, 0}, {1, 0, SP}}), NO_PERSON, 2},
      {"no spouse at all", table({{1, 0}, {2, 0}, {2, 0}}), NO_PERSON, NO_PERSON},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(first_spouse(*c.t, 0), c.first);
    EXPECT_EQ(second_spouse(*c.t, 0), c.second);
  }
}

}  // namespace
}  // namespace kin

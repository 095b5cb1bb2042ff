// Properties of the layout over many generated families, written as report
// text and read by the real reader; and termination and bounds over reports
// with junk lines mixed in.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "layout/connectors.h"
#include "testing/layout.h"
#include "testing/fake_platform.h"

namespace kin {
namespace {

using fakes::lay_out;
using fakes::person_line;
using fakes::spouse_line;

struct Node {
  int gen = 0;
  std::vector<int> kids;
  int spouses_before = 0;  // listed directly after the person
  int spouses_after = 0;   // listed after the person's descendants
  int16_t index = -1;      // the person's record in the table
};

// A random family of about `records` records, at most 7 generations deep.
std::vector<Node> random_family(std::mt19937& rng, int records) {
  std::vector<Node> nodes(1);
  auto chance = [&](int percent) { return static_cast<int>(rng() % 100) < percent; };
  for (int n = 1; n < records; ++n) {
    int at = static_cast<int>(rng() % nodes.size());
    if (chance(50)) at = static_cast<int>(nodes.size()) - 1;  // grow deep lines too
    if (chance(15)) {
      (nodes[at].spouses_before == 0 ? nodes[at].spouses_before : nodes[at].spouses_after)++;
      continue;
    }
    while (nodes[at].gen == GENERATIONS - 1) at = static_cast<int>(rng() % nodes.size());
    Node kid;
    kid.gen = nodes[at].gen + 1;
    nodes[at].kids.push_back(static_cast<int>(nodes.size()));
    nodes.push_back(kid);
  }
  return nodes;
}

void emit(std::vector<Node>& nodes, int id, int16_t& next_index, std::string& out) {
  Node& node = nodes[id];
  node.index = next_index++;
  out += person_line(node.gen, "P" + std::to_string(id));
  auto spouses = [&](int count) {
    for (int i = 0; i < count; ++i, ++next_index) out += spouse_line(node.gen, "S");
  };
  spouses(node.spouses_before);
  for (int kid : node.kids) emit(nodes, kid, next_index, out);
  spouses(node.spouses_after);
}

// What a row of a children's column must show: the sibling-line pieces
// toward earlier and later siblings and the line from the parent.
ConnectorKind kind_with(bool earlier, bool later, bool from_parent) {
  if (earlier && later) return from_parent ? JOIN_MIDDLE : PASS_THROUGH;
  if (later) return from_parent ? JOIN_FIRST : LINE_START;
  return from_parent ? JOIN_LAST : LINE_END;
}

void check_family(std::vector<Node>& nodes, const std::string& report) {
  auto l = lay_out(report);
  const PersonTable& t = l->people;
  const SlotTable& s = l->slots;

  // Where everybody stands; nobody twice, no spouse at all.
  std::vector<int> column(MAX_PEOPLE, -1), row(MAX_PEOPLE, -1);
  for (int g = 0; g < GENERATIONS; ++g)
    for (int u = 0; u < MAX_PEOPLE; ++u) {
      const int16_t p = s.slot[g][u].person;
      if (p == EMPTY) continue;
      ASSERT_TRUE(p >= 0 && p <= t.last_person) << p;
      ASSERT_FALSE(is_spouse_record(t.person[p])) << p;
      ASSERT_EQ(row[p], -1) << "placed twice: " << p;
      column[p] = g;
      row[p] = u;
    }

  // Every leaf its own unit, in report order, and no other units.
  std::vector<const Node*> in_report_order;
  for (const Node& n : nodes) in_report_order.push_back(&n);
  std::sort(in_report_order.begin(), in_report_order.end(),
            [](const Node* a, const Node* b) { return a->index < b->index; });
  int leaves = 0;
  for (const Node* node : in_report_order) {
    const Node& n = *node;
    ASSERT_EQ(column[n.index], n.gen) << n.index;
    if (n.kids.empty()) {
      ASSERT_EQ(row[n.index], leaves++) << n.index;
    }
  }
  ASSERT_EQ(s.last_unit, leaves - 1);
  EXPECT_EQ(row[0], nodes[0].kids.empty() ? 0 : row[nodes[0].index]);

  // Column 0 holds the root alone and no kind.
  for (int u = 0; u < MAX_PEOPLE; ++u) {
    EXPECT_EQ(s.slot[0][u].kind, NO_CONNECTOR) << u;
    if (u != row[0]) {
      EXPECT_EQ(s.slot[0][u].person, EMPTY) << u;
    }
  }

  // Each parent between its first and last child (an only child in the
  // parent's row), and a sibling line without gaps between them; every other
  // row of a children's column draws nothing.
  std::vector<std::vector<ConnectorKind>> expected(GENERATIONS, std::vector<ConnectorKind>(MAX_PEOPLE, NO_CONNECTOR));
  for (const Node& n : nodes) {
    if (n.kids.empty()) continue;
    const int here = row[n.index];
    const int first = row[nodes[n.kids.front()].index];
    const int last = row[nodes[n.kids.back()].index];
    std::vector<ConnectorKind>& col = expected[n.gen + 1];
    if (n.kids.size() == 1) {
      EXPECT_EQ(here, first) << "only child of " << n.index;
      col[first] = ONLY_CHILD;
      continue;
    }
    EXPECT_TRUE(first < last && first <= here && here <= last) << "parent " << n.index;
    for (int u = first; u <= last; ++u) {
      EXPECT_EQ(col[u], EMPTY) << "sibling lines overlap at " << n.gen + 1 << "." << u;
      col[u] = kind_with(u > first, u < last, u == here);
    }
  }
  for (int g = 1; g < GENERATIONS; ++g)
    for (int u = 0; u < MAX_PEOPLE; ++u) EXPECT_EQ(s.slot[g][u].kind, expected[g][u]) << g << "." << u;
}

TEST(LayoutProperties, GeneratedFamilies) {
  std::mt19937 rng(20260);
  for (int round = 0; round < 150; ++round) {
    const int records = round < 10 ? round + 1 : 1 + static_cast<int>(rng() % MAX_PEOPLE);
    std::vector<Node> nodes = random_family(rng, records);
    std::string report = fakes::report_of("R");  // the header lines
    report.resize(report.find(" R,"));
    int16_t next_index = 0;
    emit(nodes, 0, next_index, report);
    SCOPED_TRACE("round " + std::to_string(round) + ":\n" + report);
    check_family(nodes, report);
    if (HasFatalFailure() || HasNonfatalFailure()) return;
  }
}

// A line that a report should not hold, but the reader still stores.
std::string junk_line(std::mt19937& rng) {
  auto pick = [&](int n) { return static_cast<int>(rng() % n); };
  std::string indent = " ";
  for (int i = pick(8); i > 0; --i) indent += "|  ";
  switch (pick(8)) {
    case 0: return indent + std::to_string(pick(10)) + "-J, x (#1) b. 1.\n";
    case 1: return indent + "|\n";
    case 2: return std::string(1 + pick(20), ' ') + "\n";
    case 3: return pick(2) ? " - - - -\n" : "-  1-J, x\n";
    case 4: return std::string(pick(12), ' ') + "  sp-J, x\n";
    case 5: return pick(2) ? " J, x (#1)\n" : " sp-J, x\n";
    case 6: return indent + "99999999999-J\n";
    default: {
      static const char bytes[] = "(#|),-  0123456789spJ";
      std::string line = " ";
      for (int i = pick(40); i > 0; --i) line += bytes[pick(sizeof bytes - 1)];
      return line + "\n";
    }
  }
}

TEST(LayoutProperties, OddReportsEndWithinTheTables) {
  std::mt19937 rng(4711);
  for (int round = 0; round < 300; ++round) {
    std::vector<Node> nodes = random_family(rng, 1 + static_cast<int>(rng() % 150));
    std::string family;
    int16_t next_index = 0;
    emit(nodes, 0, next_index, family);
    // Mix junk lines in anywhere, the very first line included.
    std::string report;
    int lines = 0;
    for (size_t at = 0, end; at < family.size() && lines < 280; at = end, ++lines) {
      while (rng() % 3 == 0 && lines < 280) {
        report += junk_line(rng);
        ++lines;
      }
      end = family.find('\n', at) + 1;
      report += family.substr(at, end - at);
    }
    SCOPED_TRACE("round " + std::to_string(round) + ":\n" + report);

    std::unique_ptr<fakes::Layout> l;
    ASSERT_EQ(fakes::exit_code_of([&] { l = lay_out(report); }), -1);
    const PersonTable& t = l->people;
    const SlotTable& s = l->slots;
    ASSERT_GE(t.last_person, 0);
    ASSERT_TRUE(s.last_unit >= 0 && s.last_unit < MAX_PEOPLE - 1) << s.last_unit;
    for (int g = 0; g < GENERATIONS; ++g)
      for (int u = 0; u < MAX_PEOPLE; ++u) {
        const Slot& slot = s.slot[g][u];
        if (slot.person != EMPTY) {
          ASSERT_TRUE(slot.person >= 0 && slot.person <= t.last_person) << g << "." << u;
          ASSERT_LE(u, s.last_unit) << "a person beyond the last unit";
        }
        ASSERT_TRUE(slot.kind == NO_CONNECTOR || (slot.kind >= JOIN_MIDDLE && slot.kind <= LINE_END));
        if (g == 0) {
          ASSERT_EQ(slot.kind, NO_CONNECTOR) << "a kind in the root's column";
        }
      }
  }
}

}  // namespace
}  // namespace kin

// The book: a family of any size cut into pieces that each fit a chart,
// and the pieces packed into as few charts as their sizes allow. The cut
// works on the family as a plain tree of descendants, so it is tested
// without a file.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace kin::gedcom {

// The descendants, each once, in the order of a walk (a parent before its
// children, siblings in order): node 0 is the root.
struct BookTree {
  std::vector<int32_t> parent;  // the parent's node; -1 for the root
  std::vector<int32_t> weight;  // the records the node writes: 1 and its spouses
  // Node n's children are children[child_start[n] .. child_start[n + 1]).
  std::vector<uint32_t> child_start;
  std::vector<uint32_t> children;

  size_t size() const { return parent.size(); }
  const uint32_t* begin(uint32_t n) const { return children.data() + child_start[n]; }
  const uint32_t* end(uint32_t n) const { return children.data() + child_start[n + 1]; }
  bool has_children(uint32_t n) const { return child_start[n + 1] > child_start[n]; }
};

// Builds the child lists from `parent` (parents before children).
void link_children(BookTree& t);

struct BookLimits {
  int people = 300;    // records a chart holds
  int generations = 7;
  int min_boxes = 10;  // a chart holds at least this many descendants, if the family has them
};

// A branch of one chart: its root at generation 0 and what of its
// descendants stands in the same chart.
struct Piece {
  uint32_t root = 0;
  // The root stands at generation 6 of another chart too: this piece
  // holds what goes on below it.
  bool repeated = false;
  int32_t from = -1;                // the node whose box this piece goes on from; -1 for the root's piece
  std::vector<uint32_t> nodes;      // the root first, then its descendants here, in walk order
  std::vector<int8_t> generation;   // of each node, from 0
  int32_t weight = 0;               // the records of its nodes
};

struct Packing {
  std::vector<Piece> pieces;
  // The charts in the order to print, each its pieces in walk order; the
  // root's chart first.
  std::vector<std::vector<uint32_t>> charts;
  bool fits = true;  // false: a node alone weighs more than a chart holds
};

Packing pack_book(const BookTree& tree, const BookLimits& limits = {});

}  // namespace kin::gedcom

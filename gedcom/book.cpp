/*
 * Turns the descendants of one person into a book of charts that each stay within a limit of
 * people and generations. The family is first walked into a tree of nodes numbered in walk order,
 * each weighing as many records as it will take in a report. The tree is then cut into pieces, the
 * pieces are packed into charts, and small charts are topped up with a branch of another. Last,
 * the records of every chart are written, and each branch is tied to the chart and record it goes
 * on from. Nodes and pieces are known by their index throughout, so pieces may be added to a list
 * but not moved within it.
 */
#include "gedcom/book.h"

#include <algorithm>
#include <numeric>
#include <string>

#include "gedcom/names.h"
#include "gedcom/walk.h"

namespace kin::gedcom {

// Builds the child lists as one flat array by counting, then prefix sums. Parents -1, 0, 0, 1 give
// child_start 0, 2, 3, 3, 3 and children 1, 2, 3, so node 0 owns entries 0 and 1. Each list comes
// out in ascending node order, which is the walk order. The parent of node 0 is not read, and an
// empty tree gets the single start 0.
void link_children(BookTree& t) {
  const size_t n = t.size();
  t.child_start.assign(n + 1, 0);
  for (size_t v = 1; v < n; ++v) ++t.child_start[static_cast<size_t>(t.parent[v]) + 1];
  for (size_t v = 0; v < n; ++v) t.child_start[v + 1] += t.child_start[v];
  t.children.assign(n > 0 ? n - 1 : 0, 0);
  std::vector<uint32_t> at(t.child_start.begin(), t.child_start.end() - 1);
  for (size_t v = 1; v < n; ++v) t.children[at[static_cast<size_t>(t.parent[v])]++] = static_cast<uint32_t>(v);
}

namespace {

constexpr int8_t NOT_HERE = -1;

// Cuts the pieces one after another: each takes what of its root's
// descendants fits a chart; what does not starts pieces of its own.
class Cutter {
 public:
  Cutter(const BookTree& t, const BookLimits& limits)
      : t_(t), limits_(limits), depth_(t.size(), NOT_HERE), residual_(t.size(), 0), cut_(t.size(), 0) {}

  // The list doubles as a work queue: fill() appends the pieces it splits off, and the loop
  // reaches them later. It must go by index, since the list grows under it.
  std::vector<Piece> cut_all() {
    std::vector<Piece> pieces;
    if (t_.size() == 0) return pieces;
    pieces.push_back(Piece{0, false, -1, {}, {}, 0});
    for (size_t i = 0; i < pieces.size(); ++i) fill(pieces, i);
    return pieces;
  }

 private:
  // The nodes within reach of the piece's root, in walk order, each with
  // its depth; below the last generation nothing.
  void window(uint32_t root) {
    window_.clear();
    std::vector<uint32_t> stack{root};
    depth_[root] = 0;
    while (!stack.empty()) {
      const uint32_t v = stack.back();
      stack.pop_back();
      window_.push_back(v);
      if (depth_[v] + 1 >= limits_.generations) continue;
      // Children are pushed last to first, so the first child is popped first and window_ comes
      // out in walk order, each branch an unbroken run behind its top node.
      for (const uint32_t* c = t_.end(v); c != t_.begin(v);) {
        --c;
        depth_[*c] = static_cast<int8_t>(depth_[v] + 1);
        stack.push_back(*c);
      }
    }
  }

  // From the deepest up: each node's records with those of the children
  // it keeps; the largest branches cut off until it fits.
  void weigh() {
    // Backwards through the walk order, children come before their parent. So residual_ of each
    // child is ready when the parent adds it up, and the reset of cut_ comes before the parent may
    // set it.
    for (auto it = window_.rbegin(); it != window_.rend(); ++it) {
      const uint32_t v = *it;
      cut_[v] = 0;
      int32_t total = t_.weight[v];
      const bool last = depth_[v] + 1 >= limits_.generations;
      if (!last) {
        for (const uint32_t* c = t_.begin(v); c != t_.end(v); ++c) total += residual_[*c];
      }
      // With a limit of 10, a node of weight 2 with children of 6, 5 and 3 starts at 16; cutting
      // the 6 leaves 10, which fits. Cutting all the children is always enough, because
      // pack_book() turns away a tree in which a node alone exceeds the limit.
      if (total > limits_.people && !last) {
        std::vector<uint32_t> kids(t_.begin(v), t_.end(v));
        std::stable_sort(kids.begin(), kids.end(),
                         [&](uint32_t a, uint32_t b) { return residual_[a] > residual_[b]; });
        for (size_t k = 0; k < kids.size() && total > limits_.people; ++k) {
          cut_[kids[k]] = 1;
          total -= residual_[kids[k]];
        }
      }
      residual_[v] = total;
    }
  }

  void fill(std::vector<Piece>& pieces, size_t index) {
    const uint32_t root = pieces[index].root;
    window(root);
    weigh();
    // Works on a copy that is written back at the end: push_back below may move the whole list,
    // and a reference into it would dangle.
    Piece p = pieces[index];
    int skip_below = -1;  // within a branch cut off: the depth it was cut at
    for (const uint32_t v : window_) {
      const int d = depth_[v];
      depth_[v] = NOT_HERE;
      // The walk order puts a cut branch's descendants right after its top, all deeper than it.
      // The first node at the same depth or higher ends the skipping.
      if (skip_below >= 0 && d > skip_below) continue;
      skip_below = -1;
      if (v != root && cut_[v]) {
        skip_below = d;
        pieces.push_back(Piece{v, false, t_.parent[v], {}, {}, 0});
        continue;
      }
      p.nodes.push_back(v);
      p.generation.push_back(static_cast<int8_t>(d));
      p.weight += t_.weight[v];
      // A node in the last generation whose children found no room opens a piece of its own, where
      // its box is shown again and the children follow. Its `from` is the node itself, while a cut
      // branch goes on from its parent.
      if (d + 1 >= limits_.generations && t_.has_children(v)) {
        pieces.push_back(Piece{v, true, static_cast<int32_t>(v), {}, {}, 0});
      }
    }
    pieces[index] = std::move(p);
  }

  const BookTree& t_;
  const BookLimits& limits_;
  std::vector<int8_t> depth_;
  std::vector<int32_t> residual_;
  std::vector<uint8_t> cut_;
  std::vector<uint32_t> window_;
};

// A chart being filled. weight counts records, spouses included, and is held to the limit of
// people; boxes counts descendants and is held to the least number.
struct Bin {
  std::vector<uint32_t> pieces;
  int32_t weight = 0;
  int32_t boxes = 0;
};

// A repeated root already has its box in another piece, so it is not counted again here, though
// its records do add to the weight.
int32_t boxes_of(const Piece& p) { return static_cast<int32_t>(p.nodes.size()) - (p.repeated ? 1 : 0); }

// First fit, the heaviest pieces first: every chart but the last is
// filled as far as the pieces' sizes allow.
std::vector<Bin> first_fit(const std::vector<Piece>& pieces, int32_t capacity) {
  std::vector<uint32_t> order(pieces.size());
  std::iota(order.begin(), order.end(), 0u);
  std::stable_sort(order.begin(), order.end(),
                   [&](uint32_t a, uint32_t b) { return pieces[a].weight > pieces[b].weight; });
  std::vector<Bin> bins;
  for (const uint32_t i : order) {
    // With a capacity of 10, weights 7, 5, 4, 3 give two charts: 7 and 3, then 5 and 4. A new
    // chart takes any piece, as the cutting kept each within the limit.
    auto fits = [&](const Bin& b) { return b.weight + pieces[i].weight <= capacity; };
    auto at = std::find_if(bins.begin(), bins.end(), fits);
    if (at == bins.end()) at = bins.insert(bins.end(), Bin{});
    at->pieces.push_back(i);
    at->weight += pieces[i].weight;
    at->boxes += boxes_of(pieces[i]);
  }
  return bins;
}

// A branch inside a piece: nodes [begin, end) of it.
struct Span {
  uint32_t piece = 0;
  size_t begin = 0, end = 0;
  int32_t weight = 0;
};

// The smallest branch of another chart that brings `small` up to the
// least number of boxes and leaves its own chart that many.
bool find_donor(const std::vector<Piece>& pieces, const std::vector<Bin>& bins, size_t small,
                const BookTree& t, const BookLimits& limits, Span* best) {
  const int32_t need = limits.min_boxes - bins[small].boxes;
  bool found = false;
  for (size_t b = 0; b < bins.size(); ++b) {
    if (b == small) continue;
    for (const uint32_t pi : bins[b].pieces) {
      const Piece& p = pieces[pi];
      // Starts at 1 so that a piece keeps its root and is never emptied. The branch of node i runs
      // on while the generations are deeper: in 0, 1, 2, 2, 1 the branch at index 1 ends before
      // index 4, three boxes.
      for (size_t i = 1; i < p.nodes.size(); ++i) {
        size_t j = i + 1;
        int32_t w = t.weight[p.nodes[i]];
        while (j < p.nodes.size() && p.generation[j] > p.generation[i]) w += t.weight[p.nodes[j++]];
        const auto n = static_cast<int32_t>(j - i);
        if (n < need || bins[b].boxes - n < limits.min_boxes) continue;
        if (bins[small].weight + w > limits.people) continue;
        if (found && n >= static_cast<int32_t>(best->end - best->begin)) continue;
        *best = Span{pi, i, j, w};
        found = true;
      }
    }
  }
  return found;
}

// Charts with fewer boxes than the least are given a branch of another.
void fill_small_charts(std::vector<Piece>& pieces, std::vector<Bin>& bins, const BookTree& t,
                       const BookLimits& limits) {
  for (size_t b = 0; b < bins.size(); ++b) {
    if (bins[b].boxes >= limits.min_boxes) continue;
    Span s;
    // Without a suitable donor the chart simply stays small.
    if (!find_donor(pieces, bins, b, t, limits, &s)) continue;
    Piece& from = pieces[s.piece];
    Piece moved{from.nodes[s.begin], false, t.parent[from.nodes[s.begin]], {}, {}, s.weight};
    // The moved branch becomes a piece of its own, so its generations are counted again from 0 at
    // its top: 2, 3, 3 becomes 0, 1, 1.
    const int8_t shift = from.generation[s.begin];
    for (size_t i = s.begin; i < s.end; ++i) {
      moved.nodes.push_back(from.nodes[i]);
      moved.generation.push_back(static_cast<int8_t>(from.generation[i] - shift));
    }
    const auto first = static_cast<std::ptrdiff_t>(s.begin);
    const auto last = static_cast<std::ptrdiff_t>(s.end);
    from.nodes.erase(from.nodes.begin() + first, from.nodes.begin() + last);
    from.generation.erase(from.generation.begin() + first, from.generation.begin() + last);
    from.weight -= s.weight;
    for (Bin& d : bins) {
      if (std::find(d.pieces.begin(), d.pieces.end(), s.piece) == d.pieces.end()) continue;
      d.weight -= s.weight;
      d.boxes -= static_cast<int32_t>(s.end - s.begin);
    }
    bins[b].pieces.push_back(static_cast<uint32_t>(pieces.size()));
    bins[b].weight += s.weight;
    bins[b].boxes += static_cast<int32_t>(s.end - s.begin);
    // Comes last, because `from` refers into this list and may dangle once it grows.
    pieces.push_back(std::move(moved));
  }
}

// Where a piece stands in the walk: a repeated root just after its box.
uint64_t walk_key(const Piece& p) { return uint64_t{p.root} * 2 + (p.repeated ? 1 : 0); }

}  // namespace

// Returns no charts for an empty tree, and fits == false with nothing cut when one node alone is
// over the limit. Pieces are sorted within each chart before the charts are sorted by their first
// piece, so the first chart opens with the root of the tree.
Packing pack_book(const BookTree& tree, const BookLimits& limits) {
  Packing out;
  if (tree.size() == 0) return out;
  for (const int32_t w : tree.weight) {
    if (w > limits.people) out.fits = false;
  }
  if (!out.fits) return out;
  out.pieces = Cutter(tree, limits).cut_all();
  std::vector<Bin> bins = first_fit(out.pieces, limits.people);
  fill_small_charts(out.pieces, bins, tree, limits);
  for (Bin& b : bins) {
    std::sort(b.pieces.begin(), b.pieces.end(),
              [&](uint32_t x, uint32_t y) { return walk_key(out.pieces[x]) < walk_key(out.pieces[y]); });
  }
  std::sort(bins.begin(), bins.end(), [&](const Bin& x, const Bin& y) {
    return walk_key(out.pieces[x.pieces[0]]) < walk_key(out.pieces[y.pieces[0]]);
  });
  for (Bin& b : bins) out.charts.push_back(std::move(b.pieces));
  return out;
}

// ---- the book of a person of a file ----------------------------------------

namespace {

// The family of a file as a tree: each descendant once, the first time the
// walk meets them.
struct FamilyTree {
  BookTree tree;
  std::vector<uint32_t> person;     // of each node
  std::vector<uint32_t> family;     // the family each node is a child of (the root: none)
  int people = 0;                   // distinct, descendants and spouses
};

class TreeBuilder {
 public:
  TreeBuilder(const File::Data& d, const Walk& judge, int generations)
      : d_(d), judge_(judge), generations_(generations), seen_(d.people.size(), 0) {}

  // Walks depth first with a stack of its own, so a long line of descent does not deepen the call
  // stack. A frame remembers which family and which child come next. The result is moved out, so a
  // builder serves for one call.
  FamilyTree build(uint32_t root) {
    add_node(root, -1, 0);
    std::vector<Frame> stack{Frame{0, d_.families_of.begin(root), nullptr, 0}};
    uint32_t next = NONE;
    while (!stack.empty()) {
      Frame& fr = stack.back();
      const uint32_t p = out_.person[fr.node];
      if (fr.family == d_.families_of.end(p)) {
        stack.pop_back();
        continue;
      }
      if (fr.child == nullptr) fr.child = d_.children.begin(*fr.family);
      const bool deeper = generations_ == 0 || fr.generation + 1 < generations_;
      while (deeper && fr.child != d_.children.end(*fr.family)) {
        const uint32_t c = *fr.child++;
        // Someone reached by two lines of descent, as when cousins marry, becomes a node only
        // once; this also ends the walk should the file's families form a loop.
        if ((seen_[c] & DESCENDANT) == 0 && !judge_.left_out(c)) {
          next = c;
          break;
        }
      }
      if (next == NONE) {
        ++fr.family;
        fr.child = nullptr;
        continue;
      }
      const Frame below{add_node(next, static_cast<int32_t>(fr.node), *fr.family), d_.families_of.begin(next),
                        nullptr, fr.generation + 1};
      next = NONE;
      stack.push_back(below);  // fr is not used after this
    }
    link_children(out_.tree);
    return std::move(out_);
  }

 private:
  static constexpr uint8_t DESCENDANT = 1, COUNTED = 2;
  static constexpr uint32_t NONE = 0xFFFFFFFF;
  struct Frame {
    uint32_t node;
    const uint32_t* family;
    const uint32_t* child;
    int generation;
  };

  uint32_t add_node(uint32_t p, int32_t parent, uint32_t family) {
    const auto node = static_cast<uint32_t>(out_.person.size());
    out_.person.push_back(p);
    out_.family.push_back(family);
    out_.tree.parent.push_back(parent);
    count(p);
    seen_[p] |= DESCENDANT;
    int32_t weight = 1;
    // Must count just the records that ChartWriter::emit() writes, or a chart could outgrow its
    // limit. A partner in two of the families counts twice here, but count() adds them to the
    // people once.
    for (const uint32_t* f = d_.families_of.begin(p); f != d_.families_of.end(p); ++f) {
      for (const uint32_t* q = d_.partners.begin(*f); q != d_.partners.end(*f); ++q) {
        if (*q == p || judge_.left_out(*q)) continue;
        ++weight;
        count(*q);
      }
    }
    out_.tree.weight.push_back(weight);
    return node;
  }
  void count(uint32_t p) {
    if ((seen_[p] & COUNTED) == 0) ++out_.people;
    seen_[p] |= COUNTED;
  }

  const File::Data& d_;
  const Walk& judge_;
  int generations_;
  std::vector<uint8_t> seen_;
  FamilyTree out_;
};

// The report's records of the charts: each piece's nodes as the walk
// writes them, the spouses of each marriage before its children.
class ChartWriter {
 public:
  ChartWriter(const File::Data& d, const Walk& judge, const FamilyTree& f, const Packing& k)
      : d_(d), judge_(judge), f_(f), k_(k), piece_of_(f.person.size(), -1), record_of_(f.person.size(), -1) {
    for (size_t i = 0; i < k.pieces.size(); ++i) {
      const Piece& p = k.pieces[i];
      // Skips a repeated root, so that piece_of_ keeps pointing to the piece where the box stands
      // first.
      for (size_t n = p.repeated ? 1 : 0; n < p.nodes.size(); ++n) piece_of_[p.nodes[n]] = static_cast<int32_t>(i);
    }
  }

  File::Book write() {
    File::Book book;
    std::vector<int32_t> chart_of_piece(k_.pieces.size(), -1);
    for (size_t c = 0; c < k_.charts.size(); ++c) {
      File::Chart chart;
      Walk w = judge_;
      w.entries.clear();
      for (const uint32_t pi : k_.charts[c]) {
        chart_of_piece[pi] = static_cast<int32_t>(c);
        const Piece& p = k_.pieces[pi];
        chart.branches.push_back(File::Branch{static_cast<int>(f_.person[p.root]), -1, -1});
        emit(w.entries, static_cast<int32_t>(pi), p.root, 0, p.repeated);
        chart.boxes += boxes_of(p);
      }
      for (const Entry& e : w.entries) chart.records.push_back(static_cast<int>(e.person));
      chart.report = write_report(d_, w);
      book.charts.push_back(std::move(chart));
    }
    // Where each branch goes on from: the chart of the piece that holds
    // the box, and its record there.
    for (size_t c = 0; c < k_.charts.size(); ++c) {
      for (size_t b = 0; b < k_.charts[c].size(); ++b) {
        // Needs a second pass, since a branch may go on from a chart that is written after its
        // own.
        const int32_t node = k_.pieces[k_.charts[c][b]].from;
        if (node < 0) continue;
        File::Branch& branch = book.charts[c].branches[b];
        branch.from_chart = chart_of_piece[static_cast<size_t>(piece_of_[static_cast<size_t>(node)])];
        branch.from_record = record_of_[static_cast<size_t>(node)];
      }
    }
    return book;
  }

 private:
  void emit(std::vector<Entry>& entries, int32_t piece, uint32_t node, int generation, bool repeated) {
    const uint32_t p = f_.person[node];
    // The index is taken before the push, so it is the record's place in the whole chart, counting
    // the pieces written ahead of this one.
    if (!repeated) record_of_[node] = static_cast<int32_t>(entries.size());
    entries.push_back(Entry{p, static_cast<int8_t>(generation), false});
    for (const uint32_t* fam = d_.families_of.begin(p); fam != d_.families_of.end(p); ++fam) {
      for (const uint32_t* q = d_.partners.begin(*fam); q != d_.partners.end(*fam); ++q) {
        if (*q != p && !judge_.left_out(*q)) entries.push_back(Entry{*q, static_cast<int8_t>(generation), true});
      }
      for (const uint32_t* c = f_.tree.begin(node); c != f_.tree.end(node); ++c) {
        // Children cut off or moved to another piece are passed over here and written with that
        // piece.
        if (f_.family[*c] == *fam && piece_of_[*c] == piece) emit(entries, piece, *c, generation + 1, false);
      }
    }
  }

  const File::Data& d_;
  const Walk& judge_;
  const FamilyTree& f_;
  const Packing& k_;
  std::vector<int32_t> piece_of_;   // the piece each node stands in (a repeated root: where it stands first)
  std::vector<int32_t> record_of_;  // its record in the report of that piece's chart
};

}  // namespace

File::Size File::family_size(int person, const Options& options, int generations) const {
  const auto root = static_cast<uint32_t>(person);
  const Walk judge = walk(*d_, options, root, 0, 1);
  const FamilyTree family = TreeBuilder(*d_, judge, generations).build(root);
  std::vector<int> depth(family.tree.size(), 1);
  int deepest = 1;
  // Parents have lower numbers than their children, so one pass settles every depth, the root
  // being 1.
  for (size_t n = 1; n < family.tree.size(); ++n) {
    depth[n] = depth[static_cast<size_t>(family.tree.parent[n])] + 1;
    deepest = std::max(deepest, depth[n]);
  }
  return Size{family.people, deepest};
}

Result File::book(int person, const Options& options, int generations, Book& out, std::string& notes) const {
  (void)notes;
  const Data& d = *d_;
  const auto root = static_cast<uint32_t>(person);
  // The walk of the root alone: it judges who may be living.
  const Walk judge = walk(d, options, root, 0, 1);
  if (judge.left_out(root)) {
    return Result{EXIT_USAGE, xref_text(d, root) + " " + display(d, root) +
                                  " may be living, and --living exclude leaves them out\n"};
  }
  const FamilyTree family = TreeBuilder(d, judge, generations).build(root);
  const Packing packing = pack_book(family.tree);
  if (!packing.fits) {
    for (size_t n = 0; n < family.tree.size(); ++n) {
      if (family.tree.weight[n] <= MAX_CHART_PEOPLE) continue;
      const uint32_t p = family.person[n];
      return Result{EXIT_TOO_LARGE, xref_text(d, p) + " " + display(d, p) + " alone with their spouses holds more than " +
                                        std::to_string(MAX_CHART_PEOPLE) + " people\n"};
    }
  }
  out = ChartWriter(d, judge, family, packing).write();
  // Counts each person once over the whole book, so it can be less than the records of all the
  // charts together.
  out.people = family.people;
  out.descendants = static_cast<int>(family.tree.size());
  return Result{};
}

}  // namespace kin::gedcom

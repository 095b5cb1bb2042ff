// What a book of charts holds besides the charts' pages: the overview of
// its charts and how they join, and the name index. The program that cuts
// the family into charts fills them; the PDF writer sets them.
#pragma once

#include <string>
#include <vector>

namespace kin::preview {

// One chart as the overview lists it.
struct BookChart {
  std::string branches;  // whose branches it holds: "Peter HOLT, Ida HOLT"
  int from_chart = 0;    // the chart (from 1) it hangs from in the tree; 0 for the first
  std::string hangs;     // where it hangs: "chart 1, sheet 3", or empty
  int people = 0;        // records: descendants and spouses
  int boxes = 0;
  int pages = 0;         // its sheets or tiles
};

// One line of the name index, in the order it stands.
struct IndexEntry {
  std::string name;   // as printed in the box (UTF-8)
  std::string years;  // "1801-1870", "1801-", or empty
  std::string where;  // "chart 3, sheet 2"
};

struct BookContents {
  std::string title;               // "Descendants of Anna MILLER"
  std::string summary;             // "65 people in 3 charts"
  std::vector<BookChart> charts;   // empty: no overview (a single chart's index)
  std::vector<IndexEntry> index;   // empty: no index
};

}  // namespace kin::preview

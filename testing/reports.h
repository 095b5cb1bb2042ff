// Reports the tests read: the worked example, families of a chosen number
// of units, and a report of a chosen number of people.
#pragma once

#include <string>

namespace kin::fakes {

// The report of the README: two spouses of Peter, the first the mother of
// Ida; a chart of two units (Ida, Rosa).
inline const std::string kWorkedExample =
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

// A root, its spouse and `leaves` childless children, with DOS line ends:
// a chart of `leaves` units.
inline std::string family(int leaves) {
  std::string s =
      "        HEARTH LINE  Descendants of Anna MILLER\r\n"
      "        ==========================================\r\n"
      "\r\n"
      " MILLER, Anna (#1) b. 1801; d. 1870.\r\n"
      " sp-HOLT, Jacob (#2) b. 1798.\r\n";
  for (int i = 0; i < leaves; ++i) {
    s += " |  1-HOLT, Child" + std::string(1, static_cast<char>('A' + i % 26)) + " (#" +
         std::to_string(i + 3) + ") b. " + std::to_string(1825 + i) + ".\r\n";
  }
  return s;
}

// n person lines: a root and n - 1 children.
inline std::string people(int n) {
  std::string s = " ROOT, Anna (#1) b. 1801.\n";
  for (int i = 1; i < n; ++i) s += " |  1-CHILD, Ann (#2) b. 1830.\n";
  return s;
}

}  // namespace kin::fakes

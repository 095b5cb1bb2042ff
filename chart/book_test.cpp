// The name index of kinprint-chart's books and --index: everyone shown in
// a box, sorted by surname and given name with accents and case ignored,
// with the years and the sheet the box stands on.
#include "chart/book.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "compose/text_line.h"
#include "layout/slot_table.h"
#include "platform/memory_source.h"
#include "report/read_report.h"

namespace kin::chart {
namespace {

std::unique_ptr<Run> laid_out(const std::string& report) {
  auto run = std::make_unique<Run>();
  SpanSource in(reinterpret_cast<const uint8_t*>(report.data()), report.size());
  EXPECT_EQ(read_report(in, run->people), 0);
  cut_event_texts(run->people);
  clear_slot_table(run->slots);
  assign_slots(run->people, run->slots, Roots::kEvery);
  return run;
}

TEST(NameIndex, SortsBySurnameThenGivenNameIgnoringAccentsAndCase) {
  // Code page 437: 0x9A is U with diaeresis, 0x99 O with diaeresis.
  const auto run = laid_out(
      " MILLER, Zoe (#1) b. 1801; d. 1870.\n"
      " sp-ABEL, Carl (#2) b. 1799.\n"
      " |  1-M\x9aLLER, Hans (#3) d. 1900.\n"
      " |  1-MUNRO, Amy (#4)\n"
      " |  1-\x99STER, Olof (#5) b. 1830.\n"
      " |  1-miller, Anna (#6)\n");
  NameIndex index;
  Options o;
  index.add(*run, 3, Places(o, o.picture.output));
  std::vector<std::string> order;
  for (const preview::IndexEntry& e : index.sorted()) order.push_back(e.name + "|" + e.years + "|" + e.where);
  EXPECT_EQ(order, (std::vector<std::string>{
                       "Carl ABEL|1799-|chart 3, sheet 1",
                       "Anna miller||chart 3, sheet 1",
                       "Zoe MILLER|1801-1870|chart 3, sheet 1",
                       "Hans M\u00dcLLER|-1900|chart 3, sheet 1",
                       "Amy MUNRO||chart 3, sheet 1",
                       "Olof \u00d6STER|1830-|chart 3, sheet 1",
                   }));
}

// A birth "bet 1857 and 1858" was indexed 1858-: the years of a range
// are its first.
TEST(NameIndex, TheYearsOfARangeAreItsFirst) {
  const auto run = laid_out(
      " ADAMS, Ann (#1) b. bet 1857 and 1858; d. 1919~1920.\n"
      " |  1-BAKER, Bob (#2) b. 12 Mar 1880; d. aft 1950.\n"
      " |  1-CLARK, Cy (#3) b. 876~879.\n");
  NameIndex index;
  Options o;
  index.add(*run, 1, Places(o, o.picture.output));
  std::vector<std::string> years;
  for (const preview::IndexEntry& e : index.sorted()) years.push_back(e.name + "|" + e.years);
  EXPECT_EQ(years, (std::vector<std::string>{"Ann ADAMS|1857-1919", "Bob BAKER|1880-1950", "Cy CLARK|876-"}));
}

TEST(NameIndex, LocatesEachBoxOnItsSheet) {
  // Seven children: the seventh stands on the second sheet of six units.
  std::string report = " ROOT, Ann (#1)\n";
  for (int k = 1; k <= 7; ++k) report += " |  1-KID, No" + std::string(1, static_cast<char>('A' + k)) + " (#" + std::to_string(k + 1) + ")\n";
  const auto run = laid_out(report);
  NameIndex index;
  Options o;
  o.ibm = true;
  index.add(*run, 1, Places(o, o.picture.output));
  const std::vector<preview::IndexEntry> e = index.sorted();
  ASSERT_EQ(e.size(), 8u);
  EXPECT_EQ(e[6].name, "NoH KID");
  EXPECT_EQ(e[6].where, "chart 1, sheet 2");
  EXPECT_EQ(e[5].where, "chart 1, sheet 1");
}

}  // namespace
}  // namespace kin::chart

// The print run's own work: the countdown and the set-up and finish bytes
// around the units, on slot tables without people (blank units).
#include "print/print_run.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "print/ibm8/band_printer.h"
#include "print/lq24/band_printer.h"
#include "testing/console_text.h"
#include "testing/fake_platform.h"

namespace kin {
namespace {

using fakes::countdown;
using fakes::FakePlatform;

class PrintRunTest : public ::testing::TestWithParam<int> {};

TEST_P(PrintRunTest, CountsDownAndFramesTheUnits) {
  const int units = GetParam();
  for (const Build* build : {&ibm8::BUILD, &lq24::BUILD}) {
    FakePlatform fake;
    auto run = std::make_unique<kin::Run>();
    run->platform = fake.platform();
    clear_slot_table(run->slots);
    run->slots.last_unit = static_cast<int16_t>(units - 1);
    print_run(*run, *build);
    run->printer.flush();

    EXPECT_EQ(fake.console.output, countdown(units));
    const std::string& out = fake.printer.bytes;
    ASSERT_EQ(out.size(), 3 + units * build->unit_bytes + 3);
    EXPECT_EQ(out.substr(0, 3), "\x1b\x33\x18");
    EXPECT_EQ(out.substr(out.size() - 3), "\x1b\x32\x0c");
    // Blank units are byte for byte the same.
    EXPECT_EQ(out.substr(3, build->unit_bytes), out.substr(3 + (units - 1) * build->unit_bytes, build->unit_bytes));
    EXPECT_EQ(fake.console.key_mode_depth, 0);
    EXPECT_EQ(fake.console.key_mode_entries, 1);
  }
}

// One unit shows the single count "  0" (the count 0 is a digit, not blanks);
// three digits fill the field without a leading blank.
INSTANTIATE_TEST_SUITE_P(Units, PrintRunTest, ::testing::Values(1, 3, 12, 150));

}  // namespace
}  // namespace kin

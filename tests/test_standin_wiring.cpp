// The stand-ins' own copy of the README's wiring tables (tests/standin/readme_wiring.h), row for
// row: the end-to-end tests find a wrong pin in the program only as long as the stand-ins wire
// the adapter as the user does, from the README.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/standin/readme_wiring.h"
#include "tests/support/readme.h"

namespace {

using standin::wiring::Row;

struct Table {
  const char* heading;
  std::size_t place, line, rest, port_pin;  // the README's columns
  std::vector<Row> copy;
};

TEST(StandinWiring, TheCopyIsTheReadmesTables) {
  const Table tables[] = {
      {"### On an FT232H", 0, 1, 2, 3,
       {std::begin(standin::wiring::ftdi_rows), std::end(standin::wiring::ftdi_rows)}},
      {"### On a Raspberry Pi's GPIO header", 1, 2, 3, 4,
       {std::begin(standin::wiring::gpio_rows), std::end(standin::wiring::gpio_rows)}},
  };
  for (const Table& t : tables) {
    SCOPED_TRACE(t.heading);
    const auto rows = rig::readme_table(t.heading);
    ASSERT_FALSE(rows.empty()) << "no table in README.md";
    std::size_t k = 0;
    for (std::size_t r = 1; r < rows.size(); ++r) {
      const auto& row = rows[r];
      ASSERT_GT(row.size(), t.port_pin) << "README row " << r;
      if (row[t.line] == "not connected" || row[t.line] == "ground") continue;
      ASSERT_LT(k, t.copy.size()) << "README row " << r << " (" << row[t.line]
                                  << ") is missing from the copy";
      const Row& c = t.copy[k++];
      EXPECT_EQ(row[t.place], c.place) << row[t.line];
      EXPECT_EQ(row[t.line], c.line) << row[t.place];
      EXPECT_EQ(row[t.rest], c.rest) << row[t.line];
      EXPECT_EQ(row[t.port_pin], std::to_string(c.port_pin)) << row[t.line];
      EXPECT_NE(standin::wiring::port_pin(c.port_pin), nullptr) << row[t.line];
    }
    EXPECT_EQ(k, t.copy.size()) << "the copy has rows the README lacks";
  }
}

}  // namespace

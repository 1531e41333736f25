// Link and velocity cards.

#include <gtest/gtest.h>

#include "cards.h"
#include "deck_capture.h"

using test_support::expect_records;

// The expected records below are written field by field, one literal a
// field, so that each column can be checked by eye: laid out by hand.
// clang-format off
TEST(LinkCards, GroupCountAndNodeLines) {
  static const int32_t nodes[] = {4, 9};
  expect_records([](int32_t& f) { write_card_nglk(0, f); }, {"NGLK     0"});
  expect_records([](int32_t& f) { write_card_plnk(1, 2, nodes, 111000, f); },
                 {"NPLNK    1      2", "PLNK          5111000", "PLNK         10111000"});
  struct Case {
    int32_t code;
    const char* line;
  };
  // the code keeps its leading zeros; too wide or negative gives asterisks
  const Case codes[] = {{1000, "PLNK          5001000"},
                        {0, "PLNK          5000000"},
                        {-1, "PLNK          5******"},
                        {1000000, "PLNK          5******"}};
  for (const auto& c : codes) {
    SCOPED_TRACE(c.line);
    expect_records([&](int32_t& f) { write_card_plnk(3, 1, nodes, c.code, f); },
                   {"NPLNK    3      1", c.line});
  }
  // the header stands for any count
  expect_records([](int32_t& f) { write_card_plnk(2, 0, nullptr, 111000, f); }, {"NPLNK    2      0"});
  expect_records([](int32_t& f) { write_card_plnk(2, -3, nullptr, 111000, f); }, {"NPLNK    2     -3"});
}

TEST(LinkCards, Velocity) {
  static const float velocity[] = {1.0f, -0.5f, 0.0f};
  expect_records([](int32_t& f) { write_card_vel(3, velocity, f); },
                 {"VEL  " "    3" " 0.10000000E+01" "-0.50000000E+00" " 0.00000000E+00"});
}
// clang-format on

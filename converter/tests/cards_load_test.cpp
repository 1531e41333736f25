// Load cards: the interval line forms, group headers and curves, one line
// per loaded node or face, and the failure of every line in turn.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cards.h"
#include "deck_capture.h"

using test_support::expect_nothing;
using test_support::expect_records;

namespace {

// Interval entry e (1-based) holds the value e and the integer 100 e. The
// pairs below are entries 2 to 13 as an interval line shows them.
const float kValues[13] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13};
const int32_t kInts[13] = {100, 200, 300, 400, 500, 600, 700, 800, 900, 1000, 1100, 1200, 1300};
const std::string P2 = "  0.2000000E+01       200", P3 = "  0.3000000E+01       300",
                  P4 = "  0.4000000E+01       400", P5 = "  0.5000000E+01       500",
                  P6 = "  0.6000000E+01       600", P7 = "  0.7000000E+01       700",
                  P8 = "  0.8000000E+01       800", P9 = "  0.9000000E+01       900",
                  P10 = "  0.1000000E+02      1000", P11 = "  0.1100000E+02      1100",
                  P12 = "  0.1200000E+02      1200", P13 = "  0.1300000E+02      1300";
const std::string kTwoPairGap(20, ' ');
const std::string kOnePairGap(40, ' ');

void kukan(int32_t n, int32_t& f) { write_card_kukan(n, kValues, kInts, f); }

}  // namespace

// The expected records below are written field by field, one literal a
// field, so that each column can be checked by eye: laid out by hand.
// clang-format off
TEST(LoadCards, IntervalLines) {
  struct Case {
    int32_t n;
    std::vector<std::string> records;
  };
  const Case cases[] = {
      {2, {"KUKAN" + P2 + kOnePairGap + " "}},
      {3, {"KUKAN" + P2 + P3 + kTwoPairGap + " "}},
      {4, {"KUKAN" + P2 + P3 + P4 + " "}},
      {5, {"KUKAN" + P2 + P3 + P4 + " ", "KUKAN" + P5 + kOnePairGap + " "}},
      {11,
       {"KUKAN" + P2 + P3 + P4 + " ", "KUKAN" + P5 + P6 + P7 + " ", "KUKAN" + P8 + P9 + P10 + " ",
        "KUKAN" + P11 + kOnePairGap + " "}},
      {12,
       {"KUKAN" + P2 + P3 + P4 + " ", "KUKAN" + P5 + P6 + P7 + " ", "KUKAN" + P8 + P9 + P10 + " ",
        "KUKAN" + P11 + P12 + kTwoPairGap + " "}},
      {13,
       {"KUKAN" + P2 + P3 + P4 + " ", "KUKAN" + P5 + P6 + P7 + " ", "KUKAN" + P8 + P9 + P10 + " ",
        "KUKAN" + P11 + P12 + P13 + " "}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.n);
    expect_records([&](int32_t& f) { kukan(c.n, f); }, c.records);
  }
  // entry 1 is never written, and n beyond 13 writes nothing either
  for (const int32_t n : {1, 0, -4, 14}) {
    SCOPED_TRACE(n);
    expect_nothing([n](int32_t& f) { kukan(n, f); });
  }
}

TEST(LoadCards, GroupHeadersAndCurves) {
  static const float times[] = {0.0f, 1.5f};
  static const float values[] = {-2.0f, 0.1f};
  expect_records([](int32_t& f) { write_card_ngld(3, f); }, {"NGLD     3"});
  expect_records([](int32_t& f) { write_card_ngld(123456, f); }, {"NGLD *****"});
  expect_records([](int32_t& f) { write_card_nload(1, 0, 25, f); },
                 {"NLOAD" "    1" "    0" "        25"});
  expect_records([](int32_t& f) { write_card_nload(2, 12, 0, f); },
                 {"NLOAD" "    2" "   12" "         0"});
  expect_records([](int32_t& f) { write_card_tblld(2, times, values, f); },
                 {"TBLLD" "  0.0000000E+00" " -0.2000000E+01",
                  "TBLLD" "  0.1500000E+01" "  0.1000000E+00"});
  for (const int32_t n : {0, -1}) expect_nothing([n](int32_t& f) { write_card_tblld(n, nullptr, nullptr, f); });
}

TEST(LoadCards, NodeAndFaceLines) {
  expect_records([](int32_t& f) { write_card_force(0, 1.0f, 2.0f, 3.0f, -4.0f, 5.0f, 6.0f, f); },
                 {"FORCE" "         1" " 0.10000000E+01" " 0.20000000E+01" " 0.30000000E+01"
                  "-0.40000000E+01" " 0.50000000E+01" " 0.60000000E+01"});
  // three trailing zeros whatever the group holds
  expect_records([](int32_t& f) { write_card_disp(9, 1.5f, -2.25f, 0.0f, f); },
                 {"DISP " "        10" " 0.15000000E+01" "-0.22500000E+01" " 0.00000000E+00"
                  " 0.00000000E+00" " 0.00000000E+00" " 0.00000000E+00"});
  expect_records([](int32_t& f) { write_card_press(0, 2, 1, 2.5f, f); },
                 {"PRESS" "         1" "         3" "         2" " 0.25000000E+01"});
  // the direction integers go out as stored, the node plus 1
  expect_records([](int32_t& f) { write_card_dirfc(4, 0, 3, -1.0f, f); },
                 {"DIRFC" "         5" "         0" "         3" "-0.10000000E+01"});
  expect_records([](int32_t& f) { write_card_load(f); }, {"LOAD     1    1"});
}
// clang-format on

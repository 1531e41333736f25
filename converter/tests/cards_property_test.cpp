// Property cards: which array lands in which columns, the one-column
// attribute fields, the truss tables and the failure of every line in turn.

#include <gtest/gtest.h>

#include <bit>
#include <string>
#include <vector>

#include "cards.h"
#include "deck_capture.h"

using test_support::expect_nothing;
using test_support::expect_records;

namespace {

// Two elements. Element 1: attributes 1 and 3, group 0, array k holds
// k + 0.5 (array 6: the integer 7). Element 2: attributes 0 and -1, group 12,
// array k holds -100 k (array 0: negative zero; array 6: the integer 10).
struct Elements {
  std::vector<int32_t> attr1{1, 0}, attr2{3, -1}, group{0, 12};
  std::vector<Cell> extra[12];
  Elements() {
    for (int k = 0; k < 12; ++k)
      extra[k] = {Cell::of(static_cast<float>(k) + 0.5f),
                  Cell::of(-100.0f * static_cast<float>(k))};
    extra[6] = {Cell::of(int32_t{7}), Cell::of(int32_t{10})};
  }
  const Cell* x(int k) const { return extra[k].data(); }
};

const Elements& elements() {
  static const Elements e;
  return e;
}

}  // namespace

// The expected records below are written field by field, one literal a
// field, so that each column can be checked by eye: laid out by hand.
// clang-format off
TEST(PropertyCards, SolidAndShellLines) {
  const Elements& e = elements();
  // columns 21-110: arrays 1, 0, 5, 2, 3, 4, then V1 7, 8, 9 or V2 10, 11, 9
  const std::string v1_values1 = " 1.500E+00 5.000E-01 5.500E+00 2.500E+00 3.500E+00 4.500E+00"
                                 " 7.500E+00 8.500E+00 9.500E+00";
  const std::string v1_values2 = "-1.000E+02 0.000E+00-5.000E+02-2.000E+02-3.000E+02-4.000E+02"
                                 "-7.000E+02-8.000E+02-9.000E+02";
  const std::string v2_values1 = " 1.500E+00 5.000E-01 5.500E+00 2.500E+00 3.500E+00 4.500E+00"
                                 " 1.050E+01 1.150E+01 9.500E+00";
  const std::string v2_values2 = "-1.000E+02 0.000E+00-5.000E+02-2.000E+02-3.000E+02-4.000E+02"
                                 "-1.000E+03-1.100E+03-9.000E+02";
  expect_records(
      [&](int32_t& f) {
        write_card_propt_solid1(2, e.attr1.data(), e.attr2.data(), e.x(0), e.x(1), e.x(2), e.x(3),
                                e.x(4), e.x(5), e.x(6), e.x(7), e.x(8), e.x(9), f);
      },
      {"PROPT1 372         1" + v1_values1, "PROPT0 **2         2" + v1_values2});
  expect_records(
      [&](int32_t& f) {
        write_card_propt_shell1(2, e.attr1.data(), e.attr2.data(), e.x(0), e.x(1), e.x(2), e.x(3),
                                e.x(4), e.x(5), e.x(6), e.x(7), e.x(8), e.x(9), f);
      },
      {"PROPT1 371         1" + v1_values1, "PROPT0 **1         2" + v1_values2});
  expect_records(
      [&](int32_t& f) {
        write_card_propt_solid2(2, e.attr1.data(), e.group.data(), e.attr2.data(), e.x(0), e.x(1),
                                e.x(2), e.x(3), e.x(4), e.x(5), e.x(6), e.x(10), e.x(11), e.x(9),
                                f);
      },
      {"PROPT10372         1" + v2_values1, "PROPT0***2         2" + v2_values2});
  expect_records(
      [&](int32_t& f) {
        write_card_propt_shell2(2, e.attr1.data(), e.group.data(), e.attr2.data(), e.x(0), e.x(1),
                                e.x(2), e.x(3), e.x(4), e.x(5), e.x(6), e.x(10), e.x(11), e.x(9),
                                f);
      },
      {"PROPT10371         1" + v2_values1, "PROPT0***1         2" + v2_values2});
}

TEST(PropertyCards, RubberGapAndTrussLines) {
  const Elements& e = elements();
  // columns 21-60: arrays 2, 3, 5, 0; columns 81-100: arrays 10, 11
  expect_records(
      [&](int32_t& f) {
        write_card_propt_rubb(2, e.attr1.data(), e.group.data(), e.x(2), e.x(3), e.x(0), e.x(5),
                              e.x(10), e.x(11), f);
      },
      {"PROPT100 4         1" " 2.500E+00 3.500E+00 5.500E+00 5.000E-01" "                    "
       " 1.050E+01 1.150E+01",
       "PROPT0*0 4         2" "-2.000E+02-3.000E+02-5.000E+02 0.000E+00" "                    "
       "-1.000E+03-1.100E+03"});
  static const float vector2[] = {1.0f, 2.0f, 3.0f,  -4.0f, 1.5e-7f, 0.0f};
  static const float value2[] = {0.25f, 9.9996f};
  expect_records([](int32_t& f) { write_card_propt_gap1(2, vector2, value2, f); },
                 {"PROPT  0 3         1" " 1.000E+00 2.000E+00 3.000E+00 2.500E-01",
                  // rounding carries into a new digit
                  "PROPT  0 3         2" "-4.000E+00 1.500E-07 0.000E+00 1.000E+01"});
  static const int32_t table_no[] = {0, 9999, -1000};
  expect_records([](int32_t& f) { write_card_propt_truss(3, table_no, f); },
                 {"PROPT   05         1", "PROPT99995         2", "PROPT****5         3"});
}

TEST(PropertyCards, TrussTables) {
  static const double points[] = {0.0, 1.5,  1.0e100, -2.0};
  expect_records([](int32_t& f) { write_card_trstb(std::bit_cast<float>(int32_t{3}), 2, points, f); },
                 {"TRSTB    3    2",
                  " 0.00000000E+00 1.50000000E+00",
                  // a three-digit exponent drops the letter
                  " 1.00000000+100-2.00000000E+00"});
  expect_records([](int32_t& f) { write_card_trstb(std::bit_cast<float>(int32_t{12}), 0, nullptr, f); },
                 {"TRSTB   12    0"});
  expect_records([](int32_t& f) { write_card_trstb(std::bit_cast<float>(int32_t{1}), -5, nullptr, f); },
                 {"TRSTB    1   -5"});
}

TEST(PropertyCards, NoLinesForCountsOfZeroOrLess) {
  const Cell* z = nullptr;
  const int32_t* i = nullptr;
  for (const int32_t n : {0, -2}) {
    SCOPED_TRACE(n);
    expect_nothing([&](int32_t& f) { write_card_propt_solid1(n, i, i, z, z, z, z, z, z, z, z, z, z, f); });
    expect_nothing([&](int32_t& f) { write_card_propt_shell1(n, i, i, z, z, z, z, z, z, z, z, z, z, f); });
    expect_nothing([&](int32_t& f) { write_card_propt_solid2(n, i, i, i, z, z, z, z, z, z, z, z, z, z, f); });
    expect_nothing([&](int32_t& f) { write_card_propt_shell2(n, i, i, i, z, z, z, z, z, z, z, z, z, z, f); });
    expect_nothing([&](int32_t& f) { write_card_propt_rubb(n, i, i, z, z, z, z, z, z, f); });
    expect_nothing([&](int32_t& f) { write_card_propt_gap1(n, nullptr, nullptr, f); });
    expect_nothing([&](int32_t& f) { write_card_propt_truss(n, i, f); });
  }
}
// clang-format on

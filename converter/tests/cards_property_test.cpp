// Property cards: which array lands in which columns, the one-column
// attribute fields, the truss tables and the failure of every line in turn.

#include <gtest/gtest.h>

#include <bit>
#include <string>
#include <string_view>
#include <vector>

#include "card_layout.h"
#include "card_records.h"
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

// Lines whose values repeat those of the line before take its text: runs of
// equal values, values that differ in one array only, the two zeros and two
// NaNs (equal texts, other bits) and whole lines that come back later give
// the lines the general layout writes, on one thread and on several.
TEST(PropertyCards, RepeatedValuesGiveTheLinesOfTheGeneralLayout) {
  const float nan1 = std::bit_cast<float>(0x7fc00001u), nan2 = std::bit_cast<float>(0xffc00000u);
  const float pool[] = {1.5f, 1.5f, -0.0f, 0.0f, nan1, nan2, 2.0e30f, 1.0e-45f};
  constexpr int n = 64;
  std::vector<int32_t> attr1(n), attr2(n), group(n);
  std::vector<Cell> x[12];
  for (auto& a : x) a.resize(n);
  for (int i = 0; i < n; ++i) {
    attr1[i] = i % 3;
    attr2[i] = 1;
    group[i] = i / 7;
    for (int k = 0; k < 12; ++k) {
      // most lines repeat the line before; some change one array, some all
      const int pick = i % 11 == 0                    ? (i + k) % 8
                       : i % 3 == 0 && k == (i / 3) % 12 ? (i + 1) % 8
                                                          : (i / 11) % 8;
      x[k][i] = Cell::of(pool[pick]);
    }
    x[6][i] = Cell::of(int32_t{i % 4});
  }
  // the whole line's general layout: the writer's head, then its values
  using namespace card_records;
  const auto line = [](std::string_view head) {
    return Layout(std::string(head) + "," + std::string(ProptValues::text));
  };
  const Layout v1 = line(ProptHead1::text), v2 = line(ProptHead2::text);
  std::vector<std::string> solid1, solid2;
  for (int i = 0; i < n; ++i) {
    const auto f = [&](int k) { return x[k][i].f32(); };
    solid1.push_back(format_record(v1, attr1[i], attr2[i], x[6][i].i32(), 2, i + 1, f(1), f(0),
                                   f(5), f(2), f(3), f(4), f(7), f(8), f(9)));
    solid2.push_back(format_record(v2, attr1[i], group[i], attr2[i], x[6][i].i32(), 2, i + 1,
                                   f(1), f(0), f(5), f(2), f(3), f(4), f(10), f(11), f(9)));
  }
  const auto a = [&](int k) { return x[k].data(); };
  expect_records(
      [&](int32_t& f) {
        write_card_propt_solid1(n, attr1.data(), attr2.data(), a(0), a(1), a(2), a(3), a(4),
                                a(5), a(6), a(7), a(8), a(9), f);
      },
      solid1);
  expect_records(
      [&](int32_t& f) {
        write_card_propt_solid2(n, attr1.data(), group.data(), attr2.data(), a(0), a(1), a(2),
                                a(3), a(4), a(5), a(6), a(10), a(11), a(9), f);
      },
      solid2);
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

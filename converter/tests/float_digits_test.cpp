// The short digit step of single-precision values against std::to_chars,
// which rounds the exact binary value once: on edge cases (powers of ten and
// their neighbours, exact ties, the float range's ends) and on random floats;
// and whole E fields of random floats against a plain to_chars layout.

#include <gtest/gtest.h>

#include <bit>
#include <cfloat>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "card_layout.h"
#include "e_field_reference.h"
#include "float_digits.h"

namespace {

using float_digits::round_significant;

// to_chars' scientific digits of a > 0 with n significant digits.
struct Decimal {
  uint64_t digits;
  int32_t exponent;
};
Decimal reference(float a, int32_t n) {
  char text[64];
  const auto r = std::to_chars(text, text + sizeof text, a, std::chars_format::scientific, n - 1);
  *r.ptr = '\0';
  Decimal d{0, 0};
  const char* p = text;
  for (; *p != 'e'; ++p)
    if (*p != '.') d.digits = d.digits * 10 + static_cast<uint64_t>(*p - '0');
  d.exponent = std::atoi(p + 1);
  return d;
}

// The values of the deck: every float from 1e-12 to 1e12 must take the short
// way (the scaling reaches 10^(n-23)..10^(n+21) and n <= 9).
bool in_deck_range(float a) { return a >= 1e-12f && a <= 1e12f; }

// Checks one value at n digits; returns false on a mismatch (reported).
bool agrees(float a, int32_t n) {
  uint32_t digits = 0;
  int32_t exponent = 0;
  if (!round_significant(a, n, digits, exponent)) {
    EXPECT_FALSE(in_deck_range(a)) << "no digits for " << a << " at n = " << n;
    return !in_deck_range(a);
  }
  const Decimal want = reference(a, n);
  EXPECT_EQ(digits, want.digits) << std::hexfloat << a << " at n = " << n;
  EXPECT_EQ(exponent, want.exponent) << std::hexfloat << a << " at n = " << n;
  return digits == want.digits && exponent == want.exponent;
}

TEST(FloatDigits, WorkedExamples) {
  struct Case {
    float value;
    int32_t n;
    uint32_t digits;
    int32_t exponent;
  };
  const Case cases[] = {
      {123.456789f, 9, 123456787, 2},
      {123.456789f, 8, 12345679, 2},
      {0.1f, 9, 100000001, -1},  // its own binary value, not "0.1"
      {2.0f, 7, 2000000, 0},
      // ties go to the even digit, from the exact binary value
      {1.0625f, 4, 1062, 0},
      {1.1875f, 4, 1188, 0},
      {0.5625f, 3, 562, -1},
      {2.5f, 1, 2, 0},
      {3.5f, 1, 4, 0},
      {12345.0f, 4, 1234, 4},
      {12355.0f, 4, 1236, 4},
      {1000.5f, 4, 1000, 3},
      {1001.5f, 4, 1002, 3},
      // just off a tie: 9.9995f is 9.99950027..., 1.0005f is 1.00049996...
      {9.9995f, 4, 1000, 1},
      {1.0005f, 4, 1000, 0},
      // a carry into a new leading digit raises the exponent
      {9.9996f, 4, 1000, 1},
      {0.99996f, 3, 100, 0},
      {999999.94f, 6, 100000, 6},
      {1.5e-7f, 4, 1500, -7},
      {1234.5677f, 4, 1235, 3},
  };
  for (const Case& c : cases) {
    uint32_t digits = 0;
    int32_t exponent = 0;
    ASSERT_TRUE(round_significant(c.value, c.n, digits, exponent)) << c.value;
    EXPECT_EQ(digits, c.digits) << c.value << " at n = " << c.n;
    EXPECT_EQ(exponent, c.exponent) << c.value << " at n = " << c.n;
  }
}

TEST(FloatDigits, EdgesAgreeWithToChars) {
  std::vector<float> values = {FLT_MIN,
                               FLT_MAX,
                               std::nextafter(FLT_MIN, 1.0f),
                               std::nextafter(FLT_MAX, 0.0f),
                               1.0f,
                               16777215.0f,
                               16777216.0f,
                               1e-12f,
                               1e12f};
  // every power of ten of the float range and the floats on either side
  for (int j = -37; j <= 38; ++j) {
    const float p = std::pow(10.0f, static_cast<float>(j));
    const float near = static_cast<float>(std::pow(10.0, j));
    for (float x : {p, near}) {
      values.push_back(x);
      values.push_back(std::nextafter(x, 0.0f));
      values.push_back(std::nextafter(x, FLT_MAX));
      values.push_back(std::nextafter(std::nextafter(x, 0.0f), 0.0f));
    }
  }
  // ties: m / 2^j at every number of digits, whose decimal forms end in 5
  for (uint32_t m = 1; m < 4096; m += 2)
    for (int j = 1; j <= 16; ++j) values.push_back(std::ldexp(static_cast<float>(m), -j));
  // values just below 10^k that round up onto it at n digits: 9.995, 99.95, ...
  for (int j = -12; j <= 12; ++j)
    for (int n = 1; n <= 9; ++n) {
      const double below = std::pow(10.0, j) * (1.0 - 0.5 * std::pow(10.0, -n));
      const float f = static_cast<float>(below);
      for (float x : {f, std::nextafter(f, 0.0f), std::nextafter(f, FLT_MAX)}) values.push_back(x);
    }
  for (float v : values)
    for (int32_t n = 1; n <= float_digits::kMaxDigits; ++n) ASSERT_TRUE(agrees(v, n));
}

// Floats whose scaled double lands exactly on a midpoint whole + 0.5 while
// the exact scaled value does not: only the sign of the scaling error rounds
// them right. A search of every float found such values at 8 and 9 digits only.
TEST(FloatDigits, MidpointsThatOnlyTheScalingErrorDecides) {
  struct Case {
    uint32_t bits;
    int32_t n;
  };
  const Case cases[] = {
      {0x304cfac3u, 8}, {0x670442d3u, 8}, {0x70270c00u, 8}, {0x70fa9200u, 8},  // scaled value above
      {0x298bbed6u, 9}, {0x29d3d951u, 9}, {0x2a0bbed6u, 9}, {0x2ad19e41u, 9},  // scaled value below
  };
  for (const Case& c : cases)
    EXPECT_TRUE(agrees(std::bit_cast<float>(c.bits), c.n)) << std::hex << c.bits;
}

// A quick, deterministic sample of all positive normal floats; the whole set
// was checked once for every n, which takes minutes.
TEST(FloatDigits, RandomFloatsAgreeWithToChars) {
#ifdef NDEBUG
  constexpr int kValues = 3'000'000;
#else
  constexpr int kValues = 300'000;  // the sanitizer build is many times slower
#endif
  std::mt19937 rng(20261226);
  // the positive normal floats, uniform in their bits; every other one taken
  // from the deck's usual magnitudes 1e-9..1e9
  std::uniform_int_distribution<uint32_t> all(0x00800000u, 0x7f7fffffu);
  std::uniform_int_distribution<uint32_t> usual(std::bit_cast<uint32_t>(1e-9f),
                                                std::bit_cast<uint32_t>(1e9f));
  const int32_t deck_digits[] = {3, 4, 7, 8, 9};
  int mismatches = 0;
  for (int i = 0; i < kValues && mismatches < 10; ++i) {
    const float a = std::bit_cast<float>((i & 1) ? all(rng) : usual(rng));
    const int32_t n = (i % 4 == 3) ? 1 + static_cast<int32_t>(rng() % 9) : deck_digits[rng() % 5];
    if (!agrees(a, n)) ++mismatches;
  }
  EXPECT_EQ(mismatches, 0);
}

// Whole E fields of random float bit patterns (negatives, subnormals and the
// full exponent range included) against the plain layout of to_chars' text.
TEST(FloatDigits, DeckExponentFieldsOfRandomFloats) {
  struct Field {
    const char* layout;
    int32_t w, d;
    bool scaled;
  };
  const Field fields[] = {{"E10.3", 10, 3, false},
                          {"1P,E10.3", 10, 3, true},
                          {"E15.7", 15, 7, false},
                          {"E15.8", 15, 8, false},
                          {"1P,E15.8", 15, 8, true}};
#ifdef NDEBUG
  constexpr int kValues = 200'000;
#else
  constexpr int kValues = 20'000;
#endif
  std::mt19937 rng(7);
  for (const Field& f : fields) {
    const Layout layout(f.layout);
    int mismatches = 0;
    for (int i = 0; i < kValues && mismatches < 10; ++i) {
      const float v = std::bit_cast<float>(static_cast<uint32_t>(rng()));
      if (!std::isfinite(v) || v == 0) continue;
      const std::string got = format_record(layout, v);
      const std::string want = test_support::plain_e_field(f.w, f.d, f.scaled, v);
      EXPECT_EQ(got, want) << f.layout << " of " << std::hexfloat << v;
      if (got != want) ++mismatches;
    }
  }
}

}  // namespace

// Layouts compiled for the hot cards against the general Layout of the same
// notation: whole records of random values, the awkward ones (negative zero,
// subnormals, NaN, infinities, the largest and smallest values, integers too
// wide for their fields) drawn often. Every float32 under the E fields the
// cards use is checked by compiled_layout_exhaustive_test.

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <string>
#include <tuple>
#include <type_traits>

#include "card_layout.h"
#include "cell.h"
#include "compiled_layout.h"

namespace {

// Bit patterns that a uniform draw would hardly ever meet.
const uint32_t kAwkwardBits[] = {
    0x00000000u, 0x80000000u,                            // zero, negative zero
    0x00000001u, 0x80000001u, 0x007fffffu, 0x807fffffu,  // subnormals
    0x00800000u, 0x7f7fffffu, 0xff7fffffu,               // smallest normal, largest
    0x7f800000u, 0xff800000u,                            // infinities
    0x7fc00000u, 0xffc00000u, 0x7f800001u, 0x7fffffffu,  // NaNs, quiet and signalling
    0x3f880000u,                                         // 1.0625: a tie at 4 digits
    0x411ffd71u,                                         // 9.9996: rounds up to 10
};

const int32_t kAwkwardIntegers[] = {0,         1,         -1,        9,           10,
                                    -9,        99999999,  999999999, 1000000000,  -999999999,
                                    -99999999, INT32_MAX, INT32_MIN, -1000000000, 2147483600};

class Values {
 public:
  explicit Values(uint32_t seed) : rng_(seed) {}
  uint32_t bits() {
    switch (rng_() % 4) {
      case 0: return kAwkwardBits[rng_() % std::size(kAwkwardBits)];
      case 1: return std::bit_cast<uint32_t>(usual());
      default: return static_cast<uint32_t>(rng_());
    }
  }
  float single() { return std::bit_cast<float>(bits()); }
  Cell cell() { return Cell{bits()}; }
  int32_t integer() {
    switch (rng_() % 3) {
      case 0: return kAwkwardIntegers[rng_() % std::size(kAwkwardIntegers)];
      case 1: return static_cast<int32_t>(rng_() % 20) - 5;  // one-digit fields: in and out
      default: return static_cast<int32_t>(rng_());
    }
  }

 private:
  // A value of the deck's usual magnitudes.
  float usual() {
    std::uniform_real_distribution<float> m(-10.0f, 10.0f);
    std::uniform_int_distribution<int> e(-12, 12);
    return m(rng_) * std::pow(10.0f, static_cast<float>(e(rng_)));
  }
  std::mt19937 rng_;
};

CardValue general_value(int32_t v) { return v; }
CardValue general_value(float v) { return v; }
// A cell goes to a general layout as the kind its field reads; either kind
// prints from the same 32 bits.
CardValue general_value(Cell v) { return v.f32(); }

// `rounds` records of random values of types V... under layout C, compiled
// against general; returns the number of mismatches (each one reported).
template <class C, class... V>
int compare_records(uint32_t seed, int rounds) {
  const Layout general(C::text);
  EXPECT_EQ(general.record_length(), C::length) << C::text;
  Values values(seed);
  int mismatches = 0;
  for (int r = 0; r < rounds && mismatches < 5; ++r) {
    const auto draw = [&values](auto tag) -> decltype(tag) {
      using T = decltype(tag);
      if constexpr (std::is_same_v<T, int32_t>)
        return values.integer();
      else if constexpr (std::is_same_v<T, float>)
        return values.single();
      else
        return values.cell();
    };
    const std::tuple<V...> record{draw(V{})...};
    std::string compiled(C::length, '?');
    std::apply([&](const auto&... v) { C::format_to(compiled.data(), v...); }, record);
    const std::string want = std::apply(
        [&](const auto&... v) { return format_record(general, general_value(v)...); }, record);
    if (compiled != want) {
      ++mismatches;
      ADD_FAILURE() << C::text << "\n compiled: " << compiled << "\n general:  " << want;
    }
  }
  return mismatches;
}

#ifdef NDEBUG
constexpr int kRounds = 200'000;
#else
constexpr int kRounds = 20'000;  // the sanitizer build is many times slower
#endif

// The layouts of the hot cards, as the card writers spell them.
TEST(CompiledLayout, RecordsOfTheHotCardsMatchTheGeneralLayout) {
  EXPECT_EQ((compare_records<CompiledLayout<"'NODE ',I10,1P,3E15.8">, int32_t, float, float, float>(
                1, kRounds)),
            0);
  EXPECT_EQ((compare_records<CompiledLayout<"'SOLID',5I10,'    4'">, int32_t, int32_t, int32_t,
                             int32_t, int32_t>(2, kRounds)),
            0);
  EXPECT_EQ(
      (compare_records<CompiledLayout<"'RUBB ',5I10">, int32_t, int32_t, int32_t, int32_t, int32_t>(
          3, kRounds)),
      0);
  EXPECT_EQ((compare_records<CompiledLayout<"'PROPT',I1,TR1,I1,I1,I1,I10,1P,9E10.3">, int32_t,
                             int32_t, Cell, int32_t, int32_t, Cell, Cell, Cell, Cell, Cell, Cell,
                             Cell, Cell, Cell>(4, kRounds)),
            0);
  EXPECT_EQ((compare_records<CompiledLayout<"'PROPT',I1,I1,I1,I1,I1,I10,1P,9E10.3">, int32_t,
                             int32_t, int32_t, Cell, int32_t, int32_t, Cell, Cell, Cell, Cell, Cell,
                             Cell, Cell, Cell, Cell>(5, kRounds)),
            0);
  EXPECT_EQ(
      (compare_records<CompiledLayout<"'PROPT',I1,I1,'0',TR1,I1,I10,1P,4E10.3,TR20,1P,2E10.3">,
                       int32_t, int32_t, int32_t, int32_t, Cell, Cell, Cell, Cell, Cell, Cell>(
          6, kRounds)),
      0);
}

// What else the compiled notation takes: E without 1P, Iw.m, a scale written
// against its field, blanks, a doubled quote, and a 32-bit value under a
// field of the other kind (printed from its bits).
TEST(CompiledLayout, TheRestOfItsNotationMatchesTheGeneralLayout) {
  using Mixed = CompiledLayout<"'it''s', I6.6, E15.7, 2E10.3, TR3, 1PE12.4, I3, I12.10">;
  EXPECT_EQ(Mixed::length, 4u + 6 + 15 + 20 + 3 + 12 + 3 + 12);
  EXPECT_EQ(
      (compare_records<Mixed, int32_t, float, float, Cell, float, float, int32_t>(7, kRounds)), 0);
  EXPECT_EQ((compare_records<Mixed, float, int32_t, Cell, float, int32_t, Cell, float>(8, kRounds)),
            0);
  // one record by hand
  std::string text(Mixed::length, '?');
  Mixed::format_to(text.data(), 42, 2.0f, -0.5f, 3.0f, 1.5e-7f, 1000, -7);
  EXPECT_EQ(text, "it's000042  0.2000000E+01-0.500E+00 0.300E+01     1.5000E-07*** -0000000007");
}

}  // namespace

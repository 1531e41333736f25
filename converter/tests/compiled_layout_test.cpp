// Layouts compiled for the hot cards against the general Layout of the same
// notation: whole records of random values, the awkward ones (negative zero,
// subnormals, NaN, infinities, the largest and smallest values, integers too
// wide for their fields) drawn often. Every float32 under the E fields the
// cards use is checked by exhaustive_test
// (Exhaustive.CompiledExponentFieldsOfTheCardsAgreeOnEveryPattern). Texts
// that the notation refuses are refused by both for the same fault.

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <random>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>

#include "card_layout.h"
#include "card_records.h"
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

// `text` as a regular expression that matches just that text.
std::string regex_quoted(const std::string& text) {
  std::string out;
  for (const char c : text) {
    if (std::string_view("\\^$.|?*+()[]{}").find(c) != std::string_view::npos) out += '\\';
    out += c;
  }
  return out;
}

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

// The layouts of the hot cards, those the card writers write with. A solid
// or shell PROPT line is a head and the nine values after it.
TEST(CompiledLayout, RecordsOfTheHotCardsMatchTheGeneralLayout) {
  using namespace card_records;
  using I = int32_t;
  EXPECT_EQ((compare_records<Node, I, float, float, float>(1, kRounds)), 0);
  EXPECT_EQ((compare_records<Solid, I, I, I, I, I>(2, kRounds)), 0);
  EXPECT_EQ((compare_records<Rubb, I, I, I, I, I>(3, kRounds)), 0);
  EXPECT_EQ((compare_records<ProptHead1, I, I, Cell, I, I>(4, kRounds)), 0);
  EXPECT_EQ((compare_records<ProptHead2, I, I, I, Cell, I, I>(5, kRounds)), 0);
  EXPECT_EQ((compare_records<ProptValues, Cell, Cell, Cell, Cell, Cell, Cell, Cell, Cell, Cell>(
                6, kRounds)),
            0);
  EXPECT_EQ(
      (compare_records<ProptRubb, I, I, I, I, Cell, Cell, Cell, Cell, Cell, Cell>(7, kRounds)), 0);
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

  // a double-quoted literal, lower case, and a 1P inside a repeated group,
  // which scales the later rounds of the group and the rest of the record
  using Grouped = CompiledLayout<"\"x\"\"y\", 2(i3, e10.3, 1p), e12.4">;
  EXPECT_EQ((compare_records<Grouped, int32_t, float, int32_t, float, float>(9, kRounds)), 0);
  std::string grouped(Grouped::length, '?');
  Grouped::format_to(grouped.data(), 1, 1.5f, -2, 1.5f, 0.25f);
  EXPECT_EQ(grouped, "x\"y  1 0.150E+01 -2 1.500E+00  2.5000E-01");
}

// A text that the notation refuses is refused on both paths for the same
// fault at the same column of the text (0: the layout as a whole): a general
// Layout aborts naming it, and a compiled layout is a compile error naming
// RecordLayoutFault<fault, column> (the tests compiled_layout_refused_*
// compile a few).
TEST(CompiledLayoutDeath, RefusesWhatTheGeneralLayoutRefusesForTheSameFault) {
  struct Refused {
    const char* layout;
    const char* fault;
    std::size_t column;
  };
  const Refused cases[] = {
      {"", "unknown item", 1},
      {"X5", "unknown item", 1},
      {"I5,,I5", "unknown item", 4},
      {"I0", "width out of range", 3},
      {"I256", "width out of range", 5},
      {"TR0", "width out of range", 4},
      {"I100000", "number too large", 8},
      {"I5.", "expected m of Iw.m", 4},
      {"I5.6", "m wider than w", 5},
      {"E10", "expected '.d'", 4},
      {"E10.", "expected d", 5},
      {"E10.11", "d wider than w", 7},
      {"TR", "expected the count of TRn", 3},
      {"3TR2", "a TRn takes no repeat count", 4},
      {"0I5", "repeat count out of range", 2},
      {"1001I1", "repeat count out of range", 5},
      {"2P,E10.3", "only 1P is a scale", 2},
      {"I5 I5", "expected ','", 4},
      {"'a'I5", "expected ','", 4},
      {"I5)", "unmatched ')'", 3},
      {"(I5", "missing ')'", 4},
      {"9(9(9(9(9(9(9(9(9(I1)))))))))", "parentheses nested too deeply", 19},
      {"5(1000(I1))", "record too long", 12},
      {"'abc", "unterminated literal", 5},
      {"''", "empty literal", 3},
      {"'\t'", "literal holds a character that is not printable ASCII", 3},
      // faults of the layout as a whole
      {"E10.0", "an E field without 1P needs d >= 1", 0},
      {"1P", "no items", 0},
      {"17(I255)", "record too long", 0},
  };
  static_assert(compiled_layout::shape_of("I0").fault.column == 3);  // found by the compiler
  for (const Refused& c : cases) {
    SCOPED_TRACE(c.layout);
    const layout_notation::Fault compiled = compiled_layout::shape_of(c.layout).fault;
    ASSERT_NE(compiled.what, nullptr);
    EXPECT_STREQ(compiled.what, c.fault);
    EXPECT_EQ(compiled.column, c.column);
    std::string message = "record layout \"" + std::string(c.layout) + "\": " + c.fault;
    if (c.column > 0) message += " at column " + std::to_string(c.column);
    EXPECT_DEATH(Layout{c.layout}, regex_quoted(message));
  }
  // F and A fields only a general Layout writes
  EXPECT_STREQ(compiled_layout::shape_of("I5,F10.3").fault.what,
               "an F or A field takes a general Layout");
  EXPECT_STREQ(compiled_layout::shape_of("A5").fault.what,
               "an F or A field takes a general Layout");
  EXPECT_EQ(Layout("I5,F10.3").record_length(), 15u);
}

}  // namespace

// Checks over every float32 bit pattern, on every core: minutes of work, so
// they carry the CTest label `exhaustive`, which the normal run leaves out
// (see the README). float_digits_test and compiled_layout_test check samples
// of the same on every run.

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "card_layout.h"
#include "compiled_layout.h"
#include "e_field_reference.h"
#include "float_digits.h"

namespace {

// Calls check(bits) for every bits in [first, last], split over all cores;
// check returns an empty string or the description of a mismatch. Returns the
// number of mismatches, the first few reported.
template <class Check>
uint64_t for_every_pattern(uint64_t first, uint64_t last, const Check& check) {
  const unsigned threads = std::max(1u, std::thread::hardware_concurrency());
  std::atomic<uint64_t> next{first};
  std::atomic<uint64_t> mismatches{0};
  std::mutex report;
  std::vector<std::string> reported;
  constexpr uint64_t kBlock = 1 << 20;
  const auto work = [&] {
    for (;;) {
      const uint64_t from = next.fetch_add(kBlock);
      if (from > last) return;
      const uint64_t to = std::min(last, from + kBlock - 1);
      for (uint64_t b = from; b <= to; ++b) {
        std::string fault = check(static_cast<uint32_t>(b));
        if (fault.empty()) continue;
        if (mismatches.fetch_add(1) < 10) {
          const std::lock_guard lock(report);
          reported.push_back(std::move(fault));
        }
      }
    }
  };
  std::vector<std::thread> team;
  for (unsigned t = 0; t < threads; ++t) team.emplace_back(work);
  for (std::thread& t : team) t.join();
  for (const std::string& r : reported) ADD_FAILURE() << r;
  return mismatches.load();
}

std::string hex(uint32_t bits) {
  char text[16];
  const auto r = std::to_chars(text, text + sizeof text, bits, 16);
  return "0x" + std::string(text, r.ptr);
}

// The short digit step equals std::to_chars' scientific digits for every
// positive finite float and every digit count it takes (1 to 9), wherever it
// does not hand the value on to std::to_chars itself.
TEST(Exhaustive, FloatDigitStepAgreesWithToCharsOnEveryFloat) {
  const uint64_t mismatches = for_every_pattern(1, 0x7f7fffffu, [](uint32_t bits) -> std::string {
    const float a = std::bit_cast<float>(bits);
    for (int32_t n = 1; n <= float_digits::kMaxDigits; ++n) {
      uint32_t digits = 0;
      int32_t exponent = 0;
      if (!float_digits::round_significant(a, n, digits, exponent)) continue;
      char text[32];
      const auto r =
          std::to_chars(text, text + sizeof text, a, std::chars_format::scientific, n - 1);
      uint32_t want = 0;
      const char* p = text;
      for (; p < r.ptr && *p != 'e'; ++p)
        if (*p != '.') want = want * 10 + static_cast<uint32_t>(*p - '0');
      int32_t want_exponent = 0;
      std::from_chars(p + (p[1] == '+' ? 2 : 1), r.ptr, want_exponent);
      if (digits != want || exponent != want_exponent)
        return hex(bits) + " at n = " + std::to_string(n) + ": " + std::to_string(digits) + "e" +
               std::to_string(exponent) + ", to_chars " + std::string(text, r.ptr);
    }
    return {};
  });
  EXPECT_EQ(mismatches, 0u);
}

// The E fields of the compiled card layouts give the general layout's bytes
// for every 32-bit pattern (negatives, zeros, subnormals, NaNs and infinities
// included), and for every nonzero finite one the plain layout of
// std::to_chars' digits: the field writers that both share are checked too.
template <class C>
uint64_t compiled_against_general(int32_t w, int32_t d) {
  const Layout general(C::text);
  return for_every_pattern(0, 0xffffffffu, [&general, w, d](uint32_t bits) -> std::string {
    const float v = std::bit_cast<float>(bits);
    char compiled[C::length];
    char want[C::length];
    C::format_to(compiled, v);
    const CardValue value(v);
    general.format_to(want, &value, 1);
    const std::string_view got(compiled, C::length);
    if (got != std::string_view(want, C::length))
      return std::string(C::text) + " of " + hex(bits) + ": " + std::string(got) + ", general " +
             std::string(want, C::length);
    if (std::isfinite(v) && v != 0) {
      const std::string plain = test_support::plain_e_field(w, d, true, v);
      if (got != plain)
        return std::string(C::text) + " of " + hex(bits) + ": " + std::string(got) + ", to_chars " +
               plain;
    }
    return {};
  });
}

TEST(Exhaustive, CompiledExponentFieldsOfTheCardsAgreeOnEveryPattern) {
  EXPECT_EQ(compiled_against_general<CompiledLayout<"1P,E15.8">>(15, 8), 0u);  // NODE
  EXPECT_EQ(compiled_against_general<CompiledLayout<"1P,E10.3">>(10, 3), 0u);  // PROPT
}

}  // namespace

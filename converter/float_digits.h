#pragma once
// The significant digits of a single-precision value, rounded once from its
// binary value to nearest with ties to even: the digits std::to_chars writes
// in scientific form, without its cost.
//
// Why it is exact. A float a has 24 significant bits, so y = a * 10^k (or
// a / 10^-k) for |k| <= 22 is the product or quotient of two doubles that
// are exact (10^22 is the largest power of ten a double holds exactly). The
// double x nearest y is off by less than half a unit in its last place, and
// its error y - x is itself exact in a double: fma(a, 10^k, -x) for a
// product, fma(-x, 10^-k, a) = (y - x) * 10^-k for a quotient (the remainder
// of a division is representable). When n <= 9, y < 10^9 < 2^30 and every
// midpoint whole + 0.5 is a double, so rounding to the nearest double keeps
// y's side of it: x above the midpoint means y above, x below means y below,
// and only x == whole + 0.5 needs the sign of the error, which tells exactly
// whether y lies above, below or on the midpoint (a tie: to even).

#include <bit>
#include <cmath>
#include <cstdint>

namespace float_digits {

// 10^0 .. 10^22, each exact in a double.
inline constexpr double kPow10[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                    1e8,  1e9,  1e10, 1e11, 1e12, 1e13, 1e14, 1e15,
                                    1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};

// The most significant digits this way rounds.
inline constexpr int32_t kMaxDigits = 9;

// a > 0 and finite rounded to n = 1..9 significant digits: `digits` in
// [10^(n-1), 10^n) and `exponent` that of its first digit, so that a is about
// digits * 10^(exponent - n + 1).
//   123.456789f, n = 9 -> 123456787, 2     9.9996f, n = 4 -> 1000, 1
//   1.0625f, n = 4 -> 1062, 0 (a tie: to the even digit)
// False when the scaling power of ten would leave 10^-22..10^22 (values
// below about 10^(n-23) or from about 10^(n+22) on, subnormals among them):
// the caller then asks std::to_chars.
inline bool round_significant(float value, int32_t n, uint32_t& digits, int32_t& exponent) {
  const double a = value;
  // a lies in [2^(e2-1), 2^e2); floor(log10 a) is e or e + 1
  // (78913 / 2^18 is log10 2 to better than 1e-6, floor-exact for these e2).
  const int32_t e2 = static_cast<int32_t>((std::bit_cast<uint64_t>(a) >> 52) & 0x7ff) - 1022;
  int32_t e = ((e2 - 1) * 78913) >> 18;
  const double low = kPow10[n - 1], high = kPow10[n];
  // Usually one pass, two when the estimate of e is one short; a third pass
  // only when a rounds onto a power of ten from below.
  for (int pass = 0; pass < 3; ++pass) {
    const int32_t k = n - 1 - e;  // y = a * 10^k lies in [10^(n-1), 10^n)
    if (k > 22 || k < -22) return false;
    const double x = k >= 0 ? a * kPow10[k] : a / kPow10[-k];  // y rounded to a double
    if (x < low) {
      --e;
      continue;
    }
    if (x >= high) {
      ++e;
      continue;
    }
    const uint32_t whole = static_cast<uint32_t>(x);
    const double fraction = x - whole;  // exact: x < 2^30
    bool up = fraction > 0.5;
    if (fraction == 0.5) {
      // Rare: the exact y - x (or (y - x) * 10^-k, of the same sign) decides.
      const double error = k >= 0 ? std::fma(a, kPow10[k], -x) : std::fma(-x, kPow10[-k], a);
      up = error > 0 || (error == 0 && (whole & 1) != 0);
    }
    uint32_t r = whole + (up ? 1 : 0);
    if (r == static_cast<uint32_t>(high)) {
      // 9.9996 to 4 digits: 10000 -> 1000, one power of ten up
      r /= 10;
      ++e;
    }
    digits = r;
    exponent = e;
    return true;
  }
  return false;
}

}  // namespace float_digits

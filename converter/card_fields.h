#pragma once
// Output of one field of a record, shared by the general layouts and the
// layouts compiled for the hot cards, so that both write every field by the
// same rules and the same digit step.
//
// A record starts as its blank record (literals in place, blanks in every
// field), so a writer puts only the text, right-justified in its w columns at
// dst, or w asterisks.

#include <bit>
#include <charconv>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>
#include <type_traits>

#include "card_layout_notation.h"
#include "float_digits.h"

namespace card_fields {

using layout_notation::kMaxWidth;  // the widest field a layout holds

inline void fill_stars(char* dst, int32_t w) { std::memset(dst, '*', static_cast<std::size_t>(w)); }

// Right-justifies text of length n (n <= w) in w columns.
inline void put_right(char* dst, int32_t w, const char* text, std::size_t n) {
  std::memcpy(dst + (static_cast<std::size_t>(w) - n), text, n);
}

// A two-digit table: "00", "01", ..., "99".
inline constexpr char kDigitPairs[201] =
    "00010203040506070809101112131415161718192021222324252627282930313233343536373839"
    "40414243444546474849505152535455565758596061626364656667686970717273747576777879"
    "8081828384858687888990919293949596979899";

// Writes the decimal digits of v so that they end just before `end`, two at a
// time; returns where they start. 0 is "0". Values that fit in 32 bits (all
// but the bits of a float64 under an I field) take the cheaper 32-bit
// divisions.
template <class U>
[[gnu::always_inline]] inline char* decimal_backward_as(char* end, U v) {
  while (v >= 100) {
    const U pair = v % 100;
    v /= 100;
    end -= 2;
    std::memcpy(end, kDigitPairs + 2 * pair, 2);
  }
  if (v >= 10) {
    end -= 2;
    std::memcpy(end, kDigitPairs + 2 * v, 2);
  } else {
    *--end = static_cast<char>('0' + v);
  }
  return end;
}

inline char* decimal_backward(char* end, uint64_t v) {
  if (v <= UINT32_MAX) return decimal_backward_as(end, static_cast<uint32_t>(v));
  return decimal_backward_as(end, v);
}

// The number of decimal digits of v (1 for 0): from its bit width, then one
// comparison (1233 / 4096 is just above log10 2).
[[gnu::always_inline]] inline int32_t decimal_length(uint64_t v) {
  static constexpr uint64_t kPowers[20] = {1,
                                           10,
                                           100,
                                           1000,
                                           10000,
                                           100000,
                                           1000000,
                                           10000000,
                                           100000000,
                                           1000000000,
                                           10000000000,
                                           100000000000,
                                           1000000000000,
                                           10000000000000,
                                           100000000000000,
                                           1000000000000000,
                                           10000000000000000,
                                           100000000000000000,
                                           1000000000000000000,
                                           10000000000000000000u};
  const int32_t t = (static_cast<int32_t>(std::bit_width(v | 1)) * 1233) >> 12;
  return t + ((v | 1) >= kPowers[t] ? 1 : 0);
}

// I5 of -1234: "-1234"; I6.6 of 1000: "001000"; I1 of 10: "*".
[[gnu::always_inline]] inline void put_integer(char* dst, int32_t w, int32_t m, int64_t v) {
  const uint64_t magnitude = v < 0 ? 0 - static_cast<uint64_t>(v) : static_cast<uint64_t>(v);
  const int32_t n = decimal_length(magnitude);
  const int32_t shown = std::max(n, m);
  const int32_t len = shown + (v < 0 ? 1 : 0);
  if (len > w) return fill_stars(dst, w);
  char* p = dst + (w - len);
  if (v < 0) *p++ = '-';
  for (int32_t z = n; z < shown; ++z) *p++ = '0';
  decimal_backward(dst + w, magnitude);
}

// NaN -> "NaN"; infinities -> "Infinity" / "-Infinity", or "Inf" / "-Inf"
// in a field too narrow for the long form.
[[gnu::noinline]] inline void put_not_finite(char* dst, int32_t w, bool nan, bool negative) {
  std::string_view text;
  if (nan) {
    text = "NaN";
  } else if (negative) {
    text = w >= 9 ? "-Infinity" : "-Inf";
  } else {
    text = w >= 8 ? "Infinity" : "Inf";
  }
  if (static_cast<int32_t>(text.size()) > w) return fill_stars(dst, w);
  put_right(dst, w, text.data(), text.size());
}

// The exponent part: "E+02" for -99..99, "-120" (no letter) to -999..999.
// False beyond.
[[gnu::always_inline]] inline bool exponent_part(char* part, int32_t exponent) {
  const int32_t ae = exponent < 0 ? -exponent : exponent;
  const char sign = exponent < 0 ? '-' : '+';
  if (ae <= 99) {
    part[0] = 'E';
    part[1] = sign;
    std::memcpy(part + 2, kDigitPairs + 2 * ae, 2);
    return true;
  }
  if (ae > 999) return false;
  part[0] = sign;
  part[1] = static_cast<char>('0' + ae / 100);
  part[2] = static_cast<char>('0' + ae / 10 % 10);
  part[3] = static_cast<char>('0' + ae % 10);
  return true;
}

// The digits of a > 0 and finite by std::to_chars: "1.23456787e+02" is the
// first digit, the point, n - 1 digits and the exponent with two or three
// digits after its sign ("5e-01" when n = 1).
template <class T>
[[gnu::noinline]] inline int32_t to_chars_digits(T a, int32_t n, char* digits) {
  char buf[kMaxWidth + 16];
  const auto r = std::to_chars(buf, buf + sizeof buf, a, std::chars_format::scientific, n - 1);
  digits[0] = buf[0];
  if (n > 1) std::memcpy(digits + 1, buf + 2, static_cast<std::size_t>(n) - 1);
  const char* e = buf + (n > 1 ? n + 1 : 1);
  int32_t exponent = 0;
  for (const char* q = e + 2; q < r.ptr; ++q) exponent = exponent * 10 + (*q - '0');
  return e[1] == '-' ? -exponent : exponent;
}

// The digit step of an E field: a > 0 and finite rounded once to n
// significant digits (nearest, ties to even), written as n characters to
// `digits`; returns the decimal exponent of the first digit.
//   123.456789f, n = 9: "123456787", 2     double 1.0e-120, n = 9: "100000000", -120
// Single-precision values take the short exact way of float_digits where it
// reaches (n <= 9, the scale within 10^+-22), everything else std::to_chars.
template <class T>
[[gnu::always_inline]] inline int32_t significant_digits(T a, int32_t n, char* digits) {
  if constexpr (std::is_same_v<T, float>) {
    uint32_t rounded;
    int32_t exponent;
    if (n <= float_digits::kMaxDigits && float_digits::round_significant(a, n, rounded, exponent)) {
      // exactly n digits, two at a time from the last (a count the compiler
      // knows for a compiled layout, so the loop unrolls)
      char* end = digits + n;
      int32_t k = n;
      for (; k >= 2; k -= 2) {
        end -= 2;
        std::memcpy(end, kDigitPairs + 2 * (rounded % 100), 2);
        rounded /= 100;
      }
      if (k == 1) end[-1] = static_cast<char>('0' + rounded);
      return exponent;
    }
  }
  return to_chars_digits(a, n, digits);
}

// The layout step of an E field: sign, digits, point and exponent part,
// right-justified in w columns. Where each goes depends only on the field and
// the sign, so the digit step writes its digits straight into place.
template <class T>
[[gnu::always_inline]] inline void put_exponent(char* dst, int32_t w, int32_t d, bool scaled, T v) {
  if (!std::isfinite(v)) return put_not_finite(dst, w, std::isnan(v), std::signbit(v));
  // Significant digits: d without a scale (0.ddd), d + 1 with 1P (d.ddd).
  const int32_t significant = scaled ? d + 1 : d;
  const bool negative = v < 0;
  // The zero before the point of the 0.ddd form goes first when short of room.
  bool zero_lead = !scaled;
  int32_t len = (negative ? 1 : 0) + d + 6;  // [-] 0 . ddd E+xx  or  [-] d . ddd E+xx
  if (!scaled && len > w) {
    zero_lead = false;
    --len;
  }
  if (len > w) return fill_stars(dst, w);
  char* p = dst + (w - len);
  if (negative) *p++ = '-';
  // 0.ddd form: the digits follow "0."; d.ddd form: they go one column right
  // of the text, and the first then moves left in front of the point.
  char* const digits = scaled ? p + 1 : p + (zero_lead ? 2 : 1);
  int32_t exponent = 0;
  if (v == 0) {
    // 0.0 and -0.0 alike: "0.00000000E+00"
    std::memset(digits, '0', static_cast<std::size_t>(significant));
  } else {
    exponent = significant_digits(negative ? -v : v, significant, digits);
    // 0.ddd form: the point stands before the first digit, one power higher.
    if (!scaled) ++exponent;
  }
  if (scaled) {
    // 1P,E15.8 of 123.456789f: " 123456787" -> "1.23456787", then "E+02"
    // 1P,E10.3 of 9.9996: digits "1000", exponent 1 -> " 1.000E+01"
    p[0] = p[1];
    p[1] = '.';
  } else {
    // E15.8 of 123.456789f: "0." "12345679" "E+03"
    // E10.3 of -0.5: digits "500", exponent -1 + 1 -> "-0.500E+00"
    if (zero_lead) p[0] = '0';
    digits[-1] = '.';
  }
  if (!exponent_part(digits + significant, exponent)) return fill_stars(dst, w);
}

}  // namespace card_fields

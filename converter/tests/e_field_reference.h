#pragma once
// An E field of a nonzero finite float laid out plainly from std::to_chars'
// scientific text, as a reference for the field writers: "1.23456787e+02"
// under 1P,E15.8 is " 1.23456787E+02".

#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string>

namespace test_support {

inline std::string plain_e_field(int32_t w, int32_t d, bool scaled, float v) {
  const bool negative = v < 0;
  const int32_t n = scaled ? d + 1 : d;
  char text[64];
  const auto r =
      std::to_chars(text, text + sizeof text, std::fabs(v), std::chars_format::scientific, n - 1);
  const std::string s(text, r.ptr);
  const std::size_t e = s.find('e');
  std::string digits = s.substr(0, 1) + (n > 1 ? s.substr(2, e - 2) : "");
  int exponent = std::atoi(s.c_str() + e + 1) + (scaled ? 0 : 1);
  std::string field = negative ? "-" : "";
  field += scaled ? digits.substr(0, 1) + "." + digits.substr(1) : "0." + digits;
  field += exponent < 0 ? "E-" : "E+";
  const int ae = std::abs(exponent);
  field += static_cast<char>('0' + ae / 10);
  field += static_cast<char>('0' + ae % 10);
  return std::string(static_cast<std::size_t>(w) - field.size(), ' ') + field;
}

}  // namespace test_support

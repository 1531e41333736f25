// Record layouts: the fields of a record read back into values.
//
// Numbers go through std::from_chars: exact, rounded once to the nearest
// binary value with ties to even, and independent of any locale.

#include "card_layout.h"

#include <algorithm>
#include <charconv>
#include <cstring>
#include <limits>
#include <string>
#include <system_error>

#include "card_layout_notation.h"

namespace {

using layout_notation::kMaxWidth;  // the widest field a layout holds

bool is_blank(char c) { return c == ' '; }

// Iw: decimal integer, blanks ignored, all blanks read as 0.
bool read_integer(std::string_view field, int32_t& out) {
  bool negative = false;
  bool sign = false;
  bool any = false;
  int64_t value = 0;
  for (char c : field) {
    if (is_blank(c)) continue;
    if (!any && !sign && (c == '+' || c == '-')) {
      sign = true;
      negative = c == '-';
    } else if (c >= '0' && c <= '9') {
      any = true;
      value = value * 10 + (c - '0');
      if (value > int64_t{1} << 31) return false;
    } else {
      return false;
    }
  }
  if (sign && !any) return false;
  if (negative) value = -value;
  if (value > std::numeric_limits<int32_t>::max()) return false;
  out = static_cast<int32_t>(value);
  return true;
}

bool equal_upper(std::string_view s, std::string_view upper) {
  if (s.size() != upper.size()) return false;
  for (std::size_t i = 0; i < s.size(); ++i) {
    char c = s[i];
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    if (c != upper[i]) return false;
  }
  return true;
}

// Ew.d and Fw.d: [sign] digits [. digits] [exponent], blanks ignored. Without
// a point the last d digits are the decimals. The exponent is E, D, e or d
// with an optional sign, or a sign alone: "1.5E+03", "15+2", "1.5d3".
template <class T>
bool read_real(std::string_view field, int32_t d, T& out) {
  char s[kMaxWidth + 1];
  std::size_t n = 0;
  for (char c : field)
    if (!is_blank(c)) s[n++] = c;
  if (n == 0) {
    out = 0;
    return true;
  }
  std::size_t i = 0;
  bool negative = false;
  if (s[0] == '+' || s[0] == '-') {
    negative = s[0] == '-';
    i = 1;
  }
  const std::string_view word(s + i, n - i);
  if (equal_upper(word, "NAN")) {
    out = std::numeric_limits<T>::quiet_NaN();
    return true;
  }
  if (equal_upper(word, "INF") || equal_upper(word, "INFINITY")) {
    out = negative ? -std::numeric_limits<T>::infinity() : std::numeric_limits<T>::infinity();
    return true;
  }

  // The number handed to from_chars: "-" digits "e" exponent.
  char number[kMaxWidth + 24];
  std::size_t k = 0;
  if (negative) number[k++] = '-';
  std::size_t mantissa_digits = 0;
  int64_t significant_digits = 0;  // from the first nonzero digit on
  int64_t point_shift = -d;
  bool point = false;
  for (; i < n; ++i) {
    const char c = s[i];
    if (c >= '0' && c <= '9') {
      number[k++] = c;
      ++mantissa_digits;
      if (c != '0' || significant_digits > 0) ++significant_digits;
      if (point) --point_shift;
    } else if (c == '.' && !point) {
      point = true;
      point_shift = 0;
    } else {
      break;
    }
  }
  if (mantissa_digits == 0) return false;
  int64_t exponent = 0;
  if (i < n) {
    const char c = s[i];
    if (c == 'E' || c == 'e' || c == 'D' || c == 'd')
      ++i;
    else if (c != '+' && c != '-')
      return false;
    bool exponent_negative = false;
    if (i < n && (s[i] == '+' || s[i] == '-')) exponent_negative = s[i++] == '-';
    if (i == n) return false;
    for (; i < n; ++i) {
      if (s[i] < '0' || s[i] > '9') return false;
      exponent = std::min<int64_t>(exponent * 10 + (s[i] - '0'), 100000);
    }
    if (exponent_negative) exponent = -exponent;
  }
  exponent += point_shift;
  number[k++] = 'e';
  const auto er = std::to_chars(number + k, number + sizeof number, exponent);
  k = static_cast<std::size_t>(er.ptr - number);

  T value{};
  const auto r = std::from_chars(number, number + k, value, std::chars_format::scientific);
  if (r.ec == std::errc::result_out_of_range) {
    // Too large for T is not a number of its kind; too small reads as zero.
    if (exponent + significant_digits > 0) return false;
    value = negative ? -T(0) : T(0);
  } else if (r.ec != std::errc() || r.ptr != number + k) {
    return false;
  }
  out = value;
  return true;
}

}  // namespace

bool Layout::read(std::string_view record, const Target* targets, std::size_t count) const {
  if (count != fields_) fault("the number of targets does not match the data fields");
  // Fields past the end of a short record read as blanks.
  char padded[kMaxWidth];
  for (std::size_t i = 0; i < count; ++i) {
    const Field& f = data_[i];
    const Target& t = targets[i];
    const std::size_t w = static_cast<std::size_t>(f.width);
    std::string_view field;
    if (f.column + w <= record.size()) {
      field = record.substr(f.column, w);
    } else {
      std::memset(padded, ' ', w);
      if (f.column < record.size())
        std::memcpy(padded, record.data() + f.column, record.size() - f.column);
      field = std::string_view(padded, w);
    }
    switch (f.kind) {
      case Field::Kind::integer:
        if (t.kind != Target::Kind::i32) fault("an I field reads into an int32_t only");
        if (!read_integer(field, *static_cast<int32_t*>(t.where))) return false;
        break;
      case Field::Kind::exponent:
      case Field::Kind::fixed:
        if (t.kind == Target::Kind::f32) {
          if (!read_real(field, f.digits, *static_cast<float*>(t.where))) return false;
        } else if (t.kind == Target::Kind::f64) {
          if (!read_real(field, f.digits, *static_cast<double*>(t.where))) return false;
        } else {
          fault("an E or F field reads into a float or double only");
        }
        break;
      case Field::Kind::alpha:
        if (t.kind != Target::Kind::text) fault("an A field reads into a std::string only");
        static_cast<std::string*>(t.where)->assign(field);
        break;
    }
  }
  return true;
}

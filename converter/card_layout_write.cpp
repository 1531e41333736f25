// Record layouts: values written into the fields of a record.
//
// Numbers go through std::to_chars: exact, rounded once from the binary value
// with ties to even, and independent of any locale. The one exception is a
// shorter exact way to the digits of single-precision values under E fields
// (float_digits.h), which gives the same digits; integers are written two
// digits at a time. The I and E field writers are in card_fields.h, shared
// with the compiled layouts; F and A fields only general layouts take.

#include "card_layout.h"

#include <algorithm>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstring>
#include <system_error>

#include "card_fields.h"

namespace {

using namespace card_fields;

template <class T>
void put_fixed(char* dst, int32_t w, int32_t d, T v) {
  if (!std::isfinite(v)) return put_not_finite(dst, w, std::isnan(v), std::signbit(v));
  // Large enough for the 309 integer digits of the largest double and d decimals.
  char buf[340 + kMaxWidth];
  // F10.3 of -12.3456: "-12.346"; F10.0 of 3000: "3000" then the point.
  auto r = std::to_chars(buf, buf + sizeof buf - 1, v, std::chars_format::fixed, d);
  if (r.ec != std::errc()) return fill_stars(dst, w);
  char* end = r.ptr;
  if (d == 0) *end++ = '.';
  char* text = buf;
  // F10.3 of -0.0004 prints "0.000": no sign when every digit is zero.
  if (*text == '-' && std::all_of(text + 1, end, [](char c) { return c == '0' || c == '.'; }))
    ++text;
  std::size_t len = static_cast<std::size_t>(end - text);
  if (len > static_cast<std::size_t>(w) && d > 0) {
    // F4.3 of 0.25: ".250" (the zero before the point goes first).
    char* zero = text + (*text == '-' ? 1 : 0);
    if (zero[0] == '0' && zero[1] == '.') {
      std::memmove(zero, zero + 1, static_cast<std::size_t>(end - zero - 1));
      --end;
      --len;
    }
  }
  if (len > static_cast<std::size_t>(w)) return fill_stars(dst, w);
  put_right(dst, w, text, len);
}

// A text longer than the field gives its first w characters; a shorter
// one is right-justified.
void put_alpha(char* dst, int32_t w, std::string_view text) {
  if (text.size() >= static_cast<std::size_t>(w)) {
    std::memcpy(dst, text.data(), static_cast<std::size_t>(w));
  } else {
    put_right(dst, w, text.data(), text.size());
  }
}

}  // namespace

void Layout::format_to(char* dst, const CardValue* values, std::size_t count) const {
  if (count != fields_) fault("the number of values does not match the data fields");
  std::memcpy(dst, blank_record_.data(), length_);
  for (std::size_t i = 0; i < count; ++i) {
    const Field& f = data_[i];
    const CardValue& v = values[i];
    char* at = dst + f.column;
    // A real field prints a float32 or float64 as it is, and an int32 from
    // its bits as a float32.
    const auto put_real = [&](auto put, const char* text_fault) {
      switch (v.kind) {
        case CardValue::Kind::f32: put(v.f); break;
        case CardValue::Kind::f64: put(v.d); break;
        case CardValue::Kind::i32: put(std::bit_cast<float>(v.i)); break;
        case CardValue::Kind::text: fault(text_fault);
      }
    };
    switch (f.kind) {
      case Field::Kind::integer:
        // A real under an I field prints from its bits.
        switch (v.kind) {
          case CardValue::Kind::i32: put_integer(at, f.width, f.digits, v.i); break;
          case CardValue::Kind::f32:
            put_integer(at, f.width, f.digits, std::bit_cast<int32_t>(v.f));
            break;
          case CardValue::Kind::f64:
            put_integer(at, f.width, f.digits, std::bit_cast<int64_t>(v.d));
            break;
          case CardValue::Kind::text: fault("a text under an I field");
        }
        break;
      case Field::Kind::exponent:
        put_real([&](auto x) { put_exponent(at, f.width, f.digits, f.scaled, x); },
                 "a text under an E field");
        break;
      case Field::Kind::fixed:
        put_real([&](auto x) { put_fixed(at, f.width, f.digits, x); }, "a text under an F field");
        break;
      case Field::Kind::alpha:
        if (v.kind != CardValue::Kind::text) fault("a number under an A field");
        put_alpha(at, f.width, v.text);
        break;
    }
  }
}

std::size_t Layout::format(std::string& out, const CardValue* values, std::size_t count) const {
  const std::size_t start = out.size();
  out.resize(start + length_);
  format_to(out.data() + start, values, count);
  return length_;
}

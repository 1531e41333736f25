#pragma once
// Record layouts fixed at compile time, for the cards with a record per node
// or element: the notation is parsed by the compiler, so a record is written
// with every field's position, width and digit count known in advance, by the
// same field writers (card_fields.h) as a general Layout:
//
//   using Node = CompiledLayout<"'NODE ',I10,1P,3E15.8">;
//   Node::format_to(dst, i + 1, x, y, z);  // 60 characters, no CR LF
//
// It takes literals, Iw and Iw.m, Ew.d, 1P, TRn and repeat counts before I
// and E, with int32, float32 and Cell values (a 32-bit value under a field of
// the other kind prints from its bits, as in a general Layout). Anything else
// (F and A fields, float64 values, parenthesised groups) does not compile:
// such a card keeps its general Layout.

#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>
#include <utility>

#include "card_fields.h"
#include "cell.h"

// The layout's text as a template argument.
template <std::size_t N>
struct LayoutText {
  char text[N]{};
  constexpr LayoutText(const char (&s)[N]) {
    for (std::size_t i = 0; i < N; ++i) text[i] = s[i];
  }
  constexpr std::string_view view() const { return {text, N - 1}; }
};

namespace compiled_layout {

enum class Kind : uint8_t { integer, exponent };

struct Field {
  Kind kind = Kind::integer;
  bool scaled = false;  // exponent: a 1P stands before it
  int32_t width = 0;
  int32_t digits = -1;  // Iw.m: m (-1 without); Ew.d: d
  std::size_t column = 0;
};

inline constexpr std::size_t kMaxFields = 16;
inline constexpr std::size_t kMaxLength = 128;

struct Parsed {
  std::array<Field, kMaxFields> fields{};
  std::size_t field_count = 0;
  std::array<char, kMaxLength> blank{};  // literals in place, blanks elsewhere
  std::size_t length = 0;
};

// A fault in a layout is a compile error: `parsed` below is a constant, and
// a throw cannot be evaluated in one.
constexpr Parsed parse(std::string_view s) {
  Parsed out;
  for (char& c : out.blank) c = ' ';
  std::size_t pos = 0;
  bool scaled = false;
  const auto skip_blanks = [&] {
    while (pos < s.size() && s[pos] == ' ') ++pos;
  };
  const auto number = [&]() -> int32_t {
    skip_blanks();
    int32_t n = -1;
    while (pos < s.size() && s[pos] >= '0' && s[pos] <= '9')
      n = (n < 0 ? 0 : n * 10) + (s[pos++] - '0');
    return n;
  };
  const auto upper = [&] { return pos < s.size() ? static_cast<char>(s[pos] & ~0x20) : '\0'; };
  while (true) {
    skip_blanks();
    if (pos < s.size() && s[pos] == '\'') {
      for (++pos;; ++pos) {
        if (pos >= s.size()) throw "unterminated literal";
        if (s[pos] == '\'' && (pos + 1 >= s.size() || s[pos + 1] != '\'')) break;
        if (s[pos] == '\'') ++pos;  // a doubled quote is one quote
        if (out.length >= kMaxLength) throw "record too long";
        out.blank[out.length++] = s[pos];
      }
      ++pos;
    } else {
      const int32_t repeat = number();
      const char c = upper();
      ++pos;
      if (c == 'P') {
        if (repeat != 1) throw "only 1P is a scale";
        scaled = true;
        skip_blanks();
        if (pos < s.size() && s[pos] != ',') continue;  // "1PE15.8"
      } else if (c == 'T') {
        if (repeat >= 0 || upper() != 'R') throw "expected TRn";
        ++pos;
        const int32_t n = number();
        if (n < 1) throw "expected the count of TRn";
        out.length += static_cast<std::size_t>(n);
      } else if (c == 'I' || c == 'E') {
        Field f;
        f.kind = c == 'I' ? Kind::integer : Kind::exponent;
        f.width = number();
        if (f.width < 1) throw "expected the width";
        if (pos < s.size() && s[pos] == '.') {
          ++pos;
          f.digits = number();
          if (f.digits < 0 || f.digits > f.width) throw "expected a digit count up to the width";
        }
        if (f.kind == Kind::exponent) {
          f.scaled = scaled;
          if (f.digits < (scaled ? 0 : 1)) throw "an E field needs d (d >= 1 without 1P)";
        }
        for (int32_t r = 0; r < (repeat < 0 ? 1 : repeat); ++r) {
          if (out.field_count >= kMaxFields) throw "too many fields";
          f.column = out.length;
          out.fields[out.field_count++] = f;
          out.length += static_cast<std::size_t>(f.width);
        }
      } else {
        throw "not an item of a compiled layout";
      }
    }
    if (out.length > kMaxLength) throw "record too long";
    skip_blanks();
    if (pos >= s.size()) break;
    if (s[pos] != ',') throw "expected ','";
    ++pos;
  }
  return out;
}

[[gnu::always_inline]] inline int32_t as_integer(int32_t v) { return v; }
[[gnu::always_inline]] inline int32_t as_integer(float v) { return std::bit_cast<int32_t>(v); }
[[gnu::always_inline]] inline int32_t as_integer(Cell v) { return v.i32(); }
[[gnu::always_inline]] inline float as_single(int32_t v) { return std::bit_cast<float>(v); }
[[gnu::always_inline]] inline float as_single(float v) { return v; }
[[gnu::always_inline]] inline float as_single(Cell v) { return v.f32(); }

}  // namespace compiled_layout

template <LayoutText notation>
class CompiledLayout {
  static constexpr compiled_layout::Parsed parsed = compiled_layout::parse(notation.view());

 public:
  // The notation, for a general Layout of the same record.
  static constexpr std::string_view text = notation.view();
  static constexpr std::size_t length = parsed.length;

  // Writes the record of `values` (one per data field, in order) into dst:
  // exactly `length` characters; returns `length`.
  template <class... V>
  [[gnu::always_inline]] static std::size_t format_to(char* dst, const V&... values) {
    static_assert(sizeof...(V) == parsed.field_count, "one value per data field of the layout");
    std::memcpy(dst, parsed.blank.data(), length);
    put_fields(dst, std::index_sequence_for<V...>{}, values...);
    return length;
  }

 private:
  template <std::size_t... I, class... V>
  [[gnu::always_inline]] static void put_fields(char* dst, std::index_sequence<I...>,
                                                const V&... values) {
    (put<parsed.fields[I]>(dst, values), ...);
  }

  template <compiled_layout::Field f, class V>
  [[gnu::always_inline]] static void put(char* dst, const V& value) {
    if constexpr (f.kind == compiled_layout::Kind::integer) {
      card_fields::put_integer(dst + f.column, f.width, f.digits,
                               compiled_layout::as_integer(value));
    } else {
      card_fields::put_exponent(dst + f.column, f.width, f.digits, f.scaled,
                                compiled_layout::as_single(value));
    }
  }
};

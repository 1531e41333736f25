#pragma once
// Record layouts fixed at compile time, for the cards with a record per node
// or element: the compiler parses the notation, with the parser of the
// general layouts (card_layout_notation.h), so a record is written with every
// field's position, width and digit count known in advance, by the same
// field writers (card_fields.h) as a general Layout:
//
//   using Node = CompiledLayout<"'NODE ',I10,1P,3E15.8">;
//   Node::format_to(dst, i + 1, x, y, z);  // 60 characters, no CR LF
//
// It takes every layout that a general Layout takes whose data fields are
// I and E fields, with int32, float32 and Cell values (a 32-bit value under a
// field of the other kind prints from its bits, as in a general Layout). A
// layout that a general Layout refuses does not compile, and neither do
// F and A fields or float64 values: such a card keeps its general Layout.
// The compile error names the fault and its column in the text:
//   CompiledLayout<"I0">: RecordLayoutFault<FaultText<19>{"width out of range"}, 3>

#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>
#include <utility>

#include "card_fields.h"
#include "card_layout_notation.h"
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

using layout_notation::Field;

// The notation's shape of `text`, and its fault; a text without one that
// holds an F or A field is refused too.
constexpr layout_notation::Shape shape_of(std::string_view text) {
  struct Sink {
    bool unwritable = false;
    constexpr void literal(std::size_t, char) {}
    constexpr void field(const Field& f) {
      if (f.kind != Field::Kind::integer && f.kind != Field::Kind::exponent) unwritable = true;
    }
  } sink;
  layout_notation::Shape shape = layout_notation::parse(text, sink);
  if (shape.fault.what == nullptr && sink.unwritable)
    shape.fault = {"an F or A field takes a general Layout", 0};
  return shape;
}

// The fields in order and the blank record: literals in place, blanks
// elsewhere.
template <std::size_t Fields, std::size_t Length>
struct Parsed {
  std::array<Field, Fields> fields{};
  std::array<char, Length> blank{};
};

// A fault's text as a template argument, so that the compile error shows it.
template <std::size_t N>
struct FaultText {
  char text[N]{};
};
template <FaultText what, std::size_t column>
struct RecordLayoutFault;  // never defined: naming its size is the compile error

constexpr std::size_t text_length(const char* s) {
  std::size_t n = 0;
  while (s[n] != '\0') ++n;
  return n;
}

template <std::size_t N>
constexpr FaultText<N> fault_text(const char* s) {
  FaultText<N> t;
  for (std::size_t i = 0; i + 1 < N; ++i) t.text[i] = s[i];
  return t;
}

template <LayoutText notation>
constexpr auto parse() {
  constexpr layout_notation::Shape shape = shape_of(notation.view());
  constexpr layout_notation::Fault fault = shape.fault;
  if constexpr (fault.what != nullptr) {
    constexpr auto what = fault_text<text_length(fault.what) + 1>(fault.what);
    static_assert(sizeof(RecordLayoutFault<what, fault.column>) == 0,
                  "a record layout that the notation refuses");
    return Parsed<0, 0>{};
  } else {
    struct Sink {
      Parsed<shape.fields, shape.length>& out;
      std::size_t fields = 0;
      constexpr void literal(std::size_t column, char c) { out.blank[column] = c; }
      constexpr void field(const Field& f) { out.fields[fields++] = f; }
    };
    Parsed<shape.fields, shape.length> out;
    for (char& c : out.blank) c = ' ';
    Sink sink{out};
    layout_notation::parse(notation.view(), sink);
    return out;
  }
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
  static constexpr auto parsed = compiled_layout::parse<notation>();

 public:
  // The notation, for a general Layout of the same record.
  static constexpr std::string_view text = notation.view();
  static constexpr std::size_t length = parsed.blank.size();

  // Writes the record of `values` (one per data field, in order) into dst:
  // exactly `length` characters; returns `length`.
  template <class... V>
  [[gnu::always_inline]] static std::size_t format_to(char* dst, const V&... values) {
    static_assert(sizeof...(V) == parsed.fields.size(), "one value per data field of the layout");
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
    if constexpr (f.kind == compiled_layout::Field::Kind::integer) {
      card_fields::put_integer(dst + f.column, f.width, f.digits,
                               compiled_layout::as_integer(value));
    } else {
      card_fields::put_exponent(dst + f.column, f.width, f.digits, f.scaled,
                                compiled_layout::as_single(value));
    }
  }
};

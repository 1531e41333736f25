#pragma once
// Record layouts in the deck's own fixed-column notation.
//
// A layout is written once as text, e.g. "'NODE ',I10,1P,3E15.8", parsed once
// and then applied to typed values:
//   'text'   literal (blanks kept)      Iw, Iw.m  integer
//   Ew.d     exponent form              1P        one digit before the point
//                                                 (E fields to the layout's end)
//   Fw.d     fixed form                 TRn       n blank columns
//   Aw       a text of w characters     r<item>, r(<list>)  repeats
// Records are exactly as long as their fields; the CR LF is the channel's.
// A 1PE15.8 may drop its comma; blanks between items are ignored; a doubled
// quote inside a literal is one quote.
//
// The notation is parsed by card_layout_notation.h, the one parser that the
// compiled layouts of compiled_layout.h share, into a Layout in
// card_layout_parse.cpp. Writing is in card_layout_write.cpp (its I and E
// fields by card_fields.h, shared with the compiled layouts too), reading in
// card_layout_read.cpp.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "card_layout_notation.h"

// One value handed to a layout: int32, float32, float64 or a fixed text.
struct CardValue {
  enum class Kind : uint8_t { i32, f32, f64, text };
  Kind kind;
  union {
    int32_t i;
    float f;
    double d;
    std::string_view text;
  };

  CardValue(int32_t v) : kind(Kind::i32), i(v) {}
  CardValue(float v) : kind(Kind::f32), f(v) {}
  CardValue(double v) : kind(Kind::f64), d(v) {}
  CardValue(std::string_view v) : kind(Kind::text), text(v) {}
  CardValue(const char* v) : CardValue(std::string_view(v)) {}
};

class Layout {
 public:
  // Parses the notation. A malformed layout is a programming error: it
  // aborts with a message naming the layout.
  explicit Layout(std::string_view notation);

  // Writes the record for `values` into dst, exactly record_length()
  // characters (no terminator). Same rules as format.
  void format_to(char* dst, const CardValue* values, std::size_t count) const;

  // Appends the record for `values` to `out` and returns its length. The
  // values must match the layout's data fields in number and kind (a 32-bit
  // value under a field of the other kind prints from its bits); a mismatch
  // is a programming error and aborts.
  std::size_t format(std::string& out, const CardValue* values, std::size_t count) const;

  // Reads a record by the same items into the targets, one per data field.
  // A record shorter than the layout reads as if padded with blanks. Returns
  // false when a field is not a number of its kind.
  struct Target {
    enum class Kind : uint8_t { i32, f32, f64, text } kind;
    void* where;
    Target(int32_t* p) : kind(Kind::i32), where(p) {}
    Target(float* p) : kind(Kind::f32), where(p) {}
    Target(double* p) : kind(Kind::f64), where(p) {}
    Target(std::string* p) : kind(Kind::text), where(p) {}
  };
  bool read(std::string_view record, const Target* targets, std::size_t count) const;

  std::size_t record_length() const { return length_; }
  std::size_t field_count() const { return fields_; }

 private:
  // A data field: its kind, width, digits and column (card_layout_notation.h).
  using Field = layout_notation::Field;

  // Aborts with a message naming the layout.
  [[noreturn]] void fault(std::string_view what) const;

  std::vector<Field> data_;   // the data fields in order
  std::string blank_record_;  // literals in place, blanks elsewhere
  std::size_t length_ = 0;
  std::size_t fields_ = 0;
  std::string notation_;
};

// Convenience forms: format_record(layout, 1, 2.5f) and read_record(layout,
// line, &i, &x).
template <class... V>
std::string format_record(const Layout& layout, const V&... values) {
  const CardValue vals[] = {CardValue(values)..., CardValue(int32_t{0})};
  std::string out;
  layout.format(out, vals, sizeof...(V));
  return out;
}

// The same into dst (record_length() characters); returns the length.
template <class... V>
std::size_t format_record_to(const Layout& layout, char* dst, const V&... values) {
  const CardValue vals[] = {CardValue(values)..., CardValue(int32_t{0})};
  layout.format_to(dst, vals, sizeof...(V));
  return layout.record_length();
}

template <class... T>
bool read_record(const Layout& layout, std::string_view record, T*... targets) {
  const Layout::Target tgts[] = {Layout::Target(targets)...,
                                 Layout::Target(static_cast<int32_t*>(nullptr))};
  return layout.read(record, tgts, sizeof...(T));
}

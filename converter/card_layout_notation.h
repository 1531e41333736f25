#pragma once
// The record layout notation, parsed by one constexpr function that serves
// both the general layouts (card_layout.h, parsed when they are built) and
// the compiled ones (compiled_layout.h, parsed by the compiler). So a text
// means the same on both, or is refused on both for the same fault.
//
//   "'NODE ',I10,1P,3E15.8"   a literal, I10, and three E15.8 after a 1P
//
// The parse hands the record's parts to a sink, left to right, with the
// repeats expanded: a repeated item, or every item of a repeated group,
// reaches the sink once a round. The sink has two members:
//   literal(column, c)  character c of a literal text, at 0-based `column`
//   field(f)            a data field, its column in f.column
// Every column that neither fills is blank.

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace layout_notation {

inline constexpr int32_t kMaxWidth = 255;        // widest field
inline constexpr int32_t kMaxRepeat = 1000;      // largest repeat count
inline constexpr std::size_t kMaxRecord = 4096;  // longest record; most items after repeats
inline constexpr int kMaxDepth = 8;              // parentheses nested at most

// A data field as writing and reading need it. Literals and TRn are only
// columns of the record; a 1P only the `scaled` of the E fields after it.
struct Field {
  enum class Kind : uint8_t { integer, exponent, fixed, alpha };
  Kind kind = Kind::integer;
  bool scaled = false;     // exponent: a 1P stands before it in the layout
  int32_t width = 0;       // columns taken
  int32_t digits = -1;     // Iw.m: m; Ew.d and Fw.d: d; -1 where absent
  std::size_t column = 0;  // 0-based start in the record
};

// Why a text is not a layout: `what`, found at 1-based `column` of the text,
// or, with column 0, in the layout as a whole. No fault: what is null.
struct Fault {
  const char* what = nullptr;
  std::size_t column = 0;
};

// What a parse found: the record's length and data fields, or a fault.
struct Shape {
  std::size_t length = 0;
  std::size_t fields = 0;
  Fault fault;
};

namespace detail {

template <class Sink>
class Parser {
 public:
  constexpr Parser(std::string_view text, Sink& sink) : text_(text), sink_(sink) {}

  constexpr Shape parse() {
    if (parse_list(0) && pos_ != text_.size()) fail("unmatched ')'");
    // Faults of the layout as a whole, once the text has parsed.
    if (!fault_.what) {
      if (unscaled_e_without_digits_) {
        fault_ = {"an E field without 1P needs d >= 1", 0};
      } else if (length_ == 0) {  // nothing but 1P markers, or nothing at all
        fault_ = {"no items", 0};
      } else if (length_ > kMaxRecord) {
        fault_ = {"record too long", 0};
      }
    }
    return Shape{length_, fields_, fault_};
  }

 private:
  // Records the first fault; every function that meets one returns false and
  // its callers return at once.
  constexpr bool fail(const char* what) {
    if (!fault_.what) fault_ = {what, pos_ + 1};
    return false;
  }

  constexpr void skip_blanks() {
    while (pos_ < text_.size() && text_[pos_] == ' ') ++pos_;
  }
  constexpr bool at_end() const { return pos_ >= text_.size(); }
  constexpr char peek() const { return at_end() ? '\0' : text_[pos_]; }
  constexpr char peek_upper() const {
    const char c = peek();
    return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
  }
  static constexpr bool is_digit(char c) { return c >= '0' && c <= '9'; }

  // A run of digits into n, or -1 when none stands here.
  constexpr bool number(int32_t& n) {
    skip_blanks();
    n = -1;
    if (!is_digit(peek())) return true;
    n = 0;
    while (is_digit(peek())) {
      n = n * 10 + (text_[pos_++] - '0');
      if (n > 99999) return fail("number too large");
    }
    return true;
  }

  constexpr bool required_number(int32_t& n, const char* what) {
    if (!number(n)) return false;
    return n >= 0 || fail(what);
  }

  constexpr bool parse_list(int depth) {
    if (depth > kMaxDepth) return fail("parentheses nested too deeply");
    for (;;) {
      bool scale = false;
      if (!parse_item(depth, scale)) return false;
      skip_blanks();
      if (at_end() || peek() == ')') return true;
      if (peek() == ',') {
        ++pos_;
        continue;
      }
      // "1PE15.8": a scale marker may stand directly before its field.
      if (!scale) return fail("expected ','");
    }
  }

  // One item with its repeat; `scale` tells a 1P.
  constexpr bool parse_item(int depth, bool& scale) {
    skip_blanks();
    if (peek() == '\'' || peek() == '"') return literal();
    int32_t repeat = 0;
    if (!number(repeat)) return false;
    if (repeat == 0 || repeat > kMaxRepeat) return fail("repeat count out of range");
    const int32_t rounds = repeat < 0 ? 1 : repeat;
    skip_blanks();
    const char c = peek_upper();
    if (c == '(') return group(depth, rounds);
    if (c == 'P') {
      if (repeat != 1) return fail("only 1P is a scale");
      ++pos_;
      ++items_;
      scaled_ = true;
      scale = true;
      return true;
    }
    Field f;
    if (c == 'T') {
      ++pos_;
      if (peek_upper() != 'R') return fail("expected TRn");
      ++pos_;
      if (repeat > 0) return fail("a TRn takes no repeat count");
      int32_t n = 0;
      if (!required_number(n, "expected the count of TRn") || !check_width(n)) return false;
      ++items_;
      length_ += static_cast<std::size_t>(n);
      return true;
    }
    ++pos_;
    switch (c) {
      case 'I':
        f.kind = Field::Kind::integer;
        if (!required_number(f.width, "expected the width of I")) return false;
        if (peek() == '.') {
          ++pos_;
          if (!required_number(f.digits, "expected m of Iw.m")) return false;
          if (f.digits > f.width) return fail("m wider than w");
        }
        break;
      case 'E':
      case 'F':
        f.kind = c == 'E' ? Field::Kind::exponent : Field::Kind::fixed;
        if (!required_number(f.width, "expected the width")) return false;
        if (peek() != '.') return fail("expected '.d'");
        ++pos_;
        if (!required_number(f.digits, "expected d")) return false;
        if (f.digits > f.width) return fail("d wider than w");
        break;
      case 'A':
        f.kind = Field::Kind::alpha;
        if (!required_number(f.width, "expected the width of A")) return false;
        break;
      default: --pos_; return fail("unknown item");
    }
    if (!check_width(f.width)) return false;
    if (items_ + static_cast<std::size_t>(rounds) > kMaxRecord) return fail("record too long");
    if (f.kind == Field::Kind::exponent) {
      f.scaled = scaled_;
      if (!f.scaled && f.digits == 0) unscaled_e_without_digits_ = true;
    }
    for (int32_t r = 0; r < rounds; ++r) {
      f.column = length_;
      sink_.field(f);
      ++items_;
      ++fields_;
      length_ += static_cast<std::size_t>(f.width);
    }
    return true;
  }

  // r(...): the list parsed once, then again from its start for every
  // further round, so its items reach the sink in order each round (a 1P
  // inside scales the rest of the record, the later rounds included).
  constexpr bool group(int depth, int32_t rounds) {
    ++pos_;
    const std::size_t start = pos_;
    const std::size_t items_before = items_;
    if (!parse_list(depth + 1)) return false;
    if (peek() != ')') return fail("missing ')'");
    ++pos_;
    const std::size_t items = items_ - items_before;
    if (items == 0) return fail("empty group");
    if (items_ + items * static_cast<std::size_t>(rounds - 1) > kMaxRecord)
      return fail("record too long");
    const std::size_t end = pos_;
    for (int32_t r = 1; r < rounds; ++r) {
      pos_ = start;
      parse_list(depth + 1);  // parsed once already: no fault this time
    }
    pos_ = end;
    return true;
  }

  constexpr bool check_width(int32_t w) {
    return (w >= 1 && w <= kMaxWidth) || fail("width out of range");
  }

  // 'text' or "text"; a doubled quote stands for one.
  constexpr bool literal() {
    const char q = text_[pos_++];
    const std::size_t first = length_;
    for (;;) {
      if (at_end()) return fail("unterminated literal");
      const char c = text_[pos_++];
      if (c == q) {
        if (peek() != q) break;
        ++pos_;
      } else if (static_cast<unsigned char>(c) < 0x20 || static_cast<unsigned char>(c) > 0x7e) {
        return fail("literal holds a character that is not printable ASCII");
      }
      sink_.literal(length_++, c);
    }
    if (length_ == first) return fail("empty literal");
    ++items_;
    return true;
  }

  std::string_view text_;
  Sink& sink_;
  std::size_t pos_ = 0;
  std::size_t items_ = 0;   // items after repeats, 1P markers included
  std::size_t fields_ = 0;  // data fields among them
  std::size_t length_ = 0;  // columns so far
  bool scaled_ = false;     // a 1P has been met
  bool unscaled_e_without_digits_ = false;
  Fault fault_;
};

}  // namespace detail

// Parses `text` into `sink` (see the top of this file). At a fault the parse
// stops; what the sink was given until then is no layout.
template <class Sink>
constexpr Shape parse(std::string_view text, Sink& sink) {
  return detail::Parser<Sink>(text, sink).parse();
}

// The shape alone, for a text that is only to be measured or checked.
constexpr Shape measure(std::string_view text) {
  struct Nothing {
    constexpr void literal(std::size_t, char) {}
    constexpr void field(const Field&) {}
  } sink;
  return parse(text, sink);
}

}  // namespace layout_notation

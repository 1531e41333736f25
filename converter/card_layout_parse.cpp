// Record layouts: the notation parsed once into what writing and reading a
// record need, the data fields in order and the blank record with the
// literals in place. The parsed items live only while the layout is built.

#include "card_layout.h"

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "card_fields.h"

namespace {

using card_fields::kMaxWidth;
constexpr int32_t kMaxRepeat = 1000;  // largest repeat count
constexpr std::size_t kMaxRecord = 4096;

[[noreturn]] void layout_abort(std::string_view notation, std::string_view what) {
  std::string message = "zandrel: record layout \"";
  message.append(notation);
  message += "\": ";
  message.append(what);
  message += '\n';
  std::fwrite(message.data(), 1, message.size(), stderr);
  std::fflush(stderr);
  std::abort();
}

// One item of the notation (repeats are expanded when parsing).
struct Item {
  enum class Kind : uint8_t { literal, integer, exponent, fixed, skip, alpha };
  Kind kind = Kind::literal;
  bool scaled = false;  // exponent: a 1P stands before it in the layout
  int32_t width = 0;    // columns taken
  int32_t digits = 0;   // Iw.m: m; Ew.d and Fw.d: d; -1 where absent
  std::string literal;  // literal: its text
};

// One parsed element before the scale markers are resolved.
struct Token {
  bool scale_marker = false;  // a 1P
  Item item;
};

class Parser {
 public:
  explicit Parser(std::string_view notation) : text_(notation) {}

  std::vector<Token> parse() {
    std::vector<Token> tokens;
    parse_list(tokens, 0);
    if (pos_ != text_.size()) fail("unmatched ')'");
    return tokens;
  }

 private:
  [[noreturn]] void fail(std::string_view what) const {
    std::string where(what);
    where += " at column ";
    char digits[12];
    auto r = std::to_chars(digits, digits + sizeof digits, pos_ + 1);
    where.append(digits, r.ptr);
    layout_abort(text_, where);
  }

  void skip_blanks() {
    while (pos_ < text_.size() && text_[pos_] == ' ') ++pos_;
  }
  bool at_end() const { return pos_ >= text_.size(); }
  char peek() const { return at_end() ? '\0' : text_[pos_]; }
  char peek_upper() const {
    const char c = peek();
    return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
  }
  static bool is_digit(char c) { return c >= '0' && c <= '9'; }

  // A run of digits, or -1 when none stands here.
  int32_t number() {
    skip_blanks();
    if (!is_digit(peek())) return -1;
    int32_t n = 0;
    while (is_digit(peek())) {
      n = n * 10 + (text_[pos_++] - '0');
      if (n > 99999) fail("number too large");
    }
    return n;
  }

  int32_t required_number(std::string_view what) {
    const int32_t n = number();
    if (n < 0) fail(what);
    return n;
  }

  void parse_list(std::vector<Token>& out, int depth) {
    if (depth > 8) fail("parentheses nested too deeply");
    for (;;) {
      const bool scale = parse_item(out, depth);
      skip_blanks();
      if (at_end() || peek() == ')') return;
      if (peek() == ',') {
        ++pos_;
        continue;
      }
      // "1PE15.8": a scale marker may stand directly before its field.
      if (!scale) fail("expected ','");
    }
  }

  // Parses one item (with its repeat) onto `out`; true when it was a 1P.
  bool parse_item(std::vector<Token>& out, int depth) {
    skip_blanks();
    if (peek() == '\'' || peek() == '"') {
      Token t;
      t.item.kind = Item::Kind::literal;
      t.item.digits = -1;
      t.item.literal = quoted();
      if (t.item.literal.empty()) fail("empty literal");
      t.item.width = static_cast<int32_t>(t.item.literal.size());
      out.push_back(std::move(t));
      return false;
    }
    const int32_t repeat = number();
    if (repeat == 0 || repeat > kMaxRepeat) fail("repeat count out of range");
    skip_blanks();
    const char c = peek_upper();
    if (c == '(') {
      ++pos_;
      const std::size_t first = out.size();
      parse_list(out, depth + 1);
      if (peek() != ')') fail("missing ')'");
      ++pos_;
      if (out.size() == first) fail("empty group");
      const std::size_t group = out.size() - first;
      for (int32_t r = 1; r < std::max(repeat, 1); ++r) {
        if (out.size() + group > kMaxRecord) fail("record too long");
        for (std::size_t i = 0; i < group; ++i) out.push_back(out[first + i]);
      }
      return false;
    }
    if (c == 'P') {
      if (repeat != 1) fail("only 1P is a scale");
      ++pos_;
      Token t;
      t.scale_marker = true;
      out.push_back(t);
      return true;
    }
    Token t;
    Item& item = t.item;
    item.digits = -1;
    if (c == 'T') {
      ++pos_;
      if (peek_upper() != 'R') fail("expected TRn");
      ++pos_;
      if (repeat > 0) fail("a TRn takes no repeat count");
      item.kind = Item::Kind::skip;
      item.width = required_number("expected the count of TRn");
      check_width(item.width);
      out.push_back(t);
      return false;
    }
    ++pos_;
    switch (c) {
      case 'I':
        item.kind = Item::Kind::integer;
        item.width = required_number("expected the width of I");
        if (peek() == '.') {
          ++pos_;
          item.digits = required_number("expected m of Iw.m");
          if (item.digits > item.width) fail("m wider than w");
        }
        break;
      case 'E':
      case 'F':
        item.kind = c == 'E' ? Item::Kind::exponent : Item::Kind::fixed;
        item.width = required_number("expected the width");
        if (peek() != '.') fail("expected '.d'");
        ++pos_;
        item.digits = required_number("expected d");
        if (item.digits > item.width) fail("d wider than w");
        break;
      case 'A':
        item.kind = Item::Kind::alpha;
        item.width = required_number("expected the width of A");
        break;
      default: --pos_; fail("unknown item");
    }
    check_width(item.width);
    if (out.size() + static_cast<std::size_t>(std::max(repeat, 1)) > kMaxRecord)
      fail("record too long");
    for (int32_t r = 0; r < std::max(repeat, 1); ++r) out.push_back(t);
    return false;
  }

  void check_width(int32_t w) const {
    if (w < 1 || w > kMaxWidth) fail("width out of range");
  }

  // 'text' or "text"; a doubled quote stands for one.
  std::string quoted() {
    const char q = text_[pos_++];
    std::string s;
    for (;;) {
      if (at_end()) fail("unterminated literal");
      const char c = text_[pos_++];
      if (c == q) {
        if (peek() != q) return s;
        ++pos_;
      } else if (static_cast<unsigned char>(c) < 0x20 || static_cast<unsigned char>(c) > 0x7e) {
        fail("literal holds a character that is not printable ASCII");
      }
      s += c;
    }
  }

  std::string_view text_;
  std::size_t pos_ = 0;
};

}  // namespace

Layout::Layout(std::string_view notation) : notation_(notation) {
  std::vector<Token> tokens = Parser(notation).parse();
  // A 1P holds for the E fields after it, to the layout's end.
  std::vector<Item> items;
  bool scaled = false;
  for (Token& t : tokens) {
    if (t.scale_marker) {
      scaled = true;
      continue;
    }
    Item& item = t.item;
    if (item.kind == Item::Kind::exponent) {
      item.scaled = scaled;
      if (!scaled && item.digits == 0) fault("an E field without 1P needs d >= 1");
    }
    items.push_back(std::move(item));
  }
  if (items.empty()) fault("no items");
  // Literals and TRn columns go into the blank record, data fields are kept.
  for (const Item& item : items) {
    const std::size_t column = blank_record_.size();
    if (item.kind == Item::Kind::literal) {
      blank_record_ += item.literal;
    } else {
      blank_record_.append(static_cast<std::size_t>(item.width), ' ');
    }
    if (blank_record_.size() > kMaxRecord) fault("record too long");
    Field::Kind kind{};
    switch (item.kind) {
      case Item::Kind::literal:
      case Item::Kind::skip: continue;
      case Item::Kind::integer: kind = Field::Kind::integer; break;
      case Item::Kind::exponent: kind = Field::Kind::exponent; break;
      case Item::Kind::fixed: kind = Field::Kind::fixed; break;
      case Item::Kind::alpha: kind = Field::Kind::alpha; break;
    }
    data_.push_back(Field{kind, item.scaled, item.width, item.digits, column});
  }
  length_ = blank_record_.size();
  fields_ = data_.size();
}

void Layout::fault(std::string_view what) const { layout_abort(notation_, what); }

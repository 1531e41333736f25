// Record layouts: parsing the notation, formatting values into fixed fields,
// reading fields back from a record.
//
// Numbers go through std::to_chars / std::from_chars: exact, rounded once from
// the binary value with ties to even, and independent of any locale. The one
// exception is a shorter exact way to the digits of single-precision values
// under E fields (float_digits.h), which gives the same digits; integers are
// written two digits at a time.

#include "card_layout.h"

#include <algorithm>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <system_error>
#include <type_traits>

#include "card_fields.h"

namespace {

using card_fields::kMaxWidth;
constexpr int32_t kMaxRepeat = 1000;   // largest repeat count
// Bounds two things: the tokens a notation may expand to while it is parsed, and the columns of
// the finished record.
constexpr std::size_t kMaxRecord = 4096;

// Ends the process, so a faulty notation or a mismatched call never comes back to the caller as an
// error value. The message is put together first and written in one call.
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

// ---------------------------------------------------------------------------
// Parsing

// One parsed element before the scale markers are resolved.
struct Token {
  // When set, `item` carries nothing of use; the Layout constructor consumes the marker and stores
  // no item for it.
  bool scale_marker = false;  // a 1P
  LayoutItem item;
};

// Recursive descent over the notation with one shared cursor, `pos_`. Groups are expanded while
// parsing, so the result is a flat list in record order: 2(I5,TR1) gives I5, TR1, I5, TR1.
class Parser {
 public:
  explicit Parser(std::string_view notation) : text_(notation) {}

  std::vector<Token> parse() {
    std::vector<Token> tokens;
    parse_list(tokens, 0);
    // parse_list stops at the end or at a ')' it does not consume, so text left over at the
    // outermost level starts with a ')' that no group opened.
    if (pos_ != text_.size()) fail("unmatched ')'");
    return tokens;
  }

 private:
  // The column is one-based and tells where the cursor stands, which may be past the culprit:
  // "I300" fails its width check at column 5, after the number was read.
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
  // Gives '\0' at the end of the text, so callers can compare the next character without a bounds
  // check of their own.
  char peek() const { return at_end() ? '\0' : text_[pos_]; }
  char peek_upper() const {
    const char c = peek();
    return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
  }
  static bool is_digit(char c) { return c >= '0' && c <= '9'; }

  // A run of digits, or -1 when none stands here.
  int32_t number() {
    // Blanks before a number are passed over, so "I 5" reads as I5.
    skip_blanks();
    if (!is_digit(peek())) return -1;
    int32_t n = 0;
    while (is_digit(peek())) {
      n = n * 10 + (text_[pos_++] - '0');
      // Checked after each digit: n is at most 99999 before the next one, so it reaches 999999 at
      // worst and cannot overflow.
      if (n > 99999) fail("number too large");
    }
    return n;
  }

  int32_t required_number(std::string_view what) {
    const int32_t n = number();
    // Only a missing number fails here; a 0 passes and is left to the caller's own range check.
    if (n < 0) fail(what);
    return n;
  }

  void parse_list(std::vector<Token>& out, int depth) {
    // The outermost list has depth 0, so eight nested groups are accepted and a ninth fails, which
    // bounds the recursion.
    if (depth > 8) fail("parentheses nested too deeply");
    for (;;) {
      // An item must stand here on each round, so an empty notation, an empty pair of parentheses
      // or a trailing comma fails as an unknown item.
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
    // Tested before the repeat count is read, so a literal takes no count itself: 3'ab' is
    // refused, while 3('ab') repeats it.
    if (peek() == '\'' || peek() == '"') {
      Token t;
      t.item.kind = LayoutItem::Kind::literal;
      t.item.digits = -1;
      t.item.literal = quoted();
      if (t.item.literal.empty()) fail("empty literal");
      t.item.width = static_cast<int32_t>(t.item.literal.size());
      out.push_back(std::move(t));
      return false;
    }
    const int32_t repeat = number();
    // number() gives -1 when no count is written. That passes here and counts as 1 further down,
    // while an explicit 0 is an error.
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
      // parse_list has already put the group down once, so only repeat - 1 copies are added.
      for (int32_t r = 1; r < std::max(repeat, 1); ++r) {
        // Checked before every copy, so nested counts cannot multiply without limit:
        // 1000(1000(I5)) stops when the fifth thousand would be added.
        if (out.size() + group > kMaxRecord) fail("record too long");
        for (std::size_t i = 0; i < group; ++i) out.push_back(out[first + i]);
      }
      return false;
    }
    if (c == 'P') {
      // The count is part of the scale here, so a bare P (repeat -1) is refused like 2P.
      if (repeat != 1) fail("only 1P is a scale");
      ++pos_;
      Token t;
      t.scale_marker = true;
      out.push_back(t);
      return true;
    }
    Token t;
    LayoutItem& item = t.item;
    item.digits = -1;
    if (c == 'T') {
      ++pos_;
      if (peek_upper() != 'R') fail("expected TRn");
      ++pos_;
      if (repeat > 0) fail("a TRn takes no repeat count");
      // A skip takes up columns that stay blank and uses no value when formatting or reading.
      item.kind = LayoutItem::Kind::skip;
      item.width = required_number("expected the count of TRn");
      check_width(item.width);
      out.push_back(t);
      return false;
    }
    ++pos_;
    switch (c) {
      case 'I':
        item.kind = LayoutItem::Kind::integer;
        item.width = required_number("expected the width of I");
        if (peek() == '.') {
          ++pos_;
          item.digits = required_number("expected m of Iw.m");
          // I5.3 of 7 gives "  007"; m may equal w, but then a negative number has no column for
          // its sign and prints as asterisks.
          if (item.digits > item.width) fail("m wider than w");
        }
        break;
      case 'E':
      case 'F':
        item.kind = c == 'E' ? LayoutItem::Kind::exponent : LayoutItem::Kind::fixed;
        item.width = required_number("expected the width");
        if (peek() != '.') fail("expected '.d'");
        ++pos_;
        item.digits = required_number("expected d");
        // With check_width below, this keeps d at 255 or less, which the fixed-size digit buffers
        // of the E and F writers count on.
        if (item.digits > item.width) fail("d wider than w");
        break;
      case 'A':
        item.kind = LayoutItem::Kind::alpha;
        item.width = required_number("expected the width of A");
        break;
      default:
        // The letter was already consumed; stepping back makes the reported column point at it.
        --pos_;
        fail("unknown item");
    }
    // Checks the width of I, E, F and A in one place; TRn returns earlier and has its own check.
    check_width(item.width);
    if (out.size() + static_cast<std::size_t>(std::max(repeat, 1)) > kMaxRecord) fail("record too long");
    for (int32_t r = 0; r < std::max(repeat, 1); ++r) out.push_back(t);
    return false;
  }

  void check_width(int32_t w) const {
    // The upper limit also sizes the stack buffers of read, read_real and put_fixed, so a wider
    // field would overrun them.
    if (w < 1 || w > kMaxWidth) fail("width out of range");
  }

  // 'text' or "text"; a doubled quote stands for one.
  std::string quoted() {
    // The cursor stands on the opening quote, and whichever of the two kinds it is must also close
    // the literal.
    const char q = text_[pos_++];
    std::string s;
    for (;;) {
      if (at_end()) fail("unterminated literal");
      const char c = text_[pos_++];
      if (c == q) {
        // In 'don''t' the second quote in a row is skipped and the code goes on to append one,
        // giving don't.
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

// ---------------------------------------------------------------------------
// Output of the fields that only general layouts take: F and A (the others
// are in card_fields.h).

using namespace card_fields;

// Writes the number into a local buffer first, because its length is known only after rounding,
// then trims it and right-justifies it in the field.
template <class T>
void put_fixed(char* dst, int32_t w, int32_t d, T v) {
  if (!std::isfinite(v)) return put_not_finite(dst, w, std::isnan(v), std::signbit(v));
  // Large enough for the 309 integer digits of the largest double and d decimals.
  char buf[340 + kMaxWidth];
  // F10.3 of -12.3456: "-12.346"; F10.0 of 3000: "3000" then the point.
  auto r = std::to_chars(buf, buf + sizeof buf - 1, v, std::chars_format::fixed, d);
  if (r.ec != std::errc()) return fill_stars(dst, w);
  char* end = r.ptr;
  // to_chars writes no point when d is 0. The byte held back from its buffer size above is for
  // this one.
  if (d == 0) *end++ = '.';
  char* text = buf;
  // F10.3 of -0.0004 prints "0.000": no sign when every digit is zero.
  if (*text == '-' && std::all_of(text + 1, end, [](char c) { return c == '0' || c == '.'; })) ++text;
  std::size_t len = static_cast<std::size_t>(end - text);
  // Only done when the text does not fit, and not for d = 0, where dropping the zero of "0." would
  // leave a lone point.
  if (len > static_cast<std::size_t>(w) && d > 0) {
    // F4.3 of 0.25: ".250" (the zero before the point goes first).
    char* zero = text + (*text == '-' ? 1 : 0);
    if (zero[0] == '0' && zero[1] == '.') {
      // F4.2 of -0.25: "-0.25" has five characters, so the tail ".25" moves left over the zero and
      // "-.25" fits.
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

// ---------------------------------------------------------------------------
// Input of one field.

bool is_blank(char c) { return c == ' '; }

// Iw: decimal integer, blanks ignored, all blanks read as 0.
bool read_integer(std::string_view field, int32_t& out) {
  bool negative = false;
  bool sign = false;
  bool any = false;
  int64_t value = 0;
  for (char c : field) {
    if (is_blank(c)) continue;
    // A sign counts only once and only before the first digit: "- 12" reads as -12, "12-" is
    // refused.
    if (!any && !sign && (c == '+' || c == '-')) {
      sign = true;
      negative = c == '-';
    } else if (c >= '0' && c <= '9') {
      any = true;
      value = value * 10 + (c - '0');
      // Lets 2147483648 through, because with a minus sign it is the smallest int32_t; the check
      // after the loop refuses it without one. Testing at each digit also keeps a long field from
      // overflowing `value`.
      if (value > int64_t{1} << 31) return false;
    } else {
      return false;
    }
  }
  // A lone sign is an error, although an all-blank field is 0.
  if (sign && !any) return false;
  if (negative) value = -value;
  if (value > std::numeric_limits<int32_t>::max()) return false;
  out = static_cast<int32_t>(value);
  return true;
}

// Folds the case of `s` only, so `upper` must be given in capitals. ASCII only, hence independent
// of the locale.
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
  // Must come before s[0] is looked at, which is unset when the field held nothing but blanks.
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
  // The sign was stripped already and is dropped for NaN; for the infinities below it is kept.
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
  // A plus sign is left out because from_chars does not accept one in front of a number.
  if (negative) number[k++] = '-';
  std::size_t mantissa_digits = 0;
  int64_t significant_digits = 0;  // from the first nonzero digit on
  // Power of ten that makes up for handing the digits over without a point. "12345" with d = 2
  // becomes 12345e-2, that is 123.45; a written point overrides d, so "1.25" becomes 125e-2.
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
  // Refuses a field such as "." or "E5", which has no digit before its exponent.
  if (mantissa_digits == 0) return false;
  int64_t exponent = 0;
  if (i < n) {
    const char c = s[i];
    // A sign without a letter is not consumed here, so the sign step below sees it: "15+2" with d
    // = 1 becomes 15e1, that is 150.
    if (c == 'E' || c == 'e' || c == 'D' || c == 'd') ++i;
    else if (c != '+' && c != '-') return false;
    bool exponent_negative = false;
    if (i < n && (s[i] == '+' || s[i] == '-')) exponent_negative = s[i++] == '-';
    if (i == n) return false;
    for (; i < n; ++i) {
      if (s[i] < '0' || s[i] > '9') return false;
      // The cap keeps a long exponent from overflowing. It lies so far outside the range of a
      // double that the 255 characters of a field cannot bring the value back.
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

// ---------------------------------------------------------------------------

Layout::Layout(std::string_view notation) : notation_(notation) {
  std::vector<Token> tokens = Parser(notation).parse();
  // Stays set from the first 1P to the end of the record, past the end of a group too: in
  // 2(E10.3,1PE10.3) the first field is unscaled and the other three are scaled.
  bool scaled = false;
  for (Token& t : tokens) {
    if (t.scale_marker) {
      scaled = true;
      continue;
    }
    LayoutItem& item = t.item;
    if (item.kind == LayoutItem::Kind::exponent) {
      item.scaled = scaled;
      // The 0.ddd form shows d significant digits, so d = 0 would leave none; with 1P there is one
      // more, in front of the point.
      if (!scaled && item.digits == 0) fault("an E field without 1P needs d >= 1");
    }
    items_.push_back(std::move(item));
  }
  if (items_.empty()) fault("no items");
  for (const LayoutItem& item : items_) {
    // Taken before the item is appended, so it is the item's zero-based start. For 'X=',I5,TR2,A3
    // the fields start at columns 2 and 9 and the record has 12.
    const std::size_t column = blank_record_.size();
    if (item.kind == LayoutItem::Kind::literal) {
      blank_record_ += item.literal;
    } else {
      blank_record_.append(static_cast<std::size_t>(item.width), ' ');
    }
    if (blank_record_.size() > kMaxRecord) fault("record too long");
    // Only fields that carry a value are kept here, so values and targets match data_ by index and
    // literals and skips need no placeholder.
    if (item.kind != LayoutItem::Kind::literal && item.kind != LayoutItem::Kind::skip)
      data_.push_back(Field{item.kind, item.scaled, item.width, item.digits, column});
  }
  length_ = blank_record_.size();
  fields_ = data_.size();
}

void Layout::fault(std::string_view what) const { layout_abort(notation_, what); }

// Writes exactly length_ characters to `dst`, with no terminator; the caller provides the room.
// Values are taken in the order of the data fields.
void Layout::format_to(char* dst, const CardValue* values, std::size_t count) const {
  if (count != fields_) fault("the number of values does not match the data fields");
  // Has to come first: the field writers put down only their own text and rely on the blanks
  // already being there.
  std::memcpy(dst, blank_record_.data(), length_);
  for (std::size_t i = 0; i < count; ++i) {
    const Field& f = data_[i];
    const CardValue& v = values[i];
    char* at = dst + f.column;
    switch (f.kind) {
      case LayoutItem::Kind::integer:
        // A real under an I field prints from its bits.
        switch (v.kind) {
          case CardValue::Kind::i32: put_integer(at, f.width, f.digits, v.i); break;
          // The bits are read as a signed integer, not converted: 1.0f prints as 1065353216.
          case CardValue::Kind::f32: put_integer(at, f.width, f.digits, std::bit_cast<int32_t>(v.f)); break;
          case CardValue::Kind::f64: put_integer(at, f.width, f.digits, std::bit_cast<int64_t>(v.d)); break;
          // No break follows, since fault ends the process.
          case CardValue::Kind::text: fault("a text under an I field");
        }
        break;
      case LayoutItem::Kind::exponent:
        switch (v.kind) {
          case CardValue::Kind::f32: put_exponent(at, f.width, f.digits, f.scaled, v.f); break;
          case CardValue::Kind::f64: put_exponent(at, f.width, f.digits, f.scaled, v.d); break;
          case CardValue::Kind::i32: put_exponent(at, f.width, f.digits, f.scaled, std::bit_cast<float>(v.i)); break;
          case CardValue::Kind::text: fault("a text under an E field");
        }
        break;
      case LayoutItem::Kind::fixed:
        switch (v.kind) {
          case CardValue::Kind::f32: put_fixed(at, f.width, f.digits, v.f); break;
          case CardValue::Kind::f64: put_fixed(at, f.width, f.digits, v.d); break;
          case CardValue::Kind::i32: put_fixed(at, f.width, f.digits, std::bit_cast<float>(v.i)); break;
          case CardValue::Kind::text: fault("a text under an F field");
        }
        break;
      case LayoutItem::Kind::alpha:
        if (v.kind != CardValue::Kind::text) fault("a number under an A field");
        put_alpha(at, f.width, v.text);
        break;
      case LayoutItem::Kind::literal:
      case LayoutItem::Kind::skip:
        break;
    }
  }
}

// Appends one record to `out` and keeps what it held, so repeated calls line up records back to
// back. No line end is added.
std::size_t Layout::format(std::string& out, const CardValue* values, std::size_t count) const {
  const std::size_t start = out.size();
  out.resize(start + length_);
  format_to(out.data() + start, values, count);
  return length_;
}

// Bad data in a field gives false, while a wrong count or target type ends the process. Targets
// before the failing field have already been written. The text under literals and skips is not
// compared with the layout.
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
      // Copies the part of the field that the record still holds: with I5 at column 5 of a
      // 7-character record, two characters are copied and three blanks follow.
      if (f.column < record.size()) std::memcpy(padded, record.data() + f.column, record.size() - f.column);
      field = std::string_view(padded, w);
    }
    switch (f.kind) {
      case LayoutItem::Kind::integer:
        if (t.kind != Target::Kind::i32) fault("an I field reads into an int32_t only");
        if (!read_integer(field, *static_cast<int32_t*>(t.where))) return false;
        break;
      case LayoutItem::Kind::exponent:
      case LayoutItem::Kind::fixed:
        if (t.kind == Target::Kind::f32) {
          if (!read_real(field, f.digits, *static_cast<float*>(t.where))) return false;
        } else if (t.kind == Target::Kind::f64) {
          if (!read_real(field, f.digits, *static_cast<double*>(t.where))) return false;
        } else {
          fault("an E or F field reads into a float or double only");
        }
        break;
      case LayoutItem::Kind::alpha:
        if (t.kind != Target::Kind::text) fault("an A field reads into a std::string only");
        // The whole field is taken, leading and trailing blanks included. The string gets its own
        // copy, so `padded` can be reused for the next field.
        static_cast<std::string*>(t.where)->assign(field);
        break;
      case LayoutItem::Kind::literal:
      case LayoutItem::Kind::skip:
        break;
    }
  }
  return true;
}

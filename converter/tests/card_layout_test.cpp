// The record layout notation: every field kind to the byte, whole records,
// reading records back, and the programming errors that abort.

#include <gtest/gtest.h>

#include <bit>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "card_layout.h"

namespace {

// One value of a stated kind, so that a table can mix them.
struct Value {
  // Tells which member holds the value: i32 uses integer, while f32 and f64 use number. The member
  // not in use stays 0, so a failure message prints both, for example "0/42" for I(42).
  enum Kind { i32, f32, f64 } kind;
  // A float is stored here widened to double. The widening is exact, so casting back gives the
  // same float, and f32 cases lose nothing on the way.
  double number;
  int32_t integer = 0;
};
Value I(int32_t v) { return {Value::i32, 0, v}; }
Value S(float v) { return {Value::f32, v}; }
Value D(double v) { return {Value::f64, v}; }

// Formats one value through a layout of one field. The branch matters because the argument's C++
// type decides how it is printed: under 1P,E15.8 the float 123.456789f gives 1.23456787E+02, its
// own binary value, where the double gives 1.23456789E+02.
std::string one_field(const char* layout, const Value& v) {
  const Layout l(layout);
  switch (v.kind) {
    case Value::i32: return format_record(l, v.integer);
    case Value::f32: return format_record(l, static_cast<float>(v.number));
    case Value::f64: return format_record(l, v.number);
  }
  return {};
}

// One row of a table: the layout, the value put through it and the exact text expected, blanks
// included.
struct Case {
  const char* layout;
  Value value;
  const char* text;
};

// Uses EXPECT rather than ASSERT so that one wrong row does not hide the rows after it. The layout
// and the value are added to the message because each failure reports the same source line.
void expect_cases(const Case* first, const Case* last) {
  for (const Case* c = first; c != last; ++c)
    EXPECT_EQ(one_field(c->layout, c->value), c->text)
        << c->layout << " of " << c->value.number << "/" << c->value.integer;
}
// The table must be a real array, since std::begin and std::end then give the two Case pointers
// that expect_cases takes.
#define EXPECT_CASES(table) expect_cases(std::begin(table), std::end(table))

const float kNan = std::numeric_limits<float>::quiet_NaN();
const double kInf = std::numeric_limits<double>::infinity();

// Shows how the scale changes the digits. E15.8 puts a zero before the point and prints 8
// significant digits, 0.12345679E+03, while 1P moves one digit before the point and prints 9,
// 1.23456787E+02. The sign of a negative value is dropped when every printed digit is zero, so
// -0.0004 under F10.3 is 0.000.
TEST(CardLayout, ExamplesOfTheNotation) {
  const Case cases[] = {
      {"I5", I(42), "   42"},
      {"I5", I(-1234), "-1234"},
      {"I5", I(-12345), "*****"},
      {"I1", I(10), "*"},
      {"I1", I(-1), "*"},
      {"I6.6", I(1000), "001000"},
      {"I6.6", I(0), "000000"},
      {"I6.6", I(-1), "******"},
      {"E15.8", S(123.456789f), " 0.12345679E+03"},
      {"E15.8", S(0.0f), " 0.00000000E+00"},
      {"E15.7", S(2.0f), "  0.2000000E+01"},
      {"E15.7", S(-2.0f), " -0.2000000E+01"},
      {"E10.3", S(-0.5f), "-0.500E+00"},
      {"E10.3", S(3.0f), " 0.300E+01"},
      {"1P,E15.8", S(123.456789f), " 1.23456787E+02"},
      {"1P,E15.8", D(123.456789), " 1.23456789E+02"},
      {"1P,E15.8", S(0.1f), " 1.00000001E-01"},
      {"1P,E15.8", D(1.0e-120), " 1.00000000-120"},
      {"1P,E15.8", D(9.9999999999), " 1.00000000E+01"},
      {"1P,E15.8", S(0.0f), " 0.00000000E+00"},
      {"1P,E10.3", S(-1234.5677f), "-1.235E+03"},
      {"1P,E10.3", S(1.5e-7f), " 1.500E-07"},
      {"1P,E10.3", S(9.9996f), " 1.000E+01"},
      {"F10.0", S(3000.0f), "     3000."},
      {"F9.0", S(0.0f), "       0."},
      {"F9.0", S(1.0e10f), "*********"},
      {"F10.3", S(0.25f), "     0.250"},
      {"F10.3", S(-12.3456f), "   -12.346"},
      {"F10.3", S(-0.0004f), "     0.000"},
      {"1P,E15.8", S(-0.0f), " 0.00000000E+00"},
      {"1P,E10.3", S(1.0625f), " 1.062E+00"},
      {"1P,E10.3", S(1.1875f), " 1.188E+00"},
  };
  EXPECT_CASES(cases);
  // A skip and a literal take no value, so the record is formatted with no arguments; the five
  // skipped columns come out as blanks.
  EXPECT_EQ(format_record(Layout("TR5,'x'")), "     x");
}

TEST(CardLayout, IntegerFieldsAtTheirLimits) {
  const Case cases[] = {
      {"I1", I(0), "0"},
      {"I1", I(9), "9"},
      {"I2", I(99), "99"},
      {"I2", I(100), "**"},
      {"I2", I(-9), "-9"},
      {"I2", I(-10), "**"},
      {"I3", I(999), "999"},
      {"I3", I(-99), "-99"},
      {"I3", I(-100), "***"},
      {"I4", I(9999), "9999"},
      {"I4", I(10000), "****"},
      {"I5", I(99999), "99999"},
      {"I5", I(100000), "*****"},
      {"I5", I(-9999), "-9999"},
      {"I6", I(999999), "999999"},
      {"I6", I(-1000000), "******"},
      {"I7", I(9999999), "9999999"},
      {"I7", I(10000000), "*******"},
      {"I8", I(-9999999), "-9999999"},
      {"I8", I(100000000), "********"},
      {"I10", I(INT32_MAX), "2147483647"},
      {"I10", I(INT32_MIN), "**********"},
      {"I11", I(INT32_MIN), "-2147483648"},
      {"I10", I(0), "         0"},
      {"I6.6", I(999999), "999999"},
      {"I6.6", I(1000000), "******"},
      {"I6.6", I(10203), "010203"},
      {"I5.3", I(-7), " -007"},
      {"I4.3", I(-7), "-007"},
      {"I3.3", I(-7), "***"},
  };
  EXPECT_CASES(cases);
}

// Rounding comes before the exponent is settled: 9.9999999999 under E15.8 is 0.99999999999E+01,
// rounds up to 1.00000000 and is rewritten as 0.10000000E+02. A three-digit exponent takes the
// place of the letter E, so the width does not change. Which exponent counts is the printed one:
// 1.0e99 is E+99 under 1P but +100 unscaled. Infinity is spelled out where it fits and shortened
// to Inf where it does not, as with "-Infinity", nine characters in an E8.1 field.
TEST(CardLayout, ExponentFieldsRoundCarryAndRange) {
  const Case cases[] = {
      // carries into a new leading digit raise the exponent
      {"E10.3", S(0.99996f), " 0.100E+01"},
      {"E15.8", D(9.9999999999), " 0.10000000E+02"},
      {"1P,E15.8", D(99.9999999999), " 1.00000000E+02"},
      {"1P,E10.3", D(9.9995), " 9.999E+00"},  // 9.99949999... in binary stays below the tie
      {"1P,E10.3", D(-9.99951), "-1.000E+01"},
      // ties to even, from the exact binary value
      {"E10.3", S(0.5625f), " 0.562E+00"},
      {"E10.3", S(0.1875f), " 0.188E+00"},
      {"1P,E10.3", D(2.0625), " 2.062E+00"},
      {"1P,E10.3", D(2.0635), " 2.063E+00"},  // not a tie: 2.06349999... in binary
      // three-digit exponents of float64, and the edge of two digits
      {"1P,E15.8", D(1.0e100), " 1.00000000+100"},
      {"E15.8", D(1.0e99), " 0.10000000+100"},
      {"E15.8", D(1.0e-100), " 0.10000000E-99"},
      {"1P,E15.8", D(1.0e99), " 1.00000000E+99"},
      {"1P,E15.8", D(1.0e-99), " 1.00000000E-99"},
      {"1P,E15.8", D(DBL_MAX), " 1.79769313+308"},
      {"1P,E15.8", D(-std::numeric_limits<double>::denorm_min()), "-4.94065646-324"},
      {"1P,E10.3", D(1.0e-100), " 1.000-100"},
      // float32 extremes, printed from their own bits
      {"1P,E15.8", S(FLT_MAX), " 3.40282347E+38"},
      {"E15.8", S(FLT_MAX), " 0.34028235E+39"},
      {"1P,E15.8", S(FLT_MIN), " 1.17549435E-38"},
      {"1P,E15.8", S(std::numeric_limits<float>::denorm_min()), " 1.40129846E-45"},
      {"E15.8", S(std::numeric_limits<float>::denorm_min()), " 0.14012985E-44"},
      {"1P,E15.8", S(-1.0e-40f), "-9.99994610E-41"},
      // zero and negative zero
      {"E10.3", D(-0.0), " 0.000E+00"},
      {"1P,E10.3", D(-0.0), " 0.000E+00"},
      {"1P,E7.0", S(5.0f), " 5.E+00"},
      // a field too narrow: the zero before the point goes first, then asterisks
      {"E9.3", S(0.5f), "0.500E+00"},
      {"E8.3", S(0.5f), ".500E+00"},
      {"E8.3", S(-0.5f), "********"},
      {"E7.3", S(0.5f), "*******"},
      {"1P,E8.3", S(1.5f), "********"},
      // not finite
      {"E15.8", S(kNan), "            NaN"},
      {"1P,E15.8", D(-kInf), "      -Infinity"},
      {"E10.3", D(kInf), "  Infinity"},
      {"E8.1", D(-kInf), "    -Inf"},
      {"E2.1", S(kNan), "**"},
  };
  EXPECT_CASES(cases);
}

// The width is checked against the rounded text: 999.96 under F5.1 becomes 1000.0, six characters,
// and overflows, while 999.94 stays 999.9. The zero before the point is given up when space is
// short, so 0.25 fits F4.3 as ".250", but -0.25 needs "-.250" and does not fit. With no decimals
// that zero is the sole digit and stays, as in "0.".
TEST(CardLayout, FixedFields) {
  const Case cases[] = {
      {"F10.3", D(1234.5678), "  1234.568"},
      {"F10.3", D(-0.0), "     0.000"},
      {"F10.3", D(-0.0005), "    -0.001"},  // binary value lies above the tie
      {"F10.3", D(-0.00049), "     0.000"},
      {"F9.0", S(-0.4f), "       0."},
      {"F9.0", S(16777217.0f), "16777216."},
      {"F9.0", S(100000000.0f), "*********"},
      {"F9.0", S(99999999.0f), "*********"},  // nearest float is 100000000
      {"F9.0", S(12345678.0f), "12345678."},
      // ties to even
      {"F10.3", S(0.0625f), "     0.062"},
      {"F10.3", S(0.1875f), "     0.188"},
      {"F10.1", S(0.25f), "       0.2"},
      {"F10.1", S(0.75f), "       0.8"},
      {"F10.0", S(2.5f), "        2."},
      {"F10.0", S(3.5f), "        4."},
      {"F9.0", S(0.5f), "       0."},
      {"F9.0", S(-0.5f), "       0."},
      // float32 digits of its own value
      {"F15.10", S(0.1f), "   0.1000000015"},
      // rounding that needs a wider field
      {"F5.1", D(999.94), "999.9"},
      {"F5.1", D(999.96), "*****"},
      {"F4.3", S(0.25f), ".250"},
      {"F5.3", S(-0.25f), "-.250"},
      {"F4.3", S(-0.25f), "****"},
      {"F2.0", S(0.25f), "0."},
      {"F10.3", D(1.0e300), "**********"},
      {"F10.3", S(kNan), "       NaN"},
      {"F10.3", D(-kInf), " -Infinity"},
      {"F4.1", D(kInf), " Inf"},
  };
  EXPECT_CASES(cases);
}

// Every digit count of a 32- and a 64-bit magnitude, at both ends (the bits
// of a float64 under an I field give the 64-bit values), against to_string.
TEST(CardLayout, IntegerFieldsAtEveryDigitCount) {
  // The ends of both integer widths and their neighbours, which the powers of ten in the loop
  // below do not reach.
  std::vector<int64_t> values = {
      0,         INT64_MAX, INT64_MIN,           INT64_MIN + 1,
      INT32_MAX, INT32_MIN, int64_t{UINT32_MAX}, int64_t{UINT32_MAX} + 1};
  // For each power of ten this adds the smallest and largest number with that many digits, in both
  // signs: p = 100 gives 100, 99, 999, -100 and -999. The bound keeps p * 10 inside int64_t; the
  // last p is 10^17, and the step to 10^18 still fits.
  for (int64_t p = 1; p <= INT64_MAX / 10; p *= 10)
    for (int64_t v : {p, p - 1, p * 10 - 1, -p, -(p * 10 - 1)}) values.push_back(v);
  // INT64_MIN is 20 characters long with its sign, so it fills I20 exactly.
  const Layout wide("I20"), wider("I21.2");
  for (int64_t v : values) {
    const std::string digits = std::to_string(v);
    const std::string text =
        digits.size() > 20 ? std::string(20, '*') : std::string(20 - digits.size(), ' ') + digits;
    // The cast carries the 64-bit pattern and does not convert the number. Some patterns, such as
    // that of -1, are NaN as doubles, so the field must print the bits without treating them as a
    // real.
    EXPECT_EQ(format_record(wide, std::bit_cast<double>(v)), text) << v;
    // Outside this range the cast to int32_t below would change the value and the expected text
    // would no longer belong to it.
    if (v >= INT32_MIN && v <= INT32_MAX) {
      // at least two digits: 7 -> "07", -7 -> "-07"
      const std::string two =
          v >= -9 && v <= 9 ? (v < 0 ? "-0" + digits.substr(1) : "0" + digits) : digits;
      EXPECT_EQ(format_record(wider, static_cast<int32_t>(v)),
                std::string(21 - two.size(), ' ') + two)
          << v;
    }
  }
}

// A value under a field of the other kind is reinterpreted, not converted. The bits of 1.0f are
// 0x3F800000, which is 1065353216 as an integer, and the same integer under an E field prints as
// 1.0 again.
TEST(CardLayout, ValuesUnderAFieldOfTheOtherKind) {
  EXPECT_EQ(format_record(Layout("I11"), 1.0f), " 1065353216");
  EXPECT_EQ(format_record(Layout("I20"), 1.0), " 4607182418800017408");
  // Read as an int32_t these bits are -2147483648, eleven characters in a field of five.
  EXPECT_EQ(format_record(Layout("I5"), -0.0f), "*****");  // bits 0x80000000
  EXPECT_EQ(format_record(Layout("E15.8"), int32_t{1065353216}), " 0.10000000E+01");
  EXPECT_EQ(format_record(Layout("F10.3"), int32_t{0}), "     0.000");
  EXPECT_EQ(format_record(Layout("1P,E10.3"), std::bit_cast<int32_t>(-2.5f)), "-2.500E+00");
}

TEST(CardLayout, WholeRecords) {
  const Layout node("'NODE ',I10,1P,3E15.8");
  // 5 columns of literal, 10 for the integer and 3 times 15 for the reals make 60.
  EXPECT_EQ(node.record_length(), 60u);
  // Counts the values a record takes: the repeat 3E15.8 counts as three, while the literal and 1P
  // count as none.
  EXPECT_EQ(node.field_count(), 4u);
  EXPECT_EQ(format_record(node, 7, 1.0f, -0.25f, 123.456789f),
            "NODE          7 1.00000000E+00-2.50000000E-01 1.23456787E+02");

  const Layout cntrl("'CNTRL INIT',I3,I2,3E10.3,I10,I8,TR15,'1',I1,I1,F9.0,F10.0,F10.3");
  // The skip and the literal '1' count towards the length although they take no value:
  // 10+3+2+30+10+8+15+1+1+1+9+10+10 is 110.
  EXPECT_EQ(cntrl.record_length(), 110u);
  EXPECT_EQ(
      format_record(cntrl, 1, 1, 0.5f, 0.5f, 2.0f, 100, 10, 1, 0, 50.0f, 1000.0f, 0.25f),
      "CNTRL INIT  1 1 0.500E+00 0.500E+00 0.200E+01       100      10               110      50.     "
      "1000.     0.250");

  const Layout cntpr("'CNTPR',TR3,I1,I1,1P,6E10.3");
  EXPECT_EQ(format_record(cntpr, 0, 2, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f),
            "CNTPR   02 0.000E+00 0.000E+00 0.000E+00 0.000E+00 0.000E+00 0.000E+00");

  // a repeated group, and short forms ending in blanks
  const Layout kukan3("'KUKAN',3(E15.7,I10),' '");
  // Each round of the group is 15+10 columns, so 5 + 3*25 + 1 gives 81.
  EXPECT_EQ(kukan3.record_length(), 81u);
  EXPECT_EQ(format_record(kukan3, 0.5f, 1, 1.5f, 2, -2.0f, 3),
            "KUKAN  0.5000000E+00         1  0.1500000E+01         2 -0.2000000E+01         3 ");
  EXPECT_EQ(format_record(Layout("'KUKAN',E15.7,I10,TR40,' '"), 0.5f, 1),
            "KUKAN  0.5000000E+00         1" + std::string(41, ' '));

  // three-digit exponents beside other fields leave them whole
  EXPECT_EQ(format_record(Layout("1P,E15.8,'|',E15.8,'|'"), 1.0e100, -1.0e-200),
            " 1.00000000+100|-1.00000000-200|");
  // The narrowest case: "-0.5+156" fills all eight columns of E8.1, so a four-character exponent
  // with its E kept would push into the I2 field.
  EXPECT_EQ(format_record(Layout("E14.7,'|',E8.1,I2"), 1.0e150, -5.0e155, 7),
            " 0.1000000+151|-0.5+156 7");

  // texts: right-justified when short, cut when long
  EXPECT_EQ(format_record(Layout("A5,I5,I5"), "TRSTB", 3, 12), "TRSTB    3   12");
  EXPECT_EQ(format_record(Layout("A5"), std::string_view("AB")), "   AB");
  EXPECT_EQ(format_record(Layout("A3"), "TRSTB"), "TRS");

  // literals keep blanks; a doubled quote is one quote
  EXPECT_EQ(format_record(Layout("'END  '")), "END  ");
  // The blank after the comma is outside the quotes, so it is layout spacing and does not appear
  // in the record.
  EXPECT_EQ(format_record(Layout("'IT''S', \"A\"\"B\"")), "IT'SA\"B");
}

// The scale is state carried from field to field while a layout is worked through, repeats
// included. It therefore passes from one round of a group to the next but not to another Layout.
TEST(CardLayout, ScaleHoldsToTheEndOfItsLayoutOnly) {
  // 1P in the middle: only the fields after it
  EXPECT_EQ(format_record(Layout("E10.3,1P,E10.3"), 1.5f, 1.5f), " 0.150E+01 1.500E+00");
  // in a repeated group the second round is scaled from its start
  EXPECT_EQ(format_record(Layout("2(E10.3,1P,E10.3)"), 1.5f, 1.5f, 1.5f, 1.5f),
            " 0.150E+01 1.500E+00 1.500E+00 1.500E+00");
  // written without the comma, and a fresh layout starts unscaled
  EXPECT_EQ(format_record(Layout("1PE10.3"), 1.5f), " 1.500E+00");
  EXPECT_EQ(format_record(Layout("E10.3"), 1.5f), " 0.150E+01");
  // nested repeats and blanks between items
  const Layout nested(" 2( I2 , 2(I1) ) ");
  // The outer repeat doubles one I2 and two I1 fields: 2 * (1 + 2).
  EXPECT_EQ(nested.field_count(), 6u);
  EXPECT_EQ(format_record(nested, 1, 2, 3, 4, 5, 6), " 123 456");
}

TEST(CardLayout, FormatAppendsToTheText) {
  const Layout l("I3");
  const CardValue v[] = {CardValue(int32_t{5})};
  std::string out = "ab";
  // The return value is the length of the record added, 3, and not the length of the whole string,
  // which is 5.
  EXPECT_EQ(l.format(out, v, 1), 3u);
  EXPECT_EQ(out, "ab  5");
}

TEST(CardLayoutDeath, MalformedLayoutsAbort) {
  // Among the refusals are a repeat count of zero or one set before a literal or a skip, more
  // digits than columns as in I5.6, scales other than 1P, and a tab inside a literal. E10.0 is
  // refused because unscaled it would have no digit to show, whereas 1P,E7.0 prints "5.E+00".
  const char* const bad[] = {
      "",       "I",     "I0",  "E10",  "E10.",     "E10.3.",  "F5",    "'abc", "3'x'",
      "(I5",    "I5)",   "()",  "X5",   "2P,E10.3", "P,E10.3", "E10.0", "I5.6", "F5.6",
      "I5,,I5", "I5 I5", "0I5", "3TR2", "TR",       "A",       "I5,",   "I999", "'\t'",
  };
  // The Layout is built inside EXPECT_DEATH because the constructor itself aborts, and the abort
  // has to happen in the child process that the macro starts.
  for (const char* notation : bad)
    EXPECT_DEATH(Layout{notation}, "record layout") << "layout: \"" << notation << "\"";
}

// These are mistakes in the calling code, so they abort. Bad data in a record is different:
// read_record reports that by returning false.
TEST(CardLayoutDeath, ValuesThatDoNotMatchAbort) {
  const Layout two("I5,E10.3");
  EXPECT_DEATH(format_record(two, 1), "number of values");
  EXPECT_DEATH(format_record(two, 1, 2.0f, 3), "number of values");
  EXPECT_DEATH(format_record(two, "ab", 2.0f), "text under an I field");
  EXPECT_DEATH(format_record(Layout("A5"), 5), "number under an A field");
  EXPECT_DEATH(format_record(Layout("F5.1"), "x"), "text under an F field");
  int32_t i = 0;
  float f = 0;
  EXPECT_DEATH(read_record(two, "", &i), "number of targets");
  EXPECT_DEATH(read_record(two, "", &f, &f), "I field reads into an int32_t");
}

// ---------------------------------------------------------------------------
// Reading

TEST(CardLayoutRead, IntegerFields) {
  // When ok is false the value is a filler and is not compared.
  struct Row {
    const char* field;
    bool ok;
    int32_t value;
  };
  // Blanks are dropped wherever they stand, so " 1 2 " is 12 and an all-blank field is 0, but a
  // sign with no digit fails. Values one past INT32_MAX fail and do not wrap.
  const Row rows[] = {
      {"   42", true, 42},
      {"     ", true, 0},
      {" 1 2 ", true, 12},
      {"-  5 ", true, -5},
      {"+0007", true, 7},
      {"*****", false, 0},
      {"12a  ", false, 0},
      {"  -  ", false, 0},
      {"1-2  ", false, 0},
      {"2147483647", true, INT32_MAX},
      {"-2147483648", true, INT32_MIN},
      {"2147483648", false, 0},
      {"99999999999", false, 0},
      {" 1.0 ", false, 0},
  };
  for (const Row& r : rows) {
    // The width is taken from the text, so each row fills its field exactly: "2147483647" is read
    // under I10.
    const std::string notation = "I" + std::to_string(std::string_view(r.field).size());
    // A starting value that no row expects, so a read that returns true without storing anything
    // is caught.
    int32_t v = -777;
    EXPECT_EQ(read_record(Layout(notation), r.field, &v), r.ok) << '"' << r.field << '"';
    if (r.ok) {
      EXPECT_EQ(v, r.value) << '"' << r.field << '"';
    }
  }
}

TEST(CardLayoutRead, RealFields) {
  struct Row {
    const char* layout;
    const char* field;
    bool ok;
    double value;
  };
  // The digits after the point in the layout apply when the text has no point of its own: "1234"
  // under E10.3 is 1.234, and "1234E2" is 1.234 times 100. The exponent may start with E, e, D or
  // just a sign, but once begun it needs at least one digit.
  const Row rows[] = {
      {"E10.3", " 0.500E+00", true, 0.5},
      {"E10.3", "-1.235E+03", true, -1235.0},
      {"E10.3", "      1234", true, 1.234},  // no point: the last 3 digits are decimals
      {"E10.3", "    1234E2", true, 123.4},
      {"E10.3", "     1.5D2", true, 150.0},
      {"E10.3", "    1.5-02", true, 0.015},
      {"E10.3", "  1.5e+2  ", true, 150.0},
      {"E10.3", "          ", true, 0.0},
      {"E10.3", " 1 . 5    ", true, 1.5},  // blanks are ignored
      {"E10.3", "       .25", true, 0.25},
      {"F9.0", "      50.", true, 50.0},
      {"F9.0", "       50", true, 50.0},
      {"F10.3", "     0.250", true, 0.25},
      {"F10.3", "    -0.001", true, -0.001},
      {"E15.8", " 1.00000000-120", true, 1.0e-120},
      {"E10.3", "**********", false, 0},
      {"E10.3", "  1.2.3   ", false, 0},
      {"E10.3", "       abc", false, 0},
      {"E10.3", "       1E ", false, 0},
      {"E10.3", "      1E+ ", false, 0},
      {"E10.3", "         -", false, 0},
      {"E10.3", "         .", false, 0},
      {"E10.3", "    1.5E2x", false, 0},
      {"E10.3", "  1.0E999 ", false, 0},   // too large for a double
      {"E10.3", "  1.0E-999", true, 0.0},  // too small reads as zero
  };
  for (const Row& r : rows) {
    double v = -777;
    EXPECT_EQ(read_record(Layout(r.layout), r.field, &v), r.ok)
        << r.layout << " \"" << r.field << '"';
    if (r.ok) {
      // Compared exactly and not within a tolerance: the result must be the same double the
      // compiler makes of the literal.
      EXPECT_EQ(v, r.value) << r.layout << " \"" << r.field << '"';
    }
  }
  float f = 0;
  ASSERT_TRUE(read_record(Layout("E10.3"), "       0.1", &f));
  EXPECT_EQ(f, 0.1f);  // the float nearest 0.1, not a rounded double
  // The range is that of the target: 1.0E39 would fit a double but is above FLT_MAX, about 3.4E38.
  EXPECT_FALSE(read_record(Layout("E10.3"), "    1.0E39", &f));
  ASSERT_TRUE(read_record(Layout("E10.3"), "   1.0E-50", &f));
  EXPECT_EQ(f, 0.0f);
  // The smallest float is about 1.4E-45, and 1.0E-45 lies nearer to it than to zero, so it must
  // not be flushed to zero.
  ASSERT_TRUE(read_record(Layout("E10.3"), "  1.0E-45", &f));
  EXPECT_EQ(f, std::numeric_limits<float>::denorm_min());
  // The words format_record writes for values that are not finite are accepted back, so such a
  // record can be read again.
  ASSERT_TRUE(read_record(Layout("E15.8"), "            NaN", &f));
  EXPECT_TRUE(std::isnan(f));
  ASSERT_TRUE(read_record(Layout("E15.8"), "      -Infinity", &f));
  EXPECT_EQ(f, -std::numeric_limits<float>::infinity());
}

TEST(CardLayoutRead, RecordsSkipsTextsAndShortLines) {
  // Starting from -1 shows that the zeros expected from blank fields were really stored.
  int32_t a = -1, b = -1;
  float x = -1;
  std::string name;
  ASSERT_TRUE(read_record(Layout("A5,I5,I5"), "TRSTB    3   12", &name, &a, &b));
  EXPECT_EQ(name, "TRSTB");
  EXPECT_EQ(a, 3);
  EXPECT_EQ(b, 12);
  // literals and TRn are passed over whatever they hold
  ASSERT_TRUE(read_record(Layout("'NODE ',TR3,I2,E10.3"), "xxxxxyyy 7 0.500E+00", &a, &x));
  // The five columns of the literal and the three skipped ones are passed by count, so the I2
  // field starts at column 9 with " 7".
  EXPECT_EQ(a, 7);
  EXPECT_EQ(x, 0.5f);
  // a short record reads as if padded with blanks, in the middle of a field too
  ASSERT_TRUE(read_record(Layout("I5,I5,A4"), "   12  3", &a, &b, &name));
  EXPECT_EQ(a, 12);
  // The line ends after three of this field's five columns. The two missing ones count as blanks
  // and are ignored, giving 3 and not 300.
  EXPECT_EQ(b, 3);
  EXPECT_EQ(name, "    ");
  ASSERT_TRUE(read_record(Layout("I5,F10.3"), "", &a, &x));
  EXPECT_EQ(a, 0);
  EXPECT_EQ(x, 0.0f);
  // a failing field anywhere fails the record
  EXPECT_FALSE(read_record(Layout("I5,I5"), "    1*****", &a, &b));
}

TEST(CardLayoutRead, NineDigitsGiveEveryFloatBack) {
  // Nine significant digits are enough to tell any two floats apart. Unscaled, E15.8 prints eight,
  // which is not enough, so the 1P is essential here.
  const Layout layout("1P,E15.8");
  // The seed is fixed, and the standard defines the sequence of mt19937, so a failure can be
  // repeated.
  std::mt19937 rng(20261226);
  for (int n = 0; n < 20000; ++n) {
    // Random bits rather than random numbers in a range, so that all exponents, both signs and
    // denormals turn up.
    const float v = std::bit_cast<float>(static_cast<uint32_t>(rng()));
    // Skips infinities and NaNs, about one pattern in 256; the text of a NaN does not carry its
    // bits.
    if (!std::isfinite(v)) continue;
    float back = 0;
    const std::string text = format_record(layout, v);
    ASSERT_TRUE(read_record(layout, text, &back)) << text;
    // Negative zero is printed without its sign and comes back as plain zero, so its bits would
    // differ although the values compare equal.
    if (v == 0) {
      EXPECT_EQ(back, 0.0f);
    } else {
      EXPECT_EQ(std::bit_cast<uint32_t>(back), std::bit_cast<uint32_t>(v)) << text;
    }
  }
}

}  // namespace

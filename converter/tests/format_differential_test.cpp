// Our fields against an independent implementation of the same edit
// descriptors: gfortran's formatted WRITE, fed the same bits.
//
// The one expected difference: gfortran keeps the minus sign of a negative
// value whose printed digits are all zero ("-0.000"); the deck prints none.

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "card_layout.h"
#include "test_support.h"

using test_support::read_file;
using test_support::ScratchDir;
using test_support::write_file;

namespace {

struct Sample {
  int kind;      // 0 int32, 4 float32, 8 float64
  int64_t bits;  // as the reference program reads them
  const char* layout;
};

const char* const kIntegerLayouts[] = {"I10", "I11", "I6.6", "I5", "I3.2", "I2", "I1"};
const char* const kRealLayouts[] = {
    "E15.8",
    "E15.7",
    "E10.3",
    "E25.17",
    "1P,E15.8",
    "1P,E10.3",
    "1P,E25.16",
    "1P,E12.4",
    "F10.3",
    "F9.0",
    "F10.0",
    "F15.4",
    "F20.8",
    "F12.1",
    "F40.20",
    "F8.5",
    // the edges: one digit, and fields too narrow for some values
    "E8.1",
    "1P,E8.0",
    "E9.3",
    "1P,E9.3",
    "F5.3",
    "F4.1",
    "F3.0",
};

// Values the deck meets: a random mantissa at a random power of ten; binary
// fractions m / 2^j, whose short decimal forms end in the halfway digit 5;
// and plain random bit patterns (subnormals, infinities, NaNs included).
class Values {
 public:
  explicit Values(uint32_t seed) : rng_(seed) {}

  double decimal() {
    std::uniform_real_distribution<double> mantissa(1.0, 10.0);
    std::uniform_int_distribution<int> power(-9, 9);
    const double v = mantissa(rng_) * std::pow(10.0, power(rng_));
    return (rng_() & 1) ? -v : v;
  }
  double binary_fraction() {
    std::uniform_int_distribution<int64_t> m(0, int64_t{1} << 24);
    std::uniform_int_distribution<int> j(0, 14);
    const double v = std::ldexp(static_cast<double>(m(rng_)), -j(rng_));
    return (rng_() & 1) ? -v : v;
  }
  uint32_t bits32() { return static_cast<uint32_t>(rng_()); }
  uint64_t bits64() { return (static_cast<uint64_t>(rng_()) << 32) | rng_(); }
  int32_t integer() {
    std::uniform_int_distribution<int> digits(0, 10);
    const int64_t limit = static_cast<int64_t>(std::pow(10.0, digits(rng_)));
    std::uniform_int_distribution<int64_t> v(-limit, limit);
    return static_cast<int32_t>(std::clamp<int64_t>(v(rng_), INT32_MIN, INT32_MAX));
  }

 private:
  std::mt19937 rng_;
};

std::vector<Sample> samples() {
  std::vector<Sample> out;
  Values values(20261226);
  auto add_float = [&](float f) {
    for (const char* l : kRealLayouts) out.push_back({4, std::bit_cast<int32_t>(f), l});
  };
  auto add_double = [&](double d) {
    for (const char* l : kRealLayouts) out.push_back({8, std::bit_cast<int64_t>(d), l});
  };
  for (int i = 0; i < 1500; ++i) {
    add_float(static_cast<float>(values.decimal()));
    add_float(static_cast<float>(values.binary_fraction()));
    add_float(std::bit_cast<float>(values.bits32()));
    add_double(values.decimal());
    add_double(values.binary_fraction());
    add_double(std::bit_cast<double>(values.bits64()));
  }
  for (double d : {0.0, -0.0, -0.0004, -0.5, 1.0e-120, 1.0e100, 9.9999999999, 0.1}) {
    add_double(d);
    add_float(static_cast<float>(d));
  }
  for (int i = 0; i < 2000; ++i) {
    const int32_t v = values.integer();
    for (const char* l : kIntegerLayouts) out.push_back({0, v, l});
  }
  for (int32_t v : {0, -1, 9, 10, INT32_MAX, INT32_MIN})
    for (const char* l : kIntegerLayouts) out.push_back({0, v, l});
  return out;
}

std::string ours(const Sample& s) {
  const Layout layout(s.layout);
  switch (s.kind) {
    case 0: return format_record(layout, static_cast<int32_t>(s.bits));
    case 4: return format_record(layout, std::bit_cast<float>(static_cast<int32_t>(s.bits)));
    default: return format_record(layout, std::bit_cast<double>(s.bits));
  }
}

// The text before an E field's exponent part; an F field whole.
std::string before_exponent(const std::string& text) {
  const std::size_t point = text.find('.');
  if (point == std::string::npos) return text;
  return text.substr(0, text.find_first_of("E+-", point));
}

bool zero_digits(const std::string& text) {
  return text.find_first_of("123456789") == std::string::npos;
}

// gfortran's "-0.000" where we print "0.000"; or its asterisks where that
// minus sign no longer fits the field ("1P,E9.3" of -0.0).
bool minus_on_zero_digits(const Sample& s, const std::string& mine, const std::string& theirs) {
  const bool negative = s.kind == 4
                            ? std::signbit(std::bit_cast<float>(static_cast<int32_t>(s.bits)))
                            : s.kind == 8 && std::signbit(std::bit_cast<double>(s.bits));
  if (!negative || mine.find('-') != std::string::npos || !zero_digits(before_exponent(mine)))
    return false;
  if (theirs.find_first_not_of('*') == std::string::npos) return mine.size() == theirs.size();
  return theirs.find('-') != std::string::npos && zero_digits(before_exponent(theirs));
}

TEST(FormatDifferential, AgreesWithGfortranWrite) {
  const std::string compiler = GFORTRAN_EXE;
  if (compiler.empty() || !std::filesystem::exists(compiler))
    GTEST_SKIP() << "gfortran is not installed; the comparison with its formatted WRITE is skipped";

  ScratchDir dir;
  const std::string program = dir.file("format_reference");
  const std::string build =
      "'" + compiler + "' -O1 -o '" + program + "' '" FORMAT_REFERENCE_SOURCE "'";
  ASSERT_EQ(std::system(build.c_str()), 0) << build;

  const std::vector<Sample> all = samples();
  std::string input;
  for (const Sample& s : all)
    input += std::to_string(s.kind) + " " + std::string(20 - std::to_string(s.bits).size(), ' ') +
             std::to_string(s.bits) + " " + s.layout + "\n";
  write_file(dir.file("values.txt"), input);
  const std::string run =
      "'" + program + "' '" + dir.file("values.txt") + "' > '" + dir.file("written.txt") + "'";
  ASSERT_EQ(std::system(run.c_str()), 0) << run;

  std::istringstream written(read_file(dir.file("written.txt")));
  std::string theirs;
  std::size_t lines = 0, expected_differences = 0, differences = 0;
  for (const Sample& s : all) {
    ASSERT_TRUE(std::getline(written, theirs))
        << "reference output ends after " << lines << " lines";
    ++lines;
    const std::string mine = ours(s);
    if (mine == theirs) continue;
    if (minus_on_zero_digits(s, mine, theirs)) {
      ++expected_differences;
      continue;
    }
    if (++differences <= 20)
      ADD_FAILURE() << s.layout << " of kind " << s.kind << " bits " << s.bits << ": ours \""
                    << mine << "\", gfortran \"" << theirs << "\"";
  }
  EXPECT_EQ(differences, 0u);
  EXPECT_GT(expected_differences, 0u);  // the -0.0 samples show the one known difference
  std::cout << "[ compared ] " << lines << " fields; " << expected_differences
            << " differ only by gfortran's minus sign on zero digits\n";
}

}  // namespace

#pragma once
// Expected deck and log texts for the deck tests, and a line-by-line check
// that names the first record that differs.

#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

namespace test_support {

// Records joined as the deck holds them: every line ended by CR LF.
inline std::string deck_of(std::initializer_list<std::string_view> records) {
  std::string out;
  for (std::string_view r : records) {
    out += r;
    out += "\r\n";
  }
  return out;
}

inline std::string deck_of(const std::vector<std::string>& records) {
  std::string out;
  for (const std::string& r : records) out += r + "\r\n";
  return out;
}

// The log file's form of messages: each newline as CR LF, and one CR LF added
// after every message.
inline std::string log_of(std::initializer_list<std::string_view> messages) {
  std::string out;
  for (std::string_view m : messages) {
    for (char c : m) {
      if (c == '\n') out += '\r';
      out += c;
    }
    out += "\r\n";
  }
  return out;
}

// Splits a text at LF, keeping whatever stands before it (a CR included), so
// that a missing CR shows in the record it belongs to.
inline std::vector<std::string> lines_of(std::string_view text) {
  std::vector<std::string> lines;
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string_view::npos) end = text.size() - 1;
    lines.emplace_back(text.substr(start, end + 1 - start));
    start = end + 1;
  }
  return lines;
}

// Compares two whole files record by record, so a failure names the record,
// and then byte for byte.
inline void expect_same_text(const std::string& actual, const std::string& expected) {
  const auto a = lines_of(actual);
  const auto e = lines_of(expected);
  int reported = 0;
  for (size_t i = 0; i < a.size() && i < e.size() && reported < 8; ++i) {
    if (a[i] == e[i]) continue;
    ++reported;
    // Records of a deck are at most 110 characters; anything longer is cut.
    EXPECT_EQ(a[i].substr(0, 200), e[i].substr(0, 200)) << "record " << i + 1;
  }
  EXPECT_EQ(a.size(), e.size()) << "number of records";
  EXPECT_TRUE(actual == expected) << "the files differ";
}

}  // namespace test_support

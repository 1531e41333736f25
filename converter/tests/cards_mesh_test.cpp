// Mesh cards: whole records, numbering, node order and the failure of every
// record in turn.

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "card_layout.h"
#include "cards.h"
#include "deck_capture.h"

using test_support::CardWriter;
using test_support::expect_nothing;
using test_support::expect_records;

namespace {

// The expected records below are written field by field, one literal a
// field, so that each column can be checked by eye: laid out by hand.
// clang-format off
struct Case {
  // Printed with a failure to tell the cases apart, since one shared loop checks them.
  const char* name;
  CardWriter writer;
  // Expected lines in order, without their CR LF.
  std::vector<std::string> records;
};

// Runs the cases in order, checking one writer's output against one list of records per case.
void expect_cases(const std::vector<Case>& cases) {
  for (const auto& c : cases) {
    // The trace lives for one pass of the loop, so a failure carries the name of its own case and
    // no earlier one.
    SCOPED_TRACE(c.name);
    expect_records(c.writer, c.records);
  }
}

}  // namespace

TEST(MeshCards, TitleCountsAndNodes) {
  // Three floats a node, x to z order as stored. The array is static so that the lambdas below can
  // use it with an empty capture list. The cases with no nodes pass null instead: the count line
  // is still expected, with the count as given, even -3.
  static const float xyz[] = {0.0f, 1.5f, -2.25f, 123.456789f, 0.1f, -0.0f};
  expect_cases({
      {"title V1", [](int32_t& f) { write_card_title1(f); },
       {"TITLE ZRv1.0 for VELDRIMANO KOSTEV V11.0"}},
      {"title V2", [](int32_t& f) { write_card_title2(f); },
       {"TITLE ZRv2.0 for VELDRIMANO KOSTEV V11.0"}},
      {"two nodes", [](int32_t& f) { write_card_node(2, xyz, f); },
       {"CNTND              2",
        "NODE " "         1" " 0.00000000E+00" " 1.50000000E+00" "-2.25000000E+00",
        // a single-precision value prints its own digits; negative zero has no sign
        "NODE " "         2" " 1.23456787E+02" " 1.00000001E-01" " 0.00000000E+00"}},
      {"no nodes", [](int32_t& f) { write_card_node(0, nullptr, f); }, {"CNTND              0"}},
      {"negative node count", [](int32_t& f) { write_card_node(-3, nullptr, f); },
       {"CNTND             -3"}},
      {"three counts", [](int32_t& f) { write_card_cntel3(5, 0, 2, f); },
       {"CNTEL" "         5" "         0" "         2"}},
      {"five counts", [](int32_t& f) { write_card_cntel5(0, 4, 1, 3, -1, f); },
       {"CNTEL" "         0" "         4" "         1" "         3" "        -1"}},
  });
}

TEST(MeshCards, Elements) {
  // One flag a card: 0 selects SOLID and 1 selects RUBB, so the four cards alternate and the two
  // counters both end at 2.
  static const int32_t rubber[] = {0, 1, 0, 1};
  // Four 0-based nodes a card, printed plus 1. The sum 2147483647 + 1 shows as asterisks because
  // it wraps to -2147483648, eleven characters for a ten-column field; the unwrapped 2147483648
  // would have fitted.
  static const int32_t tets[] = {0, 1, 2, 3,  4, 5, 6, 7,  -1, 9, 10, 2147483647,  8, 7, 6, 5};
  static const int32_t tri[] = {10, 20, 30,  0, 1, 2};
  static const float thickness[] = {2.5f, 0.0f};
  // Two nodes a gap, with one value and a vector of three floats beside them. The first argument
  // of the V1 writer is the number already used, so 7 makes the first gap 8.
  static const int32_t gap_nodes[] = {0, 1,  5, 6};
  static const float gap_value[] = {1.5f, -0.5f};
  static const float gap_vector[] = {1.0f, 0.0f, 0.0f,  0.0f, 0.0f, -1.0f};
  // Six nodes a gap in stored order. A V2 line has no running number: its first field is already
  // the first node, 0 printed as 1.
  static const int32_t gap6[] = {0, 1, 2, 3, 4, 5,  9, 8, 7, 6, 5, 4};
  // Starting after 2147483646, the first truss takes the largest int32 and the second wraps to a
  // negative number too wide for its field.
  static const int32_t truss[] = {0, 1,  2, 3};
  expect_cases({
      // SOLID and RUBB interleave as flagged, each kind numbered from 1; a
      // stored -1 prints as 0 and the largest int32 overflows its field.
      {"solids and rubbers", [](int32_t& f) { write_card_solid(4, rubber, tets, f); },
       {"SOLID" "         1" "         1" "         2" "         3" "         4" "    4",
        "RUBB " "         1" "         5" "         6" "         7" "         8",
        "SOLID" "         2" "         0" "        10" "        11" "**********" "    4",
        "RUBB " "         2" "         9" "         8" "         7" "         6"}},
      // first, third, second node
      {"shells", [](int32_t& f) { write_card_shell(2, tri, thickness, f); },
       {"SHELL" "         1" "        11" "        31" "        21" "    3" " 0.250E+01",
        "SHELL" "         2" "         1" "         3" "         2" "    3" " 0.000E+00"}},
      {"V1 gaps", [](int32_t& f) { write_card_gap1(0, 2, gap_nodes, gap_value, gap_vector, f); },
       {"GAP  " "         1" "         1" "         2" " 1.50000000E+00" " 1.00000000E+00"
        " 0.00000000E+00" " 0.00000000E+00",
        "GAP  " "         2" "         6" "         7" "-5.00000000E-01" " 0.00000000E+00"
        " 0.00000000E+00" "-1.00000000E+00"}},
      {"V1 gap after 7", [](int32_t& f) { write_card_gap1(7, 1, gap_nodes, gap_value, gap_vector, f); },
       {"GAP  " "         8" "         1" "         2" " 1.50000000E+00" " 1.00000000E+00"
        " 0.00000000E+00" " 0.00000000E+00"}},
      {"V2 gaps", [](int32_t& f) { write_card_gap2(2, gap6, f); },
       {"GAP  " "         1" "         2" "         3" "         4" "         5" "         6",
        "GAP  " "        10" "         9" "         8" "         7" "         6" "         5"}},
      {"trusses", [](int32_t& f) { write_card_truss(0, 2, truss, f); },
       {"TRUSS" "         1" "         1" "         2",
        "TRUSS" "         2" "         3" "         4"}},
      {"truss after 2147483646", [](int32_t& f) { write_card_truss(2147483646, 2, truss, f); },
       {"TRUSS" "2147483647" "         1" "         2",
        "TRUSS" "**********" "         3" "         4"}},
  });
}

// Unlike the node card, these writers have no count line, so a count of 0 or -1 must leave the
// deck empty. The null arrays also require that no element is read before the count is tested.
TEST(MeshCards, NoElementsForCountsOfZeroOrLess) {
  for (const int32_t n : {0, -1}) {
    SCOPED_TRACE(n);
    expect_nothing([n](int32_t& f) { write_card_solid(n, nullptr, nullptr, f); });
    expect_nothing([n](int32_t& f) { write_card_shell(n, nullptr, nullptr, f); });
    expect_nothing([n](int32_t& f) { write_card_gap1(0, n, nullptr, nullptr, nullptr, f); });
    expect_nothing([n](int32_t& f) { write_card_gap2(n, nullptr, f); });
    expect_nothing([n](int32_t& f) { write_card_truss(0, n, nullptr, f); });
  }
}

// Running numbers stay exact when worker threads format the cards in chunks:
// SOLID and RUBB interleaved at random, each kind numbered from 1 without a
// gap, and GAP and TRUSS numbers after a preceding number, past the int32
// wrap, across chunk sizes that cut the card at every kind of place.
TEST(MeshCards, RunningNumbersAcrossChunks) {
  constexpr int32_t n = 300;
  std::vector<int32_t> rubber(n), conn(4 * n), pairs(2 * n);
  std::vector<float> value(n), vector(3 * n);
  // A fixed seed gives the same cards on every run, and unsigned arithmetic makes the overflow in
  // the generator a defined wrap.
  uint32_t state = 12345;
  const auto next = [&state] { return state = state * 1103515245u + 12345u; };
  for (int32_t i = 0; i < n; ++i) {
    // About a third of the cards draw a flag from -2048 to 2047, so negative flags occur too and
    // must count as RUBB. A drawn 0 simply leaves a SOLID.
    rubber[i] = (next() >> 16) % 3 == 0 ? static_cast<int32_t>(next() >> 20) - 2048 : 0;
    // Shifting by 12 leaves 20 bits, at most 1048575, so these node numbers plus 1 always fit I10.
    for (int k = 0; k < 4; ++k) conn[4 * i + k] = static_cast<int32_t>(next() >> 12);
    for (int k = 0; k < 2; ++k) pairs[2 * i + k] = static_cast<int32_t>(next() >> 12);
    // Quarters and small whole numbers are exact in a float, so no rounding enters the input
    // values.
    value[i] = static_cast<float>(i) * 0.25f;
    for (int k = 0; k < 3; ++k) vector[3 * i + k] = static_cast<float>(k - i);
  }
  const Layout number_field("I10");
  std::string solids_expected, gaps_expected, trusses_expected;
  // Two separate counters, since the kinds are numbered independently. Only the branch taken below
  // advances its counter: flags 0, 5, 0 would give SOLID 1, RUBB 1, SOLID 2.
  int32_t solid = 0, rubb = 0;
  for (int32_t i = 0; i < n; ++i) {
    const int32_t* c = &conn[4 * i];
    std::string nodes;
    for (int k = 0; k < 4; ++k) nodes += format_record(number_field, c[k] + 1);
    solids_expected += rubber[i] != 0 ? "RUBB " + format_record(number_field, ++rubb) + nodes + "\r\n"
                                      : "SOLID" + format_record(number_field, ++solid) + nodes + "    4\r\n";
    const int32_t* p = &pairs[2 * i];
    const std::string ends = format_record(number_field, p[0] + 1) + format_record(number_field, p[1] + 1);
    // The sum is unsigned because signed overflow would be undefined. At i = 46 the number is
    // 2147483647; from i = 47 it is negative after the cast and its field holds asterisks.
    trusses_expected +=
        "TRUSS" + format_record(number_field, static_cast<int32_t>(2147483600u + static_cast<uint32_t>(i) + 1u)) +
        ends + "\r\n";
    // Gap numbers begin at 6 because the writer is called below with 5 as the preceding number;
    // change both together. The 1P scale puts one digit before the point, so 0.25 prints as
    // 2.50000000E-01.
    gaps_expected += "GAP  " + format_record(number_field, 6 + i) + ends +
                     format_record(Layout("1P,4E15.8"), value[i], vector[3 * i], vector[3 * i + 1], vector[3 * i + 2]) +
                     "\r\n";
  }
  // The expected texts are built once, outside this loop, so all five settings must give the same
  // bytes.
  for (const ConversionOptions t : {ConversionOptions{1, 0}, ConversionOptions{4, 1}, ConversionOptions{3, 7},
                                    ConversionOptions{2, 64}, ConversionOptions{4, 299}}) {
    SCOPED_TRACE(test_support::threading_name(t));
    // Returns the whole deck text, so the comparison covers line ends and line order as well as
    // the fields.
    const auto deck = [&t](const test_support::CardWriter& w) { return test_support::run_on_deck(w, t).text; };
    EXPECT_EQ(deck([&](int32_t& f) { write_card_solid(n, rubber.data(), conn.data(), f); }), solids_expected);
    // The preceding number 2147483600 must match the constant in the expected truss text.
    EXPECT_EQ(deck([&](int32_t& f) { write_card_truss(2147483600, n, pairs.data(), f); }), trusses_expected);
    EXPECT_EQ(deck([&](int32_t& f) { write_card_gap1(5, n, pairs.data(), value.data(), vector.data(), f); }),
              gaps_expected);
  }
}
// clang-format on

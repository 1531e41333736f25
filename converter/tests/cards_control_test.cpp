// Control cards: the two control groups, PRPLT/PRPL2, CNTLP, CNTPR and the
// relabelling of a CNTRL line.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cards.h"
#include "deck_capture.h"

using test_support::expect_records;
using test_support::run_on_deck;

namespace {

// The expected records below are written field by field, one literal a
// field, so that each column can be checked by eye: laid out by hand.
// clang-format off
// The worked example: the CNTRL lines of both generations.
const std::string kCntrlV1 =
    "CNTRL INIT  1 1 0.500E+00 0.500E+00 0.200E+01       100      10               110      50."
    "     1000.     0.250";
const std::string kCntrlV2 =
    "CNTRL0102   1 0 0.500E+00 0.500E+00 0.100E+01       100      10               100      50."
    "     3000.     0.250";
const std::string kCntr2V1 = "CNTR2" "     1.500" "   20" "  3" " -4" " 123";
const std::string kCntr3 = "CNTR3" "     " "    1    2    3" "    4    5    6" "    7    8";

const int32_t kCntr3Int4to6[] = {4, 5, 6};
const int32_t kCntr3Int1to3[] = {1, 2, 3};

// The V1 group of the worked example with the fields a case varies.
struct V1Fields {
  int32_t mode = 0;
  int32_t int2_plus1 = 1;
  float int7 = 50.0f;
};

void cntrl1(const V1Fields& v, int32_t& f) {
  write_card_cntrl1(v.mode, 1, v.int2_plus1, 0.5f, 2.0f, 100, 10, 1, 0, v.int7, 1000.0f, 0.25f,
                    1.5f, 20, 3, -4, 123, kCntr3Int4to6, kCntr3Int1to3, 7, 8, f);
}

// The V2 group of the worked example with the fields a case varies.
struct V2Fields {
  int32_t mode = 0;
  int32_t opt[3] = {1, 0, 2};
  int32_t cntr2Int5 = 3;
};

void cntrl2(const V2Fields& v, int32_t& f) {
  write_card_cntrl2(v.mode, v.opt, 1, 0.5f, 100, 10, 0, 50.0f, 0.25f, 1.5f, 20, 3, -4, 123,
                    v.cntr2Int5, kCntr3Int4to6, kCntr3Int1to3, 7, 8, f);
}

// The first record a writer leaves in a fresh deck, without its CR LF.
std::string first_record(const test_support::CardWriter& writer) {
  const std::string text = run_on_deck(writer).text;
  return text.substr(0, text.find("\r\n"));
}

}  // namespace

TEST(ControlCards, WorkedExampleGroups) {
  expect_records([](int32_t& f) { cntrl1({}, f); }, {kCntrlV1, kCntr2V1, kCntr3});
  expect_records([](int32_t& f) { cntrl2({}, f); }, {kCntrlV2, kCntr2V1 + "  3", kCntr3});
}

TEST(ControlCards, V1HeadAndNarrowFields) {
  struct Case {
    V1Fields fields;
    std::string line;
  };
  const std::string tail = kCntrlV1.substr(10);
  const auto with = [](std::string s, std::size_t column, const std::string& text) {
    return s.replace(column - 1, text.size(), text);
  };
  const Case cases[] = {
      {{.mode = 1}, "CNTRL REST" + tail},
      {{.mode = 2}, "CNTRL REST" + tail},
      {{.mode = -1}, "CNTRL REST" + tail},
      // columns 14-15 receive cntrlInt2 + 1
      {{.int2_plus1 = 99}, with(kCntrlV1, 14, "99")},
      {{.int2_plus1 = 100}, with(kCntrlV1, 14, "**")},
      {{.int2_plus1 = -9}, with(kCntrlV1, 14, "-9")},
      {{.int2_plus1 = -10}, with(kCntrlV1, 14, "**")},
      // cntrlInt7 16777217 arrives as the float 16777216
      {{.int7 = static_cast<float>(16777217)}, with(kCntrlV1, 82, "16777216.")},
      {{.int7 = 1.0e8f}, with(kCntrlV1, 82, "*********")},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line);
    EXPECT_EQ(first_record([&](int32_t& f) { cntrl1(c.fields, f); }), c.line);
  }
}

TEST(ControlCards, V2DigitsAndCntr2Int5) {
  struct Case {
    V2Fields fields;
    std::string cntrl;
    std::string cntr2;
  };
  const std::string head_tail = kCntrlV2.substr(9);
  const Case cases[] = {
      {{.mode = 10}, "CNTRL*102" + head_tail, kCntr2V1 + "  3"},
      {{.mode = -1}, "CNTRL*102" + head_tail, kCntr2V1 + "  3"},
      {{.opt = {1, 12, 2}}, "CNTRL01*2" + head_tail, kCntr2V1 + "  3"},
      {{.cntr2Int5 = 2}, kCntrlV2, kCntr2V1 + "  2"},
      {{.cntr2Int5 = -100}, kCntrlV2, kCntr2V1 + "***"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.cntrl);
    expect_records([&](int32_t& f) { cntrl2(c.fields, f); }, {c.cntrl, c.cntr2, kCntr3});
  }
}

TEST(ControlCards, PlotPrintAndPrintControl) {
  static const int32_t flags[13] = {1, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 9, -1};
  expect_records([](int32_t& f) { write_card_prplt(1, 12, 42, 123.456789, flags, 5, f); },
                 {"PRPLT" "     " "1" "*" "   " "   42" " 0.12345679E+03",
                  "PRPL2" "     " "101000000009*" "       " "  5"});
  expect_records([](int32_t& f) { write_card_cntlp(3, -20, f); },
                 {"CNTLP" "     " "    3" "  -20"});
  expect_records([](int32_t& f) { write_card_cntpr(0, 2, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, f); },
                 {"CNTPR   02 0.000E+00 0.000E+00 0.000E+00 0.000E+00 0.000E+00 0.000E+00"});
  // the six reals go out second, first, sixth, third, fourth, fifth
  expect_records([](int32_t& f) { write_card_cntpr(1, 12, 1.0f, 2.0f, 3.0f, 4.0f, 5.0f, 6.0f, f); },
                 {"CNTPR   1*" " 2.000E+00" " 1.000E+00" " 6.000E+00" " 3.000E+00" " 4.000E+00"
                  " 5.000E+00"});
}

TEST(ControlCards, RelabelRewritesTheHeadAndColumns11To13) {
  struct Case {
    std::string source;
    int32_t mode, value;
    std::string target;
  };
  const Case cases[] = {
      {kCntrlV2, 1, 7, "CNTRL REST  7" + kCntrlV2.substr(13)},
      {kCntrlV1, 0, 1, kCntrlV1},
      {kCntrlV1, -1, -99, "CNTRL REST-99" + kCntrlV1.substr(13)},
      {kCntrlV1, 0, 1000, "CNTRL INIT***" + kCntrlV1.substr(13)},
      // a short line reads as if padded with blanks: every field 0
      {"CNTRL", 0, 5,
       "CNTRL INIT  5 0 0.000E+00 0.000E+00 0.000E+00         0       0               100"
       "       0.        0.     0.000"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.target);
    std::string target = "old";
    int32_t flag = 7;
    relabel_cntrl(c.source, target, c.mode, c.value, flag);
    EXPECT_EQ(flag, 0);
    EXPECT_EQ(target, c.target);
  }
  EXPECT_FALSE(deck_is_open());
}

TEST(ControlCards, RelabelRefusesFieldsThatAreNotNumbers) {
  const auto with = [](std::string s, std::size_t column, const std::string& text) {
    return s.replace(column - 1, text.size(), text);
  };
  const std::string sources[] = {
      with(kCntrlV1, 14, "**"),          // I2
      with(kCntrlV1, 82, "*********"),   // F9.0
      with(kCntrlV1, 16, "  abc     "),  // E10.3
      with(kCntrlV1, 81, "x"),           // I1
  };
  for (const auto& source : sources) {
    SCOPED_TRACE(source);
    std::string target = "untouched";
    int32_t flag = 0;
    relabel_cntrl(source, target, 1, 7, flag);
    EXPECT_EQ(flag, 1);
    EXPECT_EQ(target, "untouched");
  }
}
// clang-format on

// Contact cards and the end card.

#include <gtest/gtest.h>

#include "cards.h"
#include "deck_capture.h"

using test_support::expect_nothing;
using test_support::expect_records;

// The expected records below are written field by field, one literal a
// field, so that each column can be checked by eye: laid out by hand.
// clang-format off
TEST(ContactCards, NodePairs) {
  static const int32_t pairs[] = {4, 9,  0, 1};
  // second node first, then the code 111000
  expect_records([](int32_t& f) { write_card_splnk(2, pairs, f); },
                 {"SPLNK" "        10" "         5" "111000",
                  "SPLNK" "         2" "         1" "111000"});
  for (const int32_t n : {0, -1}) expect_nothing([n](int32_t& f) { write_card_splnk(n, nullptr, f); });
}

TEST(ContactCards, BodiesAndBodyPairs) {
  static const int32_t tri[] = {0, 1, 2,  5, 6, 7};
  expect_records([](int32_t& f) { write_card_nbody(2, f); }, {"NBODY    2"});
  expect_records([](int32_t& f) { write_card_nbody(0, f); }, {"NBODY    0"});
  // corners 1, 3, 2; the body id as stored
  expect_records([](int32_t& f) { write_card_body(0, 2, tri, f); },
                 {"BODY " "    0" "         2",
                  "CSURF" "         1" "         3" "         2",
                  "CSURF" "         6" "         8" "         7"});
  expect_records([](int32_t& f) { write_card_body(7, 0, nullptr, f); }, {"BODY     7         0"});
  expect_records([](int32_t& f) { write_card_body(-123456, -1, nullptr, f); }, {"BODY *****        -1"});
  expect_records([](int32_t& f) { write_card_cbody1(0, 3, f); }, {"CBODY    0    3"});
  expect_records([](int32_t& f) { write_card_cbody1(123456, -1, f); }, {"CBODY*****   -1"});
  expect_records([](int32_t& f) { write_card_cbody2(0, 3, 0.5f, -2.0f, f); },
                 {"CBODY    0    3" " 0.500E+00" "-0.200E+01"});
}

TEST(ContactCards, End) {
  expect_records([](int32_t& f) { write_card_end(f); }, {"END  "});
}
// clang-format on

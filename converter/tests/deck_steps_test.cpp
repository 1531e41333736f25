// The steps the two deck writers share.

#include <gtest/gtest.h>

#include <vector>

#include "deck_steps.h"

TEST(DeckSteps, DofCodeIsTheSixDigitsInOrder) {
  const int32_t linked[6] = {1, 1, 1, 0, 0, 0};
  const int32_t one[6] = {0, 0, 1, 0, 0, 0};
  const int32_t wide[6] = {99999, 99999, 99999, 99999, 99999, 99999};  // wraps, never traps
  EXPECT_EQ(dof_code(linked), 111000);
  EXPECT_EQ(dof_code(one), 1000);
  EXPECT_EQ(dof_code(wide), static_cast<int32_t>(99999u * 111111u));
}

TEST(DeckSteps, SingleCopyRoundsToNearestAndGrowsWithTheCurve) {
  SingleCopy copy;
  std::vector<double> curve(20);
  for (int i = 0; i < 20; ++i) curve[i] = 0.1 * i;
  const float* narrowed = copy.of(curve.data(), 20);
  for (int i = 0; i < 20; ++i) EXPECT_EQ(narrowed[i], static_cast<float>(0.1 * i));
}

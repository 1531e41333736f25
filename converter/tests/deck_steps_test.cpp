// The steps the two deck writers share.

#include <gtest/gtest.h>

#include <filesystem>
#include <new>
#include <optional>
#include <vector>

#include "deck_channel.h"
#include "deck_channel_testing.h"
#include "deck_steps.h"
#include "log.h"
#include "test_support.h"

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

// A log that could not be made when the deck was opened, and whose name
// later reaches the deck's file, drops its messages rather than write into
// the deck.
TEST(DeckSteps, TheLogKeepsOffTheOpenDeck) {
  namespace fs = std::filesystem;
  test_support::ScratchDir dir;
  const std::string deck = dir.file("d.INP");
  const std::string log = dir.file("later/x.log");  // no such folder yet
  log_keep_off(std::nullopt);
  BinpModel model;
  init_model(&model);
  ASSERT_TRUE(open_deck_for(model, std::nullopt, deck, log, {}));
  fs::create_directory(dir.path() / "later");
  fs::create_symlink(deck, log);
  EXPECT_TRUE(deck_write_record("NODE "));
  log_message(log, "late message");
  int32_t flag = -1;
  close_deck(flag);
  EXPECT_EQ(flag, 0);
  EXPECT_EQ(test_support::read_file(deck), "NODE \r\n");
  log_keep_off(std::nullopt);
}

// A step that finds no memory on the way (a card's layout, a copy of its
// values) ends the run as a failed allocation of the writer's arrays does:
// the records before it in the deck, the deck closed, the message logged, -1.
TEST(DeckSteps, AStepWithoutMemoryEndsTheDeck) {
  test_support::ScratchDir dir;
  const std::string deck = dir.file("d.INP");
  const std::string log = dir.file("d.log");
  BinpModel model;
  init_model(&model);
  const int32_t result = write_or_fail_for_memory(log, [&]() -> int32_t {
    if (!open_deck_for(model, std::nullopt, deck, log, {})) return 0;
    if (!deck_write_record("NODE ")) return 0;
    throw std::bad_alloc();
  });
  EXPECT_EQ(result, -1);
  EXPECT_FALSE(deck_is_open());
  EXPECT_EQ(test_support::read_file(deck), "NODE \r\n");
  EXPECT_EQ(test_support::read_file(log), "\r\nmemory allocation failure!!\r\n\r\n");
  log_keep_off(std::nullopt);
}

// The deck channel: records with CR LF, the cut of an existing deck, names,
// failed writes (the seam and a full device), closing, and appending.

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <string>

#include "deck_channel.h"
#include "test_support.h"

using test_support::read_file;
using test_support::ScratchDir;
using test_support::write_file;

namespace {

int32_t open_named(const std::string& name) {
  int32_t flag = -1;
  const int32_t length = static_cast<int32_t>(name.size());
  open_deck(name.c_str(), length, flag);
  return flag;
}

int32_t close_now() {
  int32_t flag = -1;
  close_deck(flag);
  return flag;
}

// "R000001" ... : records that say where they stand.
std::string record_text(int i) {
  std::string s = std::to_string(i);
  return "R" + std::string(6 - s.size(), '0') + s;
}

std::string records(int first, int last) {
  std::string s;
  for (int i = first; i <= last; ++i) s += record_text(i) + "\r\n";
  return s;
}

class DeckChannel : public ::testing::Test {
 protected:
  void TearDown() override {
    deck_fail_record_at(0);
    close_now();
  }
  ScratchDir dir;
  std::string deck = dir.file("deck.inp");
};

TEST_F(DeckChannel, WritesRecordsWithCrLfAndCutsALongerDeck) {
  write_file(deck, std::string(5000, 'x') + "\r\nold\r\n");
  EXPECT_EQ(open_named(deck), 0);
  EXPECT_TRUE(deck_is_open());
  const Layout node("'NODE ',I10,1P,3E15.8");
  EXPECT_TRUE(deck_write(node, 1, 0.5f, 0.0f, -1.0f));
  EXPECT_TRUE(deck_write_record("END  "));
  EXPECT_EQ(close_now(), 0);
  EXPECT_FALSE(deck_is_open());
  EXPECT_EQ(read_file(deck),
            "NODE          1 5.00000000E-01 0.00000000E+00-1.00000000E+00\r\n"
            "END  \r\n");
  // closing a closed channel does nothing
  EXPECT_EQ(close_now(), 0);
  EXPECT_FALSE(deck_write_record("late"));
}

TEST_F(DeckChannel, ManyBuffersOfRecordsArriveInOrder) {
  ASSERT_EQ(open_named(deck), 0);
  const int n = 300000;  // about 2.7 MB: several buffers
  for (int i = 1; i <= n; ++i) ASSERT_TRUE(deck_write_record(record_text(i)));
  EXPECT_EQ(close_now(), 0);
  EXPECT_EQ(read_file(deck), records(1, n));
}

TEST_F(DeckChannel, NamesFromACharacterBuffer) {
  int32_t flag = -1;
  // trailing blanks are not part of the name; the length cuts the buffer
  const std::string padded = deck + "     ";
  open_deck(padded.c_str(), static_cast<int32_t>(padded.size()), flag);
  EXPECT_EQ(flag, 0);
  close_now();
  EXPECT_TRUE(std::filesystem::exists(deck));
  const std::string longer = dir.file("short.inpXYZ");
  open_deck(longer.c_str(), static_cast<int32_t>(longer.size() - 3), flag);
  EXPECT_EQ(flag, 0);
  close_now();
  EXPECT_TRUE(std::filesystem::exists(dir.file("short.inp")));

  // what cannot be opened: flag 1, channel closed
  const struct {
    std::string name;
    int32_t length;
  } failing[] = {
      {"", 0},
      {"     ", 5},
      {deck, -3},
      {dir.path().string(), static_cast<int32_t>(dir.path().string().size())},
      {dir.file("missing/deck.inp"), static_cast<int32_t>(dir.file("missing/deck.inp").size())},
      {std::string("a\0b", 3), 3},
  };
  for (const auto& f : failing) {
    flag = -1;
    open_deck(f.name.c_str(), f.length, flag);
    EXPECT_EQ(flag, 1) << f.name;
    EXPECT_FALSE(deck_is_open()) << f.name;
  }
}

TEST_F(DeckChannel, ASecondOpenClosesTheFirstDeck) {
  ASSERT_EQ(open_named(deck), 0);
  ASSERT_TRUE(deck_write_record("first"));
  ASSERT_EQ(open_named(dir.file("other.inp")), 0);
  ASSERT_TRUE(deck_write_record("second"));
  EXPECT_EQ(close_now(), 0);
  EXPECT_EQ(read_file(deck), "first\r\n");
  EXPECT_EQ(read_file(dir.file("other.inp")), "second\r\n");
}

// The seam: the k-th record fails; the records before it are in the file,
// none after it, flag 1, channel closed.
TEST_F(DeckChannel, FailedRecordLeavesExactlyTheRecordsBeforeIt) {
  for (int k : {1, 2, 17, 140000}) {
    write_file(deck, std::string(3000000, 'o'));
    deck_fail_record_at(k);
    ASSERT_EQ(open_named(deck), 0);
    int written = 0;
    while (deck_write_record(record_text(written + 1))) ++written;
    EXPECT_EQ(written, k - 1);
    EXPECT_TRUE(deck_is_open());  // the card writer ends it
    int32_t flag = 0;
    deck_fail(flag);
    EXPECT_EQ(flag, 1);
    EXPECT_FALSE(deck_is_open());
    EXPECT_FALSE(deck_write_record("after"));
    EXPECT_EQ(read_file(deck), records(1, k - 1)) << "k = " << k;
  }
}

TEST_F(DeckChannel, SeamHoldsForOneDeckAndCountsFromNowWhenOpen) {
  deck_fail_record_at(2);
  ASSERT_EQ(open_named(deck), 0);
  EXPECT_TRUE(deck_write_record("a"));
  EXPECT_FALSE(deck_write(Layout("I3"), 5));  // a layout write counts the same
  int32_t flag = 0;
  deck_fail(flag);
  EXPECT_EQ(read_file(deck), "a\r\n");

  // the next deck is written whole
  ASSERT_EQ(open_named(deck), 0);
  for (int i = 1; i <= 5; ++i) EXPECT_TRUE(deck_write_record(record_text(i)));
  // armed while open: the second record from now fails
  deck_fail_record_at(2);
  EXPECT_TRUE(deck_write_record(record_text(6)));
  EXPECT_FALSE(deck_write_record(record_text(7)));
  // a writer that goes on anyway leaves no hole: later records fail too
  EXPECT_FALSE(deck_write_record(record_text(8)));
  EXPECT_FALSE(deck_write(Layout("I3"), 9));
  // a close after a failed record reports the deck incomplete
  EXPECT_EQ(close_now(), 1);
  EXPECT_EQ(read_file(deck), records(1, 6));
}

TEST_F(DeckChannel, AFullDeviceFailsTheWriteOrTheClose) {
  if (!std::filesystem::exists("/dev/full")) GTEST_SKIP() << "/dev/full is missing";
  // the records fit the buffer: the close finds the failure
  ASSERT_EQ(open_named("/dev/full"), 0);
  EXPECT_TRUE(deck_write_record("NODE "));
  EXPECT_EQ(close_now(), 1);
  EXPECT_FALSE(deck_is_open());

  // more than a buffer: a record write fails when the buffer goes out
  ASSERT_EQ(open_named("/dev/full"), 0);
  int written = 0;
  while (written < 1000000 && deck_write_record(record_text(written + 1))) ++written;
  EXPECT_LT(written, 1000000);
  int32_t flag = 0;
  deck_fail(flag);
  EXPECT_EQ(flag, 1);
  EXPECT_FALSE(deck_is_open());
}

TEST_F(DeckChannel, AppendFollowsTheLastLine) {
  const struct {
    std::string before;
    std::string after;
  } cases[] = {
      {"A\r\nB\r\n", "A\r\nB\r\nC\r\n"},
      {"A\r\nB", "A\r\nB\r\nC\r\n"},  // a last line without its line end gets one
      {"", "C\r\n"},
      {std::string(150, 'L') + "\r\n", std::string(150, 'L') + "\r\nC\r\n"},
  };
  for (const auto& c : cases) {
    write_file(deck, c.before);
    int32_t flag = -1;
    open_deck_append(deck.c_str(), static_cast<int32_t>(deck.size()), flag);
    ASSERT_EQ(flag, 0);
    EXPECT_TRUE(deck_write_record("C"));
    EXPECT_EQ(close_now(), 0);
    EXPECT_EQ(read_file(deck), c.after);
  }
  for (const std::string& name : {dir.file("missing.inp"), dir.path().string(), std::string()}) {
    int32_t flag = -1;
    open_deck_append(name.c_str(), static_cast<int32_t>(name.size()), flag);
    EXPECT_EQ(flag, 1) << name;
    EXPECT_FALSE(deck_is_open());
  }
  EXPECT_FALSE(std::filesystem::exists(dir.file("missing.inp")));
}

TEST(DeckChannelDeath, ValuesThatDoNotMatchAbortEvenWhenClosed) {
  EXPECT_DEATH(deck_write(Layout("I5,I5"), 1), "number of values");
}

}  // namespace

// The deck channel: records with CR LF, the cut of an existing deck, names,
// the files a deck must not be, FIFOs, failed writes (the seams and a full
// device), closing, and appending.

#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "deck_capture.h"
#include "deck_channel.h"
#include "deck_channel_testing.h"
#include "test_support.h"

using test_support::read_file;
using test_support::ScratchDir;
using test_support::write_file;

namespace {

int32_t open_named(const std::string& name, const ConversionOptions& options = {}) {
  int32_t flag = -1;
  const int32_t length = static_cast<int32_t>(name.size());
  open_deck(name.c_str(), length, options, flag);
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
    deck_arm_faults({});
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
  EXPECT_EQ(read_file(deck), "NODE          1 5.00000000E-01 0.00000000E+00-1.00000000E+00\r\n"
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

// A deck that reaches a file it must not be, by any spelling of its name, is
// a deck that cannot be opened, and that file keeps every byte; any other
// file is opened, and cut only then.
TEST_F(DeckChannel, OpenApartFromFilesItMustNotBe) {
  namespace fs = std::filesystem;
  const std::string kept = dir.file("model.bin");
  write_file(kept, "the model\r\n");
  fs::create_hard_link(kept, dir.file("link"));
  fs::create_symlink(kept, dir.file("symlink"));
  struct stat st;
  ASSERT_EQ(::stat(kept.c_str(), &st), 0);
  const FileIdentity others[] = {FileIdentity{st.st_dev, st.st_ino}};
  for (const std::string& name :
       {kept, kept + " ", kept + "   ", dir.path().string() + "/./model.bin ", dir.file("link "),
        dir.file("symlink")}) {
    int32_t flag = -1;
    open_deck_apart_from(name.c_str(), static_cast<int32_t>(name.size()), others, {}, flag);
    EXPECT_EQ(flag, 1) << '"' << name << '"';
    EXPECT_FALSE(deck_is_open());
    EXPECT_EQ(read_file(kept), "the model\r\n");
  }
  write_file(deck, "old deck, longer than the new one\r\n");
  int32_t flag = -1;
  const std::string padded = deck + " ";
  open_deck_apart_from(padded.c_str(), static_cast<int32_t>(padded.size()), others, {}, flag);
  ASSERT_EQ(flag, 0);
  ASSERT_TRUE(deck_file_identity().has_value());
  ASSERT_EQ(::stat(deck.c_str(), &st), 0);
  EXPECT_EQ(*deck_file_identity(), (FileIdentity{st.st_dev, st.st_ino}));
  EXPECT_TRUE(deck_write_record("new"));
  EXPECT_EQ(close_now(), 0);
  EXPECT_FALSE(deck_file_identity().has_value());
  EXPECT_EQ(read_file(deck), "new\r\n");
}

// A FIFO is opened without waiting: with no reader it cannot be opened, with
// one the records go to it.
TEST_F(DeckChannel, FifoWithAndWithoutAReader) {
  const std::string fifo = dir.file("fifo");
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  EXPECT_EQ(open_named(fifo), 1);
  EXPECT_FALSE(deck_is_open());
  const int reader = ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  ASSERT_GE(reader, 0);
  ASSERT_EQ(open_named(fifo), 0);
  EXPECT_TRUE(deck_write_record("NODE "));
  EXPECT_EQ(close_now(), 0);
  char got[16];
  EXPECT_EQ(::read(reader, got, sizeof got), 7);
  EXPECT_EQ(std::string(got, 7), "NODE \r\n");
  ::close(reader);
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
    deck_arm_faults({.failing_record = k});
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
  deck_arm_faults({.failing_record = 2});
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
  deck_arm_faults({.failing_record = 2});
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

// The file takes only `room` bytes, for every room up to the whole deck: the
// deck fails and ends at the last whole record that fitted, whatever the old
// file held, with records of several lengths.
TEST_F(DeckChannel, AFullDiskLeavesWholeRecords) {
  const std::vector<std::string> lines = {"TITLE", "", "NODE 1", "x", "CNTEL  3  4", "END  "};
  const std::string whole = test_support::deck_text(lines);
  for (std::size_t room = 0; room <= whole.size(); ++room) {
    SCOPED_TRACE("room " + std::to_string(room));
    write_file(deck, std::string(100, 'o'));
    deck_arm_faults({.room = static_cast<int64_t>(room)});
    ASSERT_EQ(open_named(deck), 0);
    bool ok = true;
    for (const auto& line : lines) ok = ok && deck_write_record(line);
    // Everything fits the buffer: the close is the write that fails.
    EXPECT_EQ(close_now(), room == whole.size() ? 0 : 1);
    const std::size_t lf = room == 0 ? std::string::npos : whole.rfind('\n', room - 1);
    EXPECT_EQ(read_file(deck), lf == std::string::npos ? "" : whole.substr(0, lf + 1));
  }
}

// A card written as a range of records: record i is "R" and its number with
// i % 5 x's, so that records differ in length and a shifted or lost chunk
// shows.
std::string range_record(int64_t i) {
  return record_text(static_cast<int>(i + 1)) + std::string(i % 5, 'x');
}

bool write_range(int64_t n) {
  return deck_write_each(n, 11, [](int64_t i, char* dst) {
    const std::string r = range_record(i);
    std::memcpy(dst, r.data(), r.size());
    return r.size();
  });
}

// Serially and on worker threads, in chunks of every size, a range between
// two single records comes out whole and in order; the seam fails exactly
// its record, inside the range, at its ends, or after it.
TEST_F(DeckChannel, RangesOfRecordsInOrderAndTheSeamAtEveryKindOfPlace) {
  constexpr int64_t n = 1000;
  std::vector<std::string> all = {"head"};
  for (int64_t i = 0; i < n; ++i) all.push_back(range_record(i));
  all.push_back("tail");
  const auto text_of = [&all](std::size_t count) {
    std::string t;
    for (std::size_t i = 0; i < count; ++i) t += all[i] + "\r\n";
    return t;
  };
  const ConversionOptions threadings[] = {{1, 0}, {1, 7},   {3, 1},   {3, 7},
                                          {4, 0}, {2, 999}, {5, 1000}};
  for (const auto& t : threadings) {
    SCOPED_TRACE(test_support::threading_name(t));
    for (const int64_t k :
         {int64_t{0}, int64_t{1}, int64_t{2}, int64_t{8}, int64_t{9}, int64_t{500}, n + 1, n + 2}) {
      SCOPED_TRACE("record " + std::to_string(k) + " fails");
      deck_arm_faults({.failing_record = k});
      ASSERT_EQ(open_named(deck, t), 0);
      const bool ok = deck_write_record("head") && write_range(n) && deck_write_record("tail");
      EXPECT_EQ(ok, k == 0);
      EXPECT_EQ(close_now(), k == 0 ? 0 : 1);
      EXPECT_EQ(read_file(deck), text_of(k == 0 ? all.size() : static_cast<std::size_t>(k - 1)));
    }
  }
}

// A full device fails a range on worker threads too, whether its chunks go
// through the buffer (small) or straight to the file (large); the workers
// stop and the deck is reported incomplete.
TEST_F(DeckChannel, AFullDeviceFailsARangeOnWorkerThreads) {
  if (!std::filesystem::exists("/dev/full")) GTEST_SKIP() << "/dev/full is missing";
  for (const int64_t chunk : {int64_t{10}, int64_t{20000}}) {
    SCOPED_TRACE(chunk);
    ASSERT_EQ(open_named("/dev/full", {3, chunk}), 0);
    EXPECT_FALSE(write_range(300000));
    EXPECT_FALSE(deck_write_record("after"));
    EXPECT_EQ(close_now(), 1);
  }
}

// The same for a large range: on worker threads whose chunks go straight to
// the file, and on one thread that fills the buffer again and again; rooms
// inside a record, at a chunk's edge, past a buffer, and all but one byte.
TEST_F(DeckChannel, AFullDiskLeavesWholeRecordsOfARange) {
  constexpr int64_t n = 200000;  // about 2.6 MB
  constexpr int64_t chunk = 10000;
  std::string whole = "head\r\n";
  std::size_t chunk_edge = 0;
  for (int64_t i = 0; i < n; ++i) {
    if (i == chunk) chunk_edge = whole.size();
    whole += range_record(i) + "\r\n";
  }
  const std::size_t rooms[] = {
      3, 6, 70001, chunk_edge, chunk_edge + 5, (1 << 20) + 7, whole.size() - 1};
  for (const ConversionOptions t : {ConversionOptions{1, 0}, {3, chunk}}) {
    for (const std::size_t room : rooms) {
      SCOPED_TRACE(test_support::threading_name(t) + ", room " + std::to_string(room));
      deck_arm_faults({.room = static_cast<int64_t>(room)});
      ASSERT_EQ(open_named(deck, t), 0);
      int32_t flag = 0;
      if (deck_write_record("head") && write_range(n))
        flag = close_now();
      else
        deck_fail(flag);
      EXPECT_EQ(flag, 1);
      const std::string text = read_file(deck);
      EXPECT_EQ(text.size(), whole.rfind('\n', room - 1) + 1);
      EXPECT_TRUE(whole.compare(0, text.size(), text) == 0);
    }
  }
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
  // A failed append cuts the file back no further than its old end.
  const struct {
    std::string before;
    int64_t room;
    std::string after;
  } full[] = {
      {"A\r\nB\r\n", 0, "A\r\nB\r\n"},
      {"A\r\nB\r\n", 2, "A\r\nB\r\n"},
      {"A\r\nB", 1, "A\r\nB"},
      {"A\r\nB", 3, "A\r\nB\r\n"},  // the old last line got its line end
  };
  for (const auto& c : full) {
    write_file(deck, c.before);
    deck_arm_faults({.room = c.room});
    int32_t flag = -1;
    open_deck_append(deck.c_str(), static_cast<int32_t>(deck.size()), flag);
    ASSERT_EQ(flag, 0);
    EXPECT_TRUE(deck_write_record("C"));
    EXPECT_EQ(close_now(), 1);
    EXPECT_EQ(read_file(deck), c.after) << c.room;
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

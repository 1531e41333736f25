#pragma once
// Runs card writers on a real deck in a scratch folder and hands back what
// they left in the file, so tests compare whole records byte for byte.

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "deck_channel.h"
#include "test_support.h"

namespace test_support {

using CardWriter = std::function<void(int32_t& failure_flag)>;

struct DeckRun {
  std::string text;  // the whole deck file
  int32_t flag;      // the writer's failure_flag
  bool open_after;   // whether the channel was still open when the writer returned
};

// Opens a fresh deck, makes its `fail_at`-th record write fail (0: none), runs
// the writer with a flag that is not 0 beforehand, then closes the deck and
// reads it back.
inline DeckRun run_on_deck(const CardWriter& writer, int64_t fail_at = 0) {
  ScratchDir dir;
  const std::string name = dir.file("deck.inp");
  const int32_t length = static_cast<int32_t>(name.size());
  deck_fail_record_at(fail_at);
  int32_t open_flag = -1;
  open_deck(name.c_str(), length, open_flag);
  EXPECT_EQ(open_flag, 0) << "cannot open " << name;
  DeckRun run{"", 7, false};
  writer(run.flag);
  run.open_after = deck_is_open();
  int32_t close_flag = -1;
  close_deck(close_flag);
  deck_fail_record_at(0);
  run.text = read_file(name);
  return run;
}

// How the cards of a test are formatted: on the calling thread, or by worker
// threads in chunks so small that a card of a few records crosses several.
struct Threading {
  int32_t workers;
  int64_t chunk_records;  // 0: the default size
};
inline constexpr Threading kThreadings[] = {{1, 0}, {3, 1}, {2, 3}};

// Sets the channel's worker threads and chunks while it lives; the defaults after.
class ThreadingScope {
 public:
  explicit ThreadingScope(const Threading& t) {
    deck_set_workers(t.workers);
    deck_set_chunk_records(t.chunk_records);
  }
  ~ThreadingScope() {
    deck_set_workers(0);
    deck_set_chunk_records(0);
  }
  ThreadingScope(const ThreadingScope&) = delete;
  ThreadingScope& operator=(const ThreadingScope&) = delete;
};

inline std::string threading_name(const Threading& t) {
  return std::to_string(t.workers) + " worker(s), chunks of " + std::to_string(t.chunk_records) +
         " records";
}

// The deck text of these records: each followed by CR LF.
inline std::string deck_text(const std::vector<std::string>& records) {
  std::string text;
  for (const auto& r : records) text += r + "\r\n";
  return text;
}

// Runs the writer cleanly and expects exactly `records`, flag 0 and the
// channel open; then fails each record k in turn and expects the k-1 records
// before it, nothing after, flag 1 and the channel closed. All of it with
// each of kThreadings.
inline void expect_records(const CardWriter& writer, const std::vector<std::string>& records) {
  for (const Threading& t : kThreadings) {
    SCOPED_TRACE(threading_name(t));
    const ThreadingScope threading(t);
    const DeckRun clean = run_on_deck(writer);
    EXPECT_EQ(clean.text, deck_text(records));
    EXPECT_EQ(clean.flag, 0);
    EXPECT_TRUE(clean.open_after);
    for (std::size_t k = 1; k <= records.size(); ++k) {
      SCOPED_TRACE("record " + std::to_string(k) + " fails");
      const DeckRun failed = run_on_deck(writer, static_cast<int64_t>(k));
      const std::vector<std::string> before(records.begin(),
                                            records.begin() + static_cast<std::ptrdiff_t>(k - 1));
      EXPECT_EQ(failed.text, deck_text(before));
      EXPECT_EQ(failed.flag, 1);
      EXPECT_FALSE(failed.open_after);
    }
  }
}

// A writer that must write nothing: empty deck, flag 0, channel open.
inline void expect_nothing(const CardWriter& writer) { expect_records(writer, {}); }

}  // namespace test_support

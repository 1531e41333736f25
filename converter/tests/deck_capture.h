#pragma once
// Runs card writers on a real deck in a scratch folder and hands back what
// they left in the file, so tests compare whole records byte for byte.

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "deck_channel.h"
#include "deck_channel_testing.h"
#include "test_support.h"

namespace test_support {

using CardWriter = std::function<void(int32_t& failure_flag)>;

struct DeckRun {
  std::string text;  // the whole deck file
  int32_t flag;      // the writer's failure_flag
  bool open_after;   // whether the channel was still open when the writer returned
};

// Opens a fresh deck with `options`, makes its `fail_at`-th record write fail
// (0: none), runs the writer with a flag that is not 0 beforehand, then
// closes the deck and reads it back.
inline DeckRun run_on_deck(const CardWriter& writer, const ConversionOptions& options = {},
                           int64_t fail_at = 0) {
  ScratchDir dir;
  const std::string name = dir.file("deck.inp");
  const int32_t length = static_cast<int32_t>(name.size());
  deck_arm_faults({.failing_record = fail_at});
  int32_t open_flag = -1;
  open_deck(name.c_str(), length, options, open_flag);
  EXPECT_EQ(open_flag, 0) << "cannot open " << name;
  DeckRun run{"", 7, false};
  writer(run.flag);
  run.open_after = deck_is_open();
  int32_t close_flag = -1;
  close_deck(close_flag);
  deck_arm_faults({});
  run.text = read_file(name);
  return run;
}

// How the cards of a test are formatted: on the calling thread, or by worker
// threads in chunks so small that a card of a few records crosses several.
inline constexpr ConversionOptions kThreadings[] = {{1, 0}, {3, 1}, {2, 3}};

inline std::string threading_name(const ConversionOptions& t) {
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
  for (const ConversionOptions& t : kThreadings) {
    SCOPED_TRACE(threading_name(t));
    const DeckRun clean = run_on_deck(writer, t);
    EXPECT_EQ(clean.text, deck_text(records));
    EXPECT_EQ(clean.flag, 0);
    EXPECT_TRUE(clean.open_after);
    for (std::size_t k = 1; k <= records.size(); ++k) {
      SCOPED_TRACE("record " + std::to_string(k) + " fails");
      const DeckRun failed = run_on_deck(writer, t, static_cast<int64_t>(k));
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

#pragma once
// The one deck output channel on which every card writer writes.
//
// It is closed or open on one file. Records go through a large buffer; each
// record is followed by CR LF. Every OS write is checked, the last flush on
// close included.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "card_layout.h"
#include "conversion_options.h"
#include "file_identity.h"

// Opens the channel on the first `length` characters of `name` (trailing
// blanks are not part of the name; a negative length counts as 0). A missing
// file is created, an existing one cut to the records written. failure_flag:
// 0 open, 1 failed (the channel stays closed). An empty name fails, and so
// does a FIFO without a reader (the open never waits for one), and so does a
// deck for whose buffer no memory can be had. The deck is written with the
// default options.
void open_deck(const char* name, const int32_t& length, int32_t& failure_flag);

// The same with `options`, which the deck keeps until it is closed: its large
// cards are formatted by their worker count in chunks of their size.
void open_deck(const char* name, const int32_t& length, const ConversionOptions& options,
               int32_t& failure_flag);

// open_deck with options, except that a name that reaches one of `others`
// (by any spelling, link or symlink) is a deck that cannot be opened. The file
// is opened first and its descriptor compared, so the file checked is the
// file written; nothing of it is cut before the check.
void open_deck_apart_from(const char* name, const int32_t& length,
                          std::span<const FileIdentity> others, const ConversionOptions& options,
                          int32_t& failure_flag);

// Opens an existing deck so that the next record follows its last line, with
// the default options.
void open_deck_append(const char* name, const int32_t& length, int32_t& failure_flag);

// Flushes and closes the channel; closing a closed channel does nothing.
// failure_flag is 0, or 1 when the buffered records could not all be written
// or the file could not be closed: such a deck is incomplete.
void close_deck(int32_t& failure_flag);

// The file the open deck is on; none while the channel is closed.
std::optional<FileIdentity> deck_file_identity();

// Hands the buffered records to the file. False when they could not all be
// written: the deck is then incomplete (and still open). A closed channel
// has nothing buffered. The deck writers flush at every check point, so a
// card counts as written only once its records reached the file.
bool deck_flush();

// Writes one record (the text of a layout applied to values) and its CR LF.
// Returns false when the write failed (or the channel is closed); the
// channel is then still open, and the card writer ends it with deck_fail.
// A real write error shows when the buffer goes to the file, so the records
// of that buffer may be lost with it; the tests' seam fails only its own.
// After a failed record every later record of the same deck fails too, so
// that a deck never goes on past a missing record. A write that fails part
// of the way leaves a regular file cut back to its last whole record.
bool deck_write_record(std::string_view record);

// The same for the record of `layout` applied to `values`, formatted straight
// into the channel's buffer.
bool deck_write_values(const Layout& layout, const CardValue* values, std::size_t count);

template <class... V>
bool deck_write(const Layout& layout, const V&... values) {
  const CardValue vals[] = {CardValue(values)..., CardValue(int32_t{0})};
  return deck_write_values(layout, vals, sizeof...(V));
}

// The records of one card, formatted a range at a time:
// format(first, last, dst) writes records first..last-1 (0-based, in order),
// each followed by CR LF, to dst and returns the bytes written, at most
// (last - first) * (longest + 2). Ranges may be formatted on worker threads,
// several at once: the formatter only reads what it was given.
class RecordRange {
 public:
  template <class Format>
  RecordRange(int64_t count, std::size_t longest, const Format& format)
      : count_(count),
        longest_(longest),
        format_(&format),
        call_([](const void* f, int64_t first, int64_t last, char* dst) {
          return (*static_cast<const Format*>(f))(first, last, dst);
        }) {}

  int64_t count() const { return count_; }
  std::size_t longest() const { return longest_; }
  std::size_t format(int64_t first, int64_t last, char* dst) const {
    return call_(format_, first, last, dst);
  }

 private:
  int64_t count_;
  std::size_t longest_;
  const void* format_;
  std::size_t (*call_)(const void*, int64_t, int64_t, char*);
};

// Writes the card's records in order, as many record writes as it has
// records: each is counted, and checked, as deck_write_record's are, and
// the tests' seam fails exactly its record. A large card is cut into chunks
// of records that the deck's worker threads (its options) format while the
// channel writes the finished ones in order; every write is checked, and the
// first failure ends the card.
// Returns false when a record failed (as deck_write_record does).
bool deck_write_range(const RecordRange& records);

// deck_write_range for a card whose record i is written by
// one(i, dst) -> its length (at most `longest`, no CR LF).
//
// Records that carry something from one to the next (running numbers, the
// text of the record before) are written by one(i, state, dst) instead, each
// chunk from a state of its own, start(first) for the chunk that begins at
// record `first`: it lives while its chunk is formatted, on the thread that
// formats it, so no chunk depends on another.
template <class Start, class One>
bool deck_write_each(int64_t count, std::size_t longest, const Start& start, const One& one) {
  const auto chunk = [&start, &one](int64_t first, int64_t last, char* dst) {
    auto state = start(first);
    char* p = dst;
    for (int64_t i = first; i < last; ++i) {
      p += one(i, state, p);
      p[0] = '\r';
      p[1] = '\n';
      p += 2;
    }
    return static_cast<std::size_t>(p - dst);
  };
  return deck_write_range(RecordRange(count, longest, chunk));
}

template <class One>
bool deck_write_each(int64_t count, std::size_t longest, const One& one) {
  struct None {};
  return deck_write_each(
      count, longest, [](int64_t) { return None{}; },
      [&one](int64_t i, None&, char* dst) { return one(i, dst); });
}

// The card writers' end after a failed record: flag 1 and the channel closed
// (what was written before stays in the file).
void deck_fail(int32_t& failure_flag);

// A card of one record: failure_flag 0 when it was written, else 1 with the
// channel closed.
template <class... V>
void deck_write_card(int32_t& failure_flag, const Layout& layout, const V&... values) {
  failure_flag = 0;
  if (!deck_write(layout, values...)) deck_fail(failure_flag);
}

// A card of `count` records by deck_write_each (either form), with the same
// flag.
template <class... Format>
void deck_write_card_each(int32_t& failure_flag, int64_t count, std::size_t longest,
                          const Format&... format) {
  failure_flag = 0;
  if (!deck_write_each(count, longest, format...)) deck_fail(failure_flag);
}

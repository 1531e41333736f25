// The deck output channel: one file, one large buffer, every OS write checked.

#include "deck_channel.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <condition_variable>
#include <cstring>
#include <memory>
#include <mutex>
#include <new>
#include <span>
#include <string>

#include "deck_channel_testing.h"
#include "worker_thread.h"

namespace {

constexpr std::size_t kBufferSize = std::size_t{1} << 20;

struct DeckChannel {
  int fd = -1;
  FileIdentity file{};             // the file fd is on
  ConversionOptions options;       // what the deck was opened with
  std::unique_ptr<char[]> buffer;  // kept from one deck to the next
  std::size_t used = 0;
  bool incomplete = false;   // a record or a write failed since the open
  bool file_failed = false;  // a write to the file failed: nothing more goes to it
  bool cuttable = false;     // a regular file, which a failed write cuts back
  int64_t whole_end = 0;     // the file's size up to the end of its last whole record
  int64_t records = 0;       // record writes asked for since the open
  int64_t fail_at = 0;       // the tests' seam: this record write fails (0: none)
  int64_t room = -1;         // the tests' seam: bytes the file still takes (-1: no limit)
};

DeckChannel channel;
DeckFileFaults pending_faults;  // the tests' seam, armed for the next open

// A chunk of a large card is about this large: a few locks and wake-ups per
// 256 KiB of records, and the buffers of the chunks in flight stay at a few
// MiB whatever the size of the card.
constexpr std::size_t kChunkBytes = std::size_t{256} << 10;
// A finished chunk at least this large goes to the file straight after the
// buffered records instead of being copied into the buffer first.
constexpr std::size_t kDirectWrite = std::size_t{64} << 10;

// Every byte of the deck goes to the file here. With the tests' room set
// the file takes that many bytes more, as a nearly full disk would: the write
// that reaches past them is short, the next one fails with ENOSPC.
ssize_t write_to_file(const char* p, std::size_t n) {
  if (channel.room >= 0) {
    if (channel.room == 0) {
      errno = ENOSPC;
      return -1;
    }
    n = std::min(n, static_cast<std::size_t>(channel.room));
  }
  const ssize_t done = ::write(channel.fd, p, n);
  if (done > 0 && channel.room >= 0) channel.room -= done;
  return done;
}

// After a failed write, of which the first `reached` bytes of `p` are in the
// file: the deck is incomplete, nothing more is written to it, and a regular
// file is cut back to the end of its last whole record. No record holds a
// line end inside, so the last line feed that reached the file ends it; a
// file that cannot be cut keeps what reached it.
void cut_after_failed_write(const char* p, std::size_t reached) {
  channel.incomplete = true;
  channel.file_failed = true;
  const std::size_t lf = std::string_view(p, reached).rfind('\n');
  if (lf != std::string_view::npos) channel.whole_end += static_cast<int64_t>(lf + 1);
  if (channel.cuttable && ::ftruncate(channel.fd, channel.whole_end) != 0) {
    // left as it is
  }
}

// Hands n bytes of whole records to the file. False when a write failed
// (see cut_after_failed_write) or failed before.
bool write_out(const char* p, std::size_t n) {
  if (channel.file_failed) return false;
  std::size_t done = 0;
  while (done < n) {
    const ssize_t w = write_to_file(p + done, n - done);
    if (w < 0 && errno == EINTR) continue;
    if (w <= 0) {
      cut_after_failed_write(p, done);
      return false;
    }
    done += static_cast<std::size_t>(w);
  }
  channel.whole_end += static_cast<int64_t>(n);
  return true;
}

bool flush() {
  const bool ok = write_out(channel.buffer.get(), channel.used);
  channel.used = 0;
  return ok;
}

// Flushes and closes; true when every record reached the file.
bool shut() {
  bool ok = flush() && !channel.incomplete;
  if (::close(channel.fd) != 0) ok = false;
  channel.fd = -1;
  channel.fail_at = 0;
  channel.room = -1;
  return ok;
}

// The file name: the first `length` characters of `name` without trailing
// blanks, as a C string. Null when that is empty or holds a NUL, or when no
// memory can be had for it.
std::unique_ptr<char[]> deck_path(const char* name, int32_t length) {
  if (name == nullptr || length <= 0) return nullptr;
  std::string_view s(name, static_cast<std::size_t>(length));
  while (!s.empty() && s.back() == ' ') s.remove_suffix(1);
  if (s.empty() || s.find('\0') != std::string_view::npos) return nullptr;
  std::unique_ptr<char[]> path(new (std::nothrow) char[s.size() + 1]);
  if (path) {
    std::memcpy(path.get(), s.data(), s.size());
    path[s.size()] = '\0';
  }
  return path;
}

// Opens the file that the deck's name reaches, without cutting it and
// without waiting for a FIFO's reader, unless it is one of `others`. The
// descriptor stays non-blocking until blocking_writes. Nothing is opened, or
// created, when the buffer or the name cannot be had.
bool open_channel(const char* name, int32_t length, int flags, std::span<const FileIdentity> others,
                  const ConversionOptions& options) {
  if (channel.fd >= 0) shut();  // one deck at a time: the old one is closed
  if (!channel.buffer) channel.buffer.reset(new (std::nothrow) char[kBufferSize]);
  const std::unique_ptr<char[]> path = deck_path(name, length);
  if (!channel.buffer || !path) return false;
  int fd;
  do {
    fd = ::open(path.get(), flags | O_NONBLOCK | O_CLOEXEC, 0666);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) return false;
  struct stat st;
  if (::fstat(fd, &st) != 0 ||
      std::find(others.begin(), others.end(), FileIdentity{st.st_dev, st.st_ino}) != others.end()) {
    ::close(fd);
    return false;
  }
  channel.fd = fd;
  channel.file = FileIdentity{st.st_dev, st.st_ino};
  channel.options = options;
  channel.used = 0;
  channel.incomplete = false;
  channel.file_failed = false;
  channel.cuttable = S_ISREG(st.st_mode);
  channel.whole_end = 0;
  channel.records = 0;
  channel.fail_at = pending_faults.failing_record;
  channel.room = pending_faults.room;
  pending_faults = {};
  return true;
}

// A channel whose open went wrong after open_channel: closed, nothing written.
void drop_channel() {
  ::close(channel.fd);
  channel.fd = -1;
}

// From here on writes wait for a full pipe as usual.
void blocking_writes() { ::fcntl(channel.fd, F_SETFL, ::fcntl(channel.fd, F_GETFL) & ~O_NONBLOCK); }

// Room for n more bytes in the buffer, or null when a flush failed. A
// request larger than the whole buffer gets null with ok = true.
char* reserve(std::size_t n, bool& ok) {
  ok = true;
  if (channel.used + n > kBufferSize) {
    if (!flush()) {
      ok = false;
      return nullptr;
    }
    if (n > kBufferSize) return nullptr;
  }
  char* p = channel.buffer.get() + channel.used;
  channel.used += n;
  return p;
}

// Counts one record write; false when the channel is closed, when the tests' seam
// makes it fail, or when an earlier record of this deck failed (a deck never
// goes on after a hole).
bool record_allowed() {
  if (channel.fd < 0 || channel.incomplete) return false;
  if (++channel.records == channel.fail_at) {
    channel.incomplete = true;
    return false;
  }
  return true;
}

// Writes n bytes after everything written or buffered before: a small block
// through the buffer, a large one straight after the buffer's flush. False
// when a write failed (the deck is then incomplete).
bool put_block(const char* p, std::size_t n) {
  if (n >= kDirectWrite) return flush() && write_out(p, n);
  bool ok;
  char* dst = reserve(n, ok);  // n < kBufferSize: never null when ok
  if (!ok) return false;
  std::memcpy(dst, p, n);
  return true;
}

// Records of one chunk for records of at most `slot` bytes with their CR LF.
int64_t chunk_records(std::size_t slot) {
  if (channel.options.chunk_records > 0) return channel.options.chunk_records;
  return std::max<int64_t>(1, static_cast<int64_t>(kChunkBytes / slot));
}

// Records 0..count-1 formatted straight into the buffer, a chunk at a time.
// Every record of a layout is at most 4096 characters, so a chunk of one
// record always fits.
bool write_serial(const RecordRange& records, int64_t count) {
  const std::size_t slot = records.longest() + 2;
  const int64_t per_chunk =
      std::clamp<int64_t>(chunk_records(slot), 1, static_cast<int64_t>(kBufferSize / slot));
  for (int64_t first = 0; first < count; first += per_chunk) {
    const int64_t last = std::min(count, first + per_chunk);
    const std::size_t most = static_cast<std::size_t>(last - first) * slot;
    bool ok;
    char* p = reserve(most, ok);
    if (!ok) return false;
    channel.used -= most - records.format(first, last, p);
  }
  return true;
}

// Records 0..count-1 formatted by `workers` threads while this thread writes
// the finished chunks in order. Worker w formats chunks w, w + workers,
// w + 2 workers, ... into its own two buffers, so it formats one chunk while
// the other waits for the writer, and memory stays at two chunks a worker.
// After a failed write the workers stop at their next chunk. False when a
// write failed, or (with nothing written, `started` false) when the buffers
// or the threads could not all be had: the caller then writes serially.
bool write_parallel(const RecordRange& records, int64_t count, int32_t workers, bool& started) {
  started = false;
  const std::size_t slot = records.longest() + 2;
  const int64_t per_chunk = chunk_records(slot);
  const int64_t chunks = (count + per_chunk - 1) / per_chunk;
  workers = static_cast<int32_t>(std::min<int64_t>(workers, chunks));
  struct Buffer {
    std::unique_ptr<char[]> data;
    std::size_t bytes = 0;
    int64_t chunk = -1;  // the chunk it holds, formatted and not yet written
  };
  struct Worker {
    Buffer buffers[2];
    std::condition_variable room;  // the worker waits here for a free buffer
    WorkerThread thread;
  };
  // All that the workers use is allocated here, on this thread, so that the
  // worker threads allocate nothing.
  const std::unique_ptr<Worker[]> team_block(new (std::nothrow)
                                                 Worker[static_cast<std::size_t>(workers)]);
  if (!team_block) return false;
  const std::span<Worker> team(team_block.get(), static_cast<std::size_t>(workers));
  for (Worker& w : team)
    for (Buffer& b : w.buffers) {
      b.data.reset(new (std::nothrow) char[static_cast<std::size_t>(per_chunk) * slot]);
      if (!b.data) return false;
    }
  // The buffer of chunk c: worker c % workers, its buffer (c / workers) % 2.
  const auto buffer_of = [&](int64_t c) -> Buffer& {
    return team[static_cast<std::size_t>(c % workers)].buffers[(c / workers) % 2];
  };

  std::mutex mutex;
  std::condition_variable formatted;  // the writer waits here
  bool stop = false;
  const auto work = [&](int32_t w) {
    for (int64_t c = w; c < chunks; c += workers) {
      Buffer& b = buffer_of(c);
      {
        std::unique_lock lock(mutex);
        team[static_cast<std::size_t>(w)].room.wait(lock, [&] { return stop || b.chunk < 0; });
        if (stop) return;
      }
      const int64_t first = c * per_chunk;
      const std::size_t bytes =
          records.format(first, std::min(count, first + per_chunk), b.data.get());
      {
        std::lock_guard lock(mutex);
        b.bytes = bytes;
        b.chunk = c;
      }
      formatted.notify_one();
    }
  };
  const auto stop_and_join = [&] {
    {
      std::lock_guard lock(mutex);
      stop = true;
    }
    for (Worker& w : team) {
      w.room.notify_one();
      w.thread.join();
    }
  };
  // What worker w's thread runs: work(w).
  using Work = decltype(work);
  struct Job {
    const Work* run = nullptr;
    int32_t w = 0;
    void operator()() const { (*run)(w); }
  };
  const std::unique_ptr<Job[]> jobs(new (std::nothrow) Job[static_cast<std::size_t>(workers)]);
  if (!jobs) return false;
  for (int32_t w = 0; w < workers; ++w) {
    jobs[w] = {&work, w};
    if (!team[static_cast<std::size_t>(w)].thread.start(jobs[w])) {
      // A worker without its thread would never format its chunks: the card
      // is written serially instead.
      stop_and_join();
      return false;
    }
  }
  started = true;

  bool ok = true;
  for (int64_t c = 0; c < chunks && ok; ++c) {
    Buffer& b = buffer_of(c);
    {
      std::unique_lock lock(mutex);
      formatted.wait(lock, [&] { return b.chunk == c; });
    }
    ok = put_block(b.data.get(), b.bytes);
    {
      std::lock_guard lock(mutex);
      b.chunk = -1;
      if (!ok) stop = true;
    }
    team[static_cast<std::size_t>(c % workers)].room.notify_one();
  }
  stop_and_join();
  return ok;
}

}  // namespace

void open_deck(const char* name, const int32_t& length, int32_t& failure_flag) {
  open_deck(name, length, ConversionOptions{}, failure_flag);
}

void open_deck(const char* name, const int32_t& length, const ConversionOptions& options,
               int32_t& failure_flag) {
  open_deck_apart_from(name, length, {}, options, failure_flag);
}

void open_deck_apart_from(const char* name, const int32_t& length,
                          std::span<const FileIdentity> others, const ConversionOptions& options,
                          int32_t& failure_flag) {
  failure_flag = 1;
  if (!open_channel(name, length, O_WRONLY | O_CREAT, others, options)) return;
  // An existing deck is cut now, after the check: nothing of its old content
  // stays behind the new records. A FIFO or a device has nothing to cut.
  if (channel.cuttable && ::ftruncate(channel.fd, 0) != 0) return drop_channel();
  blocking_writes();
  failure_flag = 0;
}

void open_deck_append(const char* name, const int32_t& length, int32_t& failure_flag) {
  failure_flag = 0;
  if (!open_channel(name, length, O_RDWR | O_APPEND, {}, ConversionOptions{})) {
    failure_flag = 1;
    return;
  }
  // Read every record to the end of the file; only the last byte matters:
  // a last line without its line end gets one, so that the next record
  // starts a line of its own. (A FIFO holds no records: its read fails
  // instead of waiting.)
  bool ok = ::lseek(channel.fd, 0, SEEK_SET) == 0;
  char last = '\n';
  int64_t size = 0;
  while (ok) {
    const ssize_t got = ::read(channel.fd, channel.buffer.get(), kBufferSize);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) ok = false;
    if (got <= 0) break;
    size += got;
    last = channel.buffer[static_cast<std::size_t>(got) - 1];
  }
  if (!ok) {
    drop_channel();
    failure_flag = 1;
    return;
  }
  blocking_writes();
  // A failed write cuts the file back no further than its old end.
  channel.whole_end = size;
  if (last != '\n') {
    std::memcpy(channel.buffer.get(), "\r\n", 2);
    channel.used = 2;
  }
}

void close_deck(int32_t& failure_flag) {
  failure_flag = 0;
  if (channel.fd < 0) return;
  if (!shut()) failure_flag = 1;
}

bool deck_is_open() { return channel.fd >= 0; }

std::optional<FileIdentity> deck_file_identity() {
  if (channel.fd < 0) return std::nullopt;
  return channel.file;
}

bool deck_flush() { return channel.fd < 0 || flush(); }

bool deck_write_record(std::string_view record) {
  if (!record_allowed()) return false;
  bool ok;
  char* p = reserve(record.size() + 2, ok);
  if (!ok) return false;
  if (p == nullptr) {
    // Longer than the buffer (which is empty now): straight to the file.
    std::string line(record);
    line += "\r\n";
    return write_out(line.data(), line.size());
  }
  std::memcpy(p, record.data(), record.size());
  p[record.size()] = '\r';
  p[record.size() + 1] = '\n';
  return true;
}

bool deck_write_values(const Layout& layout, const CardValue* values, std::size_t count) {
  if (!record_allowed()) {
    // Still a programming error when the values do not match the layout.
    if (count != layout.field_count()) layout.format_to(nullptr, values, count);
    return false;
  }
  const std::size_t n = layout.record_length();
  bool ok;
  char* p = reserve(n + 2, ok);
  if (!ok) return false;
  if (p == nullptr) {
    // Longer than the buffer (which is empty now): straight to the file.
    std::string record;
    layout.format(record, values, count);
    record += "\r\n";
    return write_out(record.data(), record.size());
  }
  layout.format_to(p, values, count);
  p[n] = '\r';
  p[n + 1] = '\n';
  return true;
}

void deck_fail(int32_t& failure_flag) {
  failure_flag = 1;
  // The records before the failed one are still in the buffer: they go out.
  if (channel.fd >= 0) shut();
}

void deck_arm_faults(const DeckFileFaults& faults) {
  const DeckFileFaults armed{faults.failing_record > 0 ? faults.failing_record : 0,
                             faults.room >= 0 ? faults.room : -1};
  if (channel.fd >= 0) {
    channel.fail_at = armed.failing_record > 0 ? channel.records + armed.failing_record : 0;
    channel.room = armed.room;
  } else {
    pending_faults = armed;
  }
}

bool deck_write_range(const RecordRange& records) {
  const int64_t count = records.count();
  if (count <= 0) return true;
  if (channel.fd < 0 || channel.incomplete) return false;
  // The tests' seam: the records before the failing one are written, then that
  // record's write fails as deck_write_record's would.
  int64_t writable = count;
  if (channel.fail_at > channel.records)
    writable = std::min(writable, channel.fail_at - channel.records - 1);
  if (writable > 0) {
    const int32_t workers = worker_count(channel.options);
    bool started = false;
    const bool parallel = workers > 1 && writable > chunk_records(records.longest() + 2);
    bool ok = parallel && write_parallel(records, writable, workers, started);
    if (!started) ok = write_serial(records, writable);
    if (!ok) return false;
    channel.records += writable;
  }
  return writable == count || record_allowed();
}

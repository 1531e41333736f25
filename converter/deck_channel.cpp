// The deck output channel: one file, one large buffer, every OS write checked.

#include "deck_channel.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <memory>
#include <string>

namespace {

constexpr std::size_t kBufferSize = std::size_t{1} << 20;

struct DeckChannel {
  int fd = -1;
  std::unique_ptr<char[]> buffer;
  std::size_t used = 0;
  bool incomplete = false;  // a record or a flush failed since the open
  int64_t records = 0;      // record writes asked for since the open
  int64_t fail_at = 0;      // the seam: this record write fails (0: none)
};

DeckChannel channel;
int64_t pending_fail_at = 0;  // the seam, armed for the next open

bool write_all(int fd, const char* p, std::size_t n) {
  while (n > 0) {
    const ssize_t done = ::write(fd, p, n);
    if (done < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    if (done == 0) return false;
    p += done;
    n -= static_cast<std::size_t>(done);
  }
  return true;
}

bool flush() {
  const bool ok = write_all(channel.fd, channel.buffer.get(), channel.used);
  channel.used = 0;
  if (!ok) channel.incomplete = true;
  return ok;
}

// Flushes and closes; true when every record reached the file.
bool shut() {
  bool ok = flush() && !channel.incomplete;
  if (::close(channel.fd) != 0) ok = false;
  channel.fd = -1;
  channel.fail_at = 0;
  return ok;
}

// The name is the first `length` characters of `name` without trailing blanks.
std::string deck_name(const char* name, int32_t length) {
  if (name == nullptr || length <= 0) return {};
  std::string s(name, static_cast<std::size_t>(length));
  while (!s.empty() && s.back() == ' ') s.pop_back();
  return s;
}

bool open_channel(const char* name, int32_t length, int flags) {
  if (channel.fd >= 0) shut();  // one deck at a time: the old one is closed
  const std::string path = deck_name(name, length);
  if (path.empty() || path.find('\0') != std::string::npos) return false;
  int fd;
  do {
    fd = ::open(path.c_str(), flags | O_CLOEXEC, 0666);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) return false;
  if (!channel.buffer) channel.buffer = std::make_unique<char[]>(kBufferSize);
  channel.fd = fd;
  channel.used = 0;
  channel.incomplete = false;
  channel.records = 0;
  channel.fail_at = pending_fail_at;
  pending_fail_at = 0;
  return true;
}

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

// Counts one record write; false when the channel is closed, when the seam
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

}  // namespace

void open_deck(const char* name, const int32_t& length, int32_t& failure_flag) {
  // An existing deck is cut now: nothing of its old content stays behind the
  // new records.
  failure_flag = open_channel(name, length, O_WRONLY | O_CREAT | O_TRUNC) ? 0 : 1;
}

void open_deck_append(const char* name, const int32_t& length, int32_t& failure_flag) {
  failure_flag = 0;
  if (!open_channel(name, length, O_RDWR | O_APPEND)) {
    failure_flag = 1;
    return;
  }
  // Read every record to the end of the file; only the last byte matters:
  // a last line without its line end gets one, so that the next record
  // starts a line of its own.
  bool ok = ::lseek(channel.fd, 0, SEEK_SET) == 0;
  char last = '\n';
  while (ok) {
    const ssize_t got = ::read(channel.fd, channel.buffer.get(), kBufferSize);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) ok = false;
    if (got <= 0) break;
    last = channel.buffer[static_cast<std::size_t>(got) - 1];
  }
  if (!ok) {
    ::close(channel.fd);
    channel.fd = -1;
    failure_flag = 1;
    return;
  }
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

bool deck_write_record(std::string_view record) {
  if (!record_allowed()) return false;
  bool ok;
  char* p = reserve(record.size() + 2, ok);
  if (!ok) return false;
  if (p == nullptr) {
    // Longer than the buffer (which is empty now): straight to the file.
    if (!write_all(channel.fd, record.data(), record.size()) || !write_all(channel.fd, "\r\n", 2)) {
      channel.incomplete = true;
      return false;
    }
    return true;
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
    if (!write_all(channel.fd, record.data(), record.size())) {
      channel.incomplete = true;
      return false;
    }
    return true;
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

void deck_fail_record_at(int64_t k) {
  const int64_t at = k > 0 ? k : 0;
  if (channel.fd >= 0) {
    channel.fail_at = at > 0 ? channel.records + at : 0;
  } else {
    pending_fail_at = at;
  }
}

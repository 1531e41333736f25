#include "log.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

namespace {

// The files the log must never write into: the model, and the deck once open.
std::optional<FileIdentity> kept_off_model, kept_off_deck;

bool is_kept_off(const std::optional<FileIdentity>& file) {
  return file && (file == kept_off_model || file == kept_off_deck);
}

// A log name of fewer than two characters sends messages to the standard
// error stream.
bool to_standard_error(const std::string& log_name) { return log_name.size() < 2; }

bool write_all(int fd, const char* p, std::size_t n) {
  while (n > 0) {
    const ssize_t done = ::write(fd, p, n);
    if (done < 0 && errno == EINTR) continue;
    if (done <= 0) return false;
    p += done;
    n -= static_cast<std::size_t>(done);
  }
  return true;
}

// Hands the text of a message to put(piece), piece by piece: the template
// with each %s or %d field, left to right, replaced by the next of `fields`.
template <class Put>
void fill_fields(std::string_view tmpl, std::initializer_list<std::string_view> fields, Put put) {
  auto field = fields.begin();
  std::size_t from = 0;
  for (std::size_t i = 0; i + 1 < tmpl.size() && field != fields.end(); ++i) {
    if (tmpl[i] == '%' && (tmpl[i + 1] == 's' || tmpl[i + 1] == 'd')) {
      put(tmpl.substr(from, i - from));
      put(*field++);
      from = i + 2;
      ++i;
    }
  }
  put(tmpl.substr(from));
}

// A message on its way into the log file, every newline as CR LF, through a
// buffer of its own: one write for a message of up to 4 KiB, and no memory
// needed for a longer one. After a failed write the rest is dropped.
class LogFileText {
 public:
  explicit LogFileText(int fd) : fd_(fd) {}
  void put(std::string_view text) {
    for (const char c : text) {
      if (c == '\n') put_byte('\r');
      put_byte(c);
    }
  }
  void flush() {
    if (ok_) ok_ = write_all(fd_, buffer_, used_);
    used_ = 0;
  }

 private:
  void put_byte(char c) {
    if (used_ == sizeof buffer_) flush();
    buffer_[used_++] = c;
  }

  int fd_;
  bool ok_ = true;
  std::size_t used_ = 0;
  char buffer_[4096];
};

}  // namespace

std::optional<FileIdentity> log_file_identity(const std::string& log_name) {
  if (to_standard_error(log_name)) return std::nullopt;
  return file_identity(log_name);
}

void log_keep_off(const std::optional<FileIdentity>& file) {
  kept_off_model = file;
  kept_off_deck.reset();
}

void log_keep_off_deck(const FileIdentity& file) { kept_off_deck = file; }

void log_message(const std::string& log_name, std::string_view message, bool start) {
  log_message(log_name, message, {}, start);
}

void log_message(const std::string& log_name, std::string_view tmpl,
                 std::initializer_list<std::string_view> fields, bool start) {
  if (to_standard_error(log_name)) {
    fill_fields(tmpl, fields,
                [](std::string_view piece) { std::fwrite(piece.data(), 1, piece.size(), stderr); });
    std::fputc('\n', stderr);
    std::fflush(stderr);
    return;
  }
  // The file kept off is not even opened; the descriptor is checked again, in
  // case the name changed in between. The log is opened without cutting it,
  // so that nothing of it is lost before the check; the first message of a
  // run cuts it then. A FIFO is opened without waiting for a reader; its
  // writes wait as usual.
  if (is_kept_off(file_identity(log_name))) return;
  int fd;
  do {
    fd = ::open(log_name.c_str(),
                O_WRONLY | O_CREAT | O_NONBLOCK | O_CLOEXEC | (start ? 0 : O_APPEND), 0666);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) return;
  if (is_kept_off(file_identity(fd))) {
    ::close(fd);
    return;
  }
  ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  if (start && ::ftruncate(fd, 0) != 0) {
    // A file that cannot be cut (a terminal, /dev/null) is written as it is.
  }
  LogFileText text(fd);
  fill_fields(tmpl, fields, [&text](std::string_view piece) { text.put(piece); });
  text.put("\n");
  text.flush();  // a message that cannot be written is dropped
  ::close(fd);
}

std::string fill_message(std::string_view tmpl, std::initializer_list<std::string_view> fields) {
  std::string out;
  fill_fields(tmpl, fields, [&out](std::string_view piece) { out += piece; });
  return out;
}

#include "log.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <vector>

namespace {

// The files the log must never write into: the model, and the deck once open.
std::vector<FileIdentity> kept_off;

bool is_kept_off(const std::optional<FileIdentity>& file) {
  return file && std::find(kept_off.begin(), kept_off.end(), *file) != kept_off.end();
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

}  // namespace

std::optional<FileIdentity> log_file_identity(const std::string& log_name) {
  if (to_standard_error(log_name)) return std::nullopt;
  return file_identity(log_name);
}

void log_keep_off(const std::optional<FileIdentity>& file) {
  kept_off.clear();
  if (file) kept_off.push_back(*file);
}

void log_keep_off_also(const FileIdentity& file) { kept_off.push_back(file); }

void log_message(const std::string& log_name, std::string_view message, bool start) {
  if (to_standard_error(log_name)) {
    std::fwrite(message.data(), 1, message.size(), stderr);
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
  std::string text;
  text.reserve(message.size() + 16);
  for (char c : message) {
    if (c == '\n') text += '\r';
    text += c;
  }
  text += "\r\n";
  write_all(fd, text.data(), text.size());  // a message that cannot be written is dropped
  ::close(fd);
}

std::string fill_message(std::string_view tmpl, std::initializer_list<std::string_view> fields) {
  std::string out;
  out.reserve(tmpl.size() + 64);
  auto field = fields.begin();
  for (std::size_t i = 0; i < tmpl.size(); ++i) {
    if (tmpl[i] == '%' && i + 1 < tmpl.size() && (tmpl[i + 1] == 's' || tmpl[i + 1] == 'd') &&
        field != fields.end()) {
      out += *field++;
      ++i;
    } else {
      out += tmpl[i];
    }
  }
  return out;
}

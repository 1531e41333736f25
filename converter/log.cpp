#include "log.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <optional>

#include "file_identity.h"

namespace {

// The file the log must never write into, when there is one.
std::optional<FileIdentity> kept_off;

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

void log_keep_off(const std::string& name) { kept_off = file_identity(name); }

void log_message(const std::string& log_name, std::string_view message, bool start) {
  if (log_name.size() < 2) {
    std::fwrite(message.data(), 1, message.size(), stderr);
    std::fputc('\n', stderr);
    std::fflush(stderr);
    return;
  }
  // The file kept off is not even opened; the descriptor is checked again, in
  // case the name changed in between. The log is opened without cutting it,
  // so that nothing of it is lost before the check; the first message of a
  // run cuts it then.
  if (kept_off && file_identity(log_name) == kept_off) return;
  int fd;
  do {
    fd = ::open(log_name.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC | (start ? 0 : O_APPEND), 0666);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) return;
  if (kept_off && file_identity(fd) == kept_off) {
    ::close(fd);
    return;
  }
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

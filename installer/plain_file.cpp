/*
 * Loads a regular file up to a byte limit; the path overload owns the descriptor, while the other
 * checks and reads it.
 */
#include "plain_file.h"

#include <cerrno>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

bool ReadPlainFile(const std::string& path, size_t limit, std::string& bytes) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return false;
  const bool read = ReadPlainFile(fd, limit, bytes);
  ::close(fd);
  return read;
}

bool ReadPlainFile(int fd, size_t limit, std::string& bytes) {
  struct stat st {};
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) return false;
  // The whole limit is allocated up front, so keep it modest.
  std::string read(limit, '\0');
  size_t size = 0;
  while (size < read.size()) {
    const ssize_t n = ::read(fd, read.data() + size, read.size() - size);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return false;
    if (n == 0) break;
    size += static_cast<size_t>(n);
  }
  read.resize(size);
  // Assigned last, so a failure above leaves the caller's text alone.
  bytes = std::move(read);
  return true;
}

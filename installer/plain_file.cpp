#include "plain_file.h"

#include <cerrno>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

bool ReadTextLine(std::streambuf& text, size_t limit, std::string& line) {
  using traits = std::char_traits<char>;
  line.clear();
  while (line.size() < limit) {
    const traits::int_type c = text.sbumpc();
    if (traits::eq_int_type(c, traits::eof())) break;
    if (c == '\r' && text.sgetc() == '\n') continue;  // the "\n" comes next
    line.push_back(traits::to_char_type(c));
    if (c == '\n') break;
  }
  return !line.empty();
}

PlainFile::PlainFile(const std::string& path) : std::istream(nullptr) {
  Take(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK), true);
}

PlainFile::PlainFile(int fd) : std::istream(nullptr) { Take(fd, false); }

void PlainFile::Take(int fd, bool owned) {
  struct stat st {};
  const bool regular = fd >= 0 && ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
  if (owned && fd >= 0 && !regular) ::close(fd);
  if (regular) {
    buffer_.fd = fd;
    owned_ = owned;
  }
  rdbuf(&buffer_);
  if (!regular) setstate(std::ios::failbit);
}

PlainFile::~PlainFile() {
  if (owned_) ::close(buffer_.fd);
}

PlainFile::Buffer::int_type PlainFile::Buffer::underflow() {
  if (gptr() < egptr()) return traits_type::to_int_type(*gptr());
  if (fd < 0 || failed) return traits_type::eof();
  for (;;) {
    const ssize_t n = ::read(fd, block.get(), kBlock);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      failed = n < 0;
      return traits_type::eof();
    }
    setg(block.get(), block.get(), block.get() + n);
    return traits_type::to_int_type(*gptr());
  }
}

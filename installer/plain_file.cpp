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

PlainFile::PlainFile(const FolderRoot& folder, const std::string& name) : std::istream(nullptr) {
  Fd fd = OpenEntry(folder, name, O_RDONLY | O_NONBLOCK);
  struct stat st {};
  if (fd.valid() && ::fstat(fd.get(), &st) == 0 && S_ISREG(st.st_mode)) buffer_.fd = std::move(fd);
  rdbuf(&buffer_);
  if (!is_open()) setstate(std::ios::failbit);
}

PlainFile::Buffer::int_type PlainFile::Buffer::underflow() {
  if (gptr() < egptr()) return traits_type::to_int_type(*gptr());
  if (!fd.valid() || failed) return traits_type::eof();
  for (;;) {
    const ssize_t n = ::read(fd.get(), block.get(), kBlock);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      failed = n < 0;
      return traits_type::eof();
    }
    setg(block.get(), block.get(), block.get() + n);
    return traits_type::to_int_type(*gptr());
  }
}

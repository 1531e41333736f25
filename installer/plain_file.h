#pragma once
// Reading the small text files the installer takes in: the description file
// beside it and the installed product's version file. Both are read in text
// mode, one line at a time, straight from the file: what is held is a block of
// the file and the line being read, whatever the file's size.

#include <cstddef>
#include <istream>
#include <memory>
#include <streambuf>
#include <string>

// Reads the next line of a text as text mode does: up to and including its
// "\n", but no more than `limit` characters, the line end included; the rest
// of a longer line is read as the next line. A CR LF reads as one "\n", a lone
// CR stays a character of the line. False, with `line` empty, at the end.
//   "ab\r\ncd" with limit 499 gives "ab\n", then "cd", then the end.
bool ReadTextLine(std::streambuf& text, size_t limit, std::string& line);

// A regular file read as a stream. Opened without waiting, so a named pipe
// without a writer cannot hang the window; anything but a regular file (a
// pipe, a device such as /dev/zero, a folder) counts as a file that cannot be
// opened. A failed read ends the stream early and leaves complete() false.
class PlainFile : public std::istream {
 public:
  // Opens the file at `path`.
  explicit PlainFile(const std::string& path);
  // Reads the file already open as `fd` (opened without waiting) from where
  // it stands; the descriptor stays the caller's.
  explicit PlainFile(int fd);
  ~PlainFile() override;
  PlainFile(const PlainFile&) = delete;
  PlainFile& operator=(const PlainFile&) = delete;

  bool is_open() const { return buffer_.fd >= 0; }
  // Whether every read so far succeeded, so that an end of the stream is the
  // end of the file.
  bool complete() const { return !buffer_.failed; }

 private:
  struct Buffer : std::streambuf {
    int fd = -1;
    bool failed = false;
    std::unique_ptr<char[]> block{new char[kBlock]};
    static constexpr size_t kBlock = 1 << 16;
    int_type underflow() override;
  };
  void Take(int fd, bool owned);

  Buffer buffer_;
  bool owned_ = false;
};

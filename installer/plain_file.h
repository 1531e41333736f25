#pragma once
// Reading the small text files the installer takes in: the description file
// in the package folder and the installed product's version file. Both are read in text
// mode, one line at a time, straight from the file: what is held is a block of
// the file and the line being read, whatever the file's size.

#include <cstddef>
#include <istream>
#include <memory>
#include <streambuf>
#include <string>

#include "paths/fd.h"
#include "paths/folder_root.h"

// Reads the next line of a text as text mode does: up to and including its
// "\n", but no more than `limit` characters, the line end included; the rest
// of a longer line is read as the next line. A CR LF reads as one "\n", a lone
// CR stays a character of the line. False, with `line` empty, at the end.
//   "ab\r\ncd" with limit 499 gives "ab\n", then "cd", then the end.
bool ReadTextLine(std::streambuf& text, size_t limit, std::string& line);

// A regular file beneath a folder root, read as a stream. Looked up as every
// file of an update is (see OpenEntry), so a link that leads outside the
// folder names no file, and opened without waiting, so a named pipe without a
// writer cannot hang the window; anything but a regular file (a pipe, a
// device, a folder) counts as a file that cannot be opened. A failed read ends
// the stream early and leaves complete() false.
class PlainFile : public std::istream {
 public:
  // Opens the file `name` (an entry: "zr_upd.ini", "version") beneath `folder`.
  PlainFile(const FolderRoot& folder, const std::string& name);
  PlainFile(const PlainFile&) = delete;
  PlainFile& operator=(const PlainFile&) = delete;

  bool is_open() const { return buffer_.fd.valid(); }
  // Whether every read so far succeeded, so that an end of the stream is the
  // end of the file.
  bool complete() const { return !buffer_.failed; }

 private:
  struct Buffer : std::streambuf {
    Fd fd;
    bool failed = false;
    std::unique_ptr<char[]> block{new char[kBlock]};
    static constexpr size_t kBlock = 1 << 16;
    int_type underflow() override;
  };

  Buffer buffer_;
};

#pragma once
// Reading the small text files the installer takes in: the description file
// beside it and the installed product's version file.

#include <cstddef>
#include <string>

// Reads the regular file at `path` into `bytes`, at most `limit` bytes of
// it: the rest of a larger file is not read. Opened without waiting, so a
// named pipe without a writer cannot hang the window; anything but a regular
// file (a pipe, a device such as /dev/zero, a folder) counts as a file that
// cannot be opened. False, with `bytes` left alone, when it cannot be opened
// or read.
bool ReadPlainFile(const std::string& path, size_t limit, std::string& bytes);

// The same for a file already open as `fd`, opened without waiting; the
// descriptor stays the caller's.
bool ReadPlainFile(int fd, size_t limit, std::string& bytes);

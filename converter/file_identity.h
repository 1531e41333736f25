#pragma once
// Which file a name reaches: the device and inode behind it, so that a hard
// link, a symlink or "./name" count as the same file as the name itself.

#include <sys/stat.h>

#include <optional>
#include <string>

struct FileIdentity {
  dev_t device;
  ino_t inode;
  bool operator==(const FileIdentity&) const = default;
};

// The file `name` reaches now (symlinks followed); none when it does not exist.
inline std::optional<FileIdentity> file_identity(const std::string& name) {
  struct stat st;
  if (::stat(name.c_str(), &st) != 0) return std::nullopt;
  return FileIdentity{st.st_dev, st.st_ino};
}

// The file an open descriptor is on.
inline std::optional<FileIdentity> file_identity(int fd) {
  struct stat st;
  if (::fstat(fd, &st) != 0) return std::nullopt;
  return FileIdentity{st.st_dev, st.st_ino};
}

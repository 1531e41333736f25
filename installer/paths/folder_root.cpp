#include "paths/folder_root.h"

#include <climits>
#include <optional>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "paths/beneath.h"
#include "paths/entry.h"

namespace {

// The path of the folder open as `fd`, as the kernel names it now; empty
// when it cannot say (no /proc, or a folder that has been removed).
std::string PathOf(int fd) {
  std::string buffer(PATH_MAX, '\0');
  const std::string self = "/proc/self/fd/" + std::to_string(fd);
  const ssize_t n = ::readlink(self.c_str(), buffer.data(), buffer.size());
  if (n <= 0 || static_cast<size_t>(n) >= buffer.size() || buffer[0] != '/') return "";
  buffer.resize(static_cast<size_t>(n));
  if (buffer.ends_with(" (deleted)")) return "";
  return buffer;
}

}  // namespace

FolderRoot::FolderRoot(const std::string& path) {
  if (path.empty() || path.find('\0') != std::string::npos) return;
  fd_.reset(::open(path.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
  if (fd_.valid()) real_path_ = PathOf(fd_.get());
}

Fd OpenEntry(const FolderRoot& root, const std::string& entry, int flags) {
  const std::optional<std::string> path = RelativeEntry(entry);
  return Fd(path ? OpenBeneath(root, *path, flags) : -1);
}

bool FileExists(const FolderRoot& root, const std::string& entry) {
  const Fd file = OpenEntry(root, entry, O_PATH);
  struct stat st {};
  return file.valid() && ::fstat(file.get(), &st) == 0 && S_ISREG(st.st_mode);
}

bool DirectoryExists(const FolderRoot& root, const std::string& entry) {
  return OpenEntry(root, entry, O_PATH | O_DIRECTORY).valid();
}

bool CreateDir(const FolderRoot& root, const std::string& entry) {
  const std::optional<std::string> path = RelativeEntry(entry);
  if (!path) return false;
  std::string name;
  const Fd parent(OpenParentBeneath(root, *path, name, false));
  return parent.valid() && ::mkdirat(parent.get(), name.c_str(), 0777) == 0;
}

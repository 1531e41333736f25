#include "paths/copy.h"

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <string>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "paths/beneath.h"
#include "paths/entry.h"
#include "paths/fd.h"

namespace {

bool WriteAll(int fd, const char* data, size_t size) {
  while (size > 0) {
    const ssize_t n = ::write(fd, data, size);
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    data += n;
    size -= static_cast<size_t>(n);
  }
  return true;
}

bool CopyContents(int from, int to) {
  static constexpr size_t kBlock = 1 << 20;
  std::string buffer(kBlock, '\0');
  for (;;) {
    const ssize_t n = ::read(from, buffer.data(), kBlock);
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    if (n == 0) return true;
    if (!WriteAll(to, buffer.data(), static_cast<size_t>(n))) return false;
  }
}

// The copy's new file while it is written, in the target's folder (open as
// `folder`). Made as an unnamed file where the file system allows it, which
// an interrupted copy leaves nowhere; it is linked under its temporary name
// only when it is whole, just before the rename. Otherwise it is a named file
// from the start, removed on every failure. A file of the temporary name that
// is already there is left from a killed copy and is removed first; the new
// file is always made exclusively, so nothing is written through what stood
// there.
class TemporaryFile {
 public:
  TemporaryFile(int folder, std::string name) : folder_(folder), name_(std::move(name)) {
    fd_.reset(::openat(folder, ".", O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600));
    if (fd_.valid()) return;
    for (int attempt = 0; attempt < 2; ++attempt) {
      fd_.reset(::openat(folder, name_.c_str(),
                         O_CREAT | O_EXCL | O_WRONLY | O_CLOEXEC | O_NOFOLLOW, 0600));
      if (fd_.valid()) {
        named_ = true;
        return;
      }
      if (!RemoveStale()) return;
    }
  }
  TemporaryFile(const TemporaryFile&) = delete;
  TemporaryFile& operator=(const TemporaryFile&) = delete;
  ~TemporaryFile() {
    fd_.reset();
    if (named_) ::unlinkat(folder_, name_.c_str(), 0);
  }

  int fd() const { return fd_.get(); }

  // Flushes the written file to the disk, names it in its folder and closes
  // it; true when all of that succeeded.
  bool finish() {
    if (::fsync(fd_.get()) != 0) return false;
    if (!named_ && !GiveName()) return false;
    return fd_.close();
  }

  // Puts the finished file in place of `target` in the folder: replacing it,
  // or, with `keep_existing`, only where no entry of that name exists.
  bool place_at(const std::string& target, bool keep_existing) {
    if (keep_existing) {
      if (::linkat(folder_, name_.c_str(), folder_, target.c_str(), 0) != 0) return false;
      ::unlinkat(folder_, name_.c_str(), 0);
    } else if (::renameat(folder_, name_.c_str(), folder_, target.c_str()) != 0) {
      return false;
    }
    named_ = false;
    return true;
  }

 private:
  // After EEXIST: removes what has the temporary name; false when that is
  // not possible (a folder of that name) or the error was another.
  bool RemoveStale() { return errno == EEXIST && ::unlinkat(folder_, name_.c_str(), 0) == 0; }

  // Links the unnamed file into its folder under the temporary name.
  bool GiveName() {
    const std::string self = "/proc/self/fd/" + std::to_string(fd_.get());
    for (int attempt = 0; attempt < 2; ++attempt) {
      if (::linkat(AT_FDCWD, self.c_str(), folder_, name_.c_str(), AT_SYMLINK_FOLLOW) == 0) {
        named_ = true;
        return true;
      }
      if (!RemoveStale()) return false;
    }
    return false;
  }

  int folder_;
  std::string name_;
  Fd fd_;
  bool named_ = false;  // whether name_ is now this file's entry in the folder
};

// Flushes a folder's entries to the disk, so a completed rename survives a
// crash. A failure here does not undo the copy, so it is not reported.
void SyncFolder(int folder) {
  Fd dir(::openat(folder, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (dir.valid()) ::fsync(dir.get());
}

// Copies the file open as `source` into the folder open as `folder`, as the
// entry `name`. Every name is looked up in the folder's descriptor, so the
// copy lands where the folder was found, whatever is renamed meanwhile.
bool CopyInto(int source, int folder, const std::string& name, bool fail_if_exists) {
  struct stat source_stat {};
  if (::fstat(source, &source_stat) != 0 || !S_ISREG(source_stat.st_mode)) return false;
  if (name.empty() || name == "." || name == "..") return false;

  struct stat target_stat {};
  const bool exists = ::fstatat(folder, name.c_str(), &target_stat, 0) == 0;
  if (exists) {
    if (fail_if_exists || S_ISDIR(target_stat.st_mode)) return false;
    if ((target_stat.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0) return false;
    if (::faccessat(folder, name.c_str(), W_OK, AT_EACCESS) != 0) return false;
  }

  TemporaryFile temporary(folder, TemporaryNameFor(name));
  if (temporary.fd() < 0) return false;
  if (!CopyContents(source, temporary.fd())) return false;
  if (exists && ::fchown(temporary.fd(), target_stat.st_uid, target_stat.st_gid) != 0)
    (void)::fchown(temporary.fd(), static_cast<uid_t>(-1), target_stat.st_gid);
  if (::fchmod(temporary.fd(), source_stat.st_mode & 0777) != 0) return false;
  if (!temporary.finish()) return false;
  if (!temporary.place_at(name, fail_if_exists)) return false;
  SyncFolder(folder);
  return true;
}

}  // namespace

std::string TemporaryNameFor(const std::string& target) {
  uint64_t hash = 14695981039346656037ull;  // 64-bit FNV-1a
  for (const char c : target) {
    hash ^= static_cast<unsigned char>(c);
    hash *= 1099511628211ull;
  }
  char name[32];
  std::snprintf(name, sizeof name, ".brisolk-%016llx.tmp", static_cast<unsigned long long>(hash));
  return name;
}

bool CopyIntoFolder(int source, const FolderRoot& root, const std::string& path,
                    bool fail_if_exists) {
  std::string name;
  const Fd folder(OpenParentBeneath(root, path, name, true));
  return folder.valid() && CopyInto(source, folder.get(), name, fail_if_exists);
}

bool CopyFile(const FolderRoot& from, const FolderRoot& to, const std::string& entry) {
  const std::optional<std::string> path = RelativeEntry(entry);
  if (!path) return false;
  // Not blocking on open, so a named pipe in place of a file cannot hang.
  const Fd source(OpenBeneath(from, *path, O_RDONLY | O_NONBLOCK));
  return source.valid() && CopyIntoFolder(source.get(), to, *path, false);
}

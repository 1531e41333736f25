#include "windows_api.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstdint>
#include <cstring>
#include <map>
#include <random>
#include <string>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "beneath.h"
#include "fd.h"

namespace {

// ---------------------------------------------------------------------------
// Named mutex
// ---------------------------------------------------------------------------

// A mutex handle is the descriptor of its open lock file, plus one so that
// it is never null. Like a kernel handle it needs no memory of its own, so a
// handle the program leaves open to the end of the process is no leak. The
// table knows the open handles and whether each holds its lock.
std::map<int, bool>& OpenMutexes() {
  static std::map<int, bool> open;
  return open;
}

HANDLE new_handle(int fd, bool owned) {
  OpenMutexes()[fd] = owned;
  return reinterpret_cast<HANDLE>(static_cast<intptr_t>(fd) + 1);
}

// The last error of the calls that set one, as the Windows call keeps it.
thread_local DWORD last_error = 0;

// A lock of the whole lock file. Locks of the open file (not of the process),
// so two handles of one process are apart as two processes are, and the lock
// goes when the handle is closed or the process ends.
struct flock whole_file_lock(short type) {
  struct flock lock {};
  lock.l_type = type;
  lock.l_whence = SEEK_SET;
  return lock;
}

// The table entry of a handle, or the table's end for one that is not open.
std::map<int, bool>::iterator find_handle(HANDLE handle) {
  const intptr_t value = reinterpret_cast<intptr_t>(handle);
  if (value <= 0 || value > INT32_MAX) return OpenMutexes().end();
  return OpenMutexes().find(static_cast<int>(value - 1));
}

// A folder only this user can write into: owned by us, a real folder (not a
// link to one), with no group or other write access.
bool is_private_folder(const std::string& path) {
  struct stat st {};
  if (lstat(path.c_str(), &st) != 0) return false;
  return S_ISDIR(st.st_mode) && st.st_uid == geteuid() && (st.st_mode & (S_IWGRP | S_IWOTH)) == 0;
}

// The folder that holds the lock files: the user's runtime folder, else a
// private folder of this user under /tmp, created on first use.
bool lock_folder(std::string& folder) {
  const char* runtime = std::getenv("XDG_RUNTIME_DIR");
  if (runtime != nullptr && runtime[0] == '/' && is_private_folder(runtime)) {
    folder = runtime;
    return true;
  }
  folder = "/tmp/brisolk-" + std::to_string(geteuid());
  if (mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) return false;
  return is_private_folder(folder);
}

// The lock file of a mutex name. Letters, digits and '_' stand for
// themselves and every other byte is written as %XX, so each name has its own
// file and no name can reach outside the lock folder:
// "ZR_BATCH" -> "ZR_BATCH.lock", "../x" -> "%2E%2E%2Fx.lock".
bool lock_path(const char* name, std::string& path) {
  if (name == nullptr || name[0] == '\0') return false;
  std::string file;
  for (const char* p = name; *p != '\0'; ++p) {
    const unsigned char c = static_cast<unsigned char>(*p);
    if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_') {
      file += static_cast<char>(c);
    } else {
      static const char hex[] = "0123456789ABCDEF";
      file += '%';
      file += hex[c >> 4];
      file += hex[c & 0xF];
    }
  }
  file += ".lock";
  if (file.size() > 250) return false;  // beyond a file name's length
  std::string folder;
  if (!lock_folder(folder)) return false;
  path = folder + "/" + file;
  return true;
}

// ---------------------------------------------------------------------------
// File copy
// ---------------------------------------------------------------------------

// The folder part and the last component of a path: "/a/b.dll" -> "/a", "b.dll".
void split_path(const std::string& path, std::string& folder, std::string& name) {
  const auto slash = path.find_last_of('/');
  folder = slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
  name = slash == std::string::npos ? path : path.substr(slash + 1);
}

bool write_all(int fd, const char* data, size_t size) {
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

bool copy_contents(int from, int to) {
  static constexpr size_t kBlock = 1 << 20;
  std::string buffer(kBlock, '\0');
  for (;;) {
    const ssize_t n = ::read(from, buffer.data(), kBlock);
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    if (n == 0) return true;
    if (!write_all(to, buffer.data(), static_cast<size_t>(n))) return false;
  }
}

// A name for a temporary file that is hidden and unlikely to be taken; the
// caller creates it exclusively and tries again when it is.
std::string temporary_name() {
  static std::mt19937_64 random{std::random_device{}()};
  char name[32];
  std::snprintf(name, sizeof name, ".brisolk-%016llx.tmp",
                static_cast<unsigned long long>(random()));
  return name;
}

// The copy's new file while it is written, in the target's folder (open as
// `folder`). Made as an unnamed file where the file system allows it, so an
// interrupted copy leaves nothing behind; otherwise as a hidden named file
// that is removed on every failure.
class TemporaryFile {
 public:
  explicit TemporaryFile(int folder) : folder_(folder) {
    fd_.reset(::openat(folder, ".", O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600));
    if (fd_.valid()) return;
    for (int attempt = 0; attempt < 100; ++attempt) {
      std::string name = temporary_name();
      const int fd = ::openat(folder, name.c_str(),
                              O_CREAT | O_EXCL | O_WRONLY | O_CLOEXEC | O_NOFOLLOW, 0600);
      if (fd >= 0) {
        fd_.reset(fd);
        name_ = std::move(name);
        return;
      }
      if (errno != EEXIST) return;
    }
  }
  TemporaryFile(const TemporaryFile&) = delete;
  TemporaryFile& operator=(const TemporaryFile&) = delete;
  ~TemporaryFile() {
    fd_.reset();
    if (!name_.empty()) ::unlinkat(folder_, name_.c_str(), 0);
  }

  int fd() const { return fd_.get(); }

  // Flushes the written file to the disk, names it in its folder and closes
  // it; true when all of that succeeded.
  bool finish() {
    if (::fsync(fd_.get()) != 0) return false;
    if (name_.empty() && !give_name()) return false;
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
    name_.clear();
    return true;
  }

 private:
  // Links the unnamed file into its folder under a temporary name.
  bool give_name() {
    const std::string self = "/proc/self/fd/" + std::to_string(fd_.get());
    for (int attempt = 0; attempt < 100; ++attempt) {
      std::string name = temporary_name();
      if (::linkat(AT_FDCWD, self.c_str(), folder_, name.c_str(), AT_SYMLINK_FOLLOW) == 0) {
        name_ = std::move(name);
        return true;
      }
      if (errno != EEXIST) return false;
    }
    return false;
  }

  int folder_;
  Fd fd_;
  std::string name_;  // empty while the file has no name
};

// Flushes a folder's entries to the disk, so a completed rename survives a
// crash. A failure here does not undo the copy, so it is not reported.
void sync_folder(int folder) {
  Fd dir(::openat(folder, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (dir.valid()) ::fsync(dir.get());
}

// Copies the file open as `source` into the folder open as `folder`, as the
// entry `name`. Every name is looked up in the folder's descriptor, so the
// copy lands where the folder was found, whatever is renamed meanwhile.
BOOL copy_into(int source, int folder, const std::string& name, bool fail_if_exists) {
  struct stat source_stat {};
  if (::fstat(source, &source_stat) != 0 || !S_ISREG(source_stat.st_mode)) return 0;
  if (name.empty() || name == "." || name == "..") return 0;

  // A target that is a folder, a read-only file (no write permission bit at
  // all, whoever runs this) or a file this user may not write is not
  // replaced. A replaced file keeps its owner and group where this process
  // may set them.
  struct stat target_stat {};
  const bool exists = ::fstatat(folder, name.c_str(), &target_stat, 0) == 0;
  if (exists) {
    if (fail_if_exists || S_ISDIR(target_stat.st_mode)) return 0;
    if ((target_stat.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0) return 0;
    if (::faccessat(folder, name.c_str(), W_OK, AT_EACCESS) != 0) return 0;
  }

  TemporaryFile temporary(folder);
  if (temporary.fd() < 0) return 0;
  if (!copy_contents(source, temporary.fd())) return 0;
  if (exists && ::fchown(temporary.fd(), target_stat.st_uid, target_stat.st_gid) != 0)
    (void)::fchown(temporary.fd(), static_cast<uid_t>(-1), target_stat.st_gid);
  if (::fchmod(temporary.fd(), source_stat.st_mode & 0777) != 0) return 0;
  if (!temporary.finish()) return 0;
  if (!temporary.place_at(name, fail_if_exists)) return 0;
  sync_folder(folder);
  return 1;
}

}  // namespace

HANDLE OpenMutexA(DWORD /*desired_access*/, BOOL /*inherit_handle*/, const char* name) {
  std::string path;
  if (!lock_path(name, path)) return nullptr;
  const int fd = ::open(path.c_str(), O_RDWR | O_CLOEXEC | O_NOFOLLOW);
  if (fd < 0) return nullptr;  // never created: nobody holds it
  // Only asks: a test that took the lock for a moment could make a copy
  // starting at the same time find it held.
  struct flock lock = whole_file_lock(F_WRLCK);
  if (::fcntl(fd, F_OFD_GETLK, &lock) != 0 || lock.l_type == F_UNLCK) {
    ::close(fd);
    return nullptr;
  }
  return new_handle(fd, false);
}

HANDLE CreateMutexA(void* /*security_attributes*/, BOOL initial_owner, const char* name) {
  last_error = 0;
  std::string path;
  if (!lock_path(name, path)) return nullptr;
  const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (fd < 0) return nullptr;
  // Like the Windows call, the handle is given also when another process
  // holds the mutex already; it then does not own it, and says so.
  struct flock lock = whole_file_lock(F_WRLCK);
  bool owned = false, held_by_other = false;
  if (initial_owner) {
    owned = ::fcntl(fd, F_OFD_SETLK, &lock) == 0;
    held_by_other = !owned && (errno == EAGAIN || errno == EACCES);
  } else {
    held_by_other = ::fcntl(fd, F_OFD_GETLK, &lock) == 0 && lock.l_type != F_UNLCK;
  }
  if (held_by_other) last_error = ERROR_ALREADY_EXISTS;
  return new_handle(fd, owned);
}

BOOL ReleaseMutex(HANDLE mutex) {
  const auto it = find_handle(mutex);
  if (it == OpenMutexes().end() || !it->second) return 0;
  struct flock lock = whole_file_lock(F_UNLCK);
  if (::fcntl(it->first, F_OFD_SETLK, &lock) != 0) return 0;
  it->second = false;
  return 1;
}

DWORD GetLastError() { return last_error; }

BOOL CloseHandle(HANDLE handle) {
  const auto it = find_handle(handle);
  if (it == OpenMutexes().end()) return 0;
  ::close(it->first);  // closing the lock file also drops a lock still held
  OpenMutexes().erase(it);
  return 1;
}

BOOL CopyFileA(const char* existing_file, const char* new_file, BOOL fail_if_exists) {
  if (existing_file == nullptr || new_file == nullptr || new_file[0] == '\0') return 0;
  std::string folder_path, name;
  split_path(new_file, folder_path, name);
  const Fd source(::open(existing_file, O_RDONLY | O_CLOEXEC | O_NONBLOCK));
  const Fd folder(::open(folder_path.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
  if (!source.valid() || !folder.valid()) return 0;
  return copy_into(source.get(), folder.get(), name, fail_if_exists != 0);
}

BOOL CopyFileBeneath(const char* source_folder, const char* source_path, const char* target_folder,
                     const char* target_path, BOOL fail_if_exists) {
  if (source_folder == nullptr || source_path == nullptr || target_folder == nullptr ||
      target_path == nullptr)
    return 0;
  const Fd source_root(::open(source_folder, O_PATH | O_DIRECTORY | O_CLOEXEC));
  const Fd target_root(::open(target_folder, O_PATH | O_DIRECTORY | O_CLOEXEC));
  if (!source_root.valid() || !target_root.valid()) return 0;
  // Not blocking on open, so a named pipe in place of a file cannot hang.
  const Fd source(OpenBeneath(source_root.get(), source_path, O_RDONLY | O_NONBLOCK));
  std::string name;
  const Fd folder(OpenParentBeneath(target_root.get(), target_path, name, true));
  if (!source.valid() || !folder.valid()) return 0;
  return copy_into(source.get(), folder.get(), name, fail_if_exists != 0);
}

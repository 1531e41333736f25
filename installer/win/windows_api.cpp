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
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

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

// Closes a descriptor once, when it goes out of scope.
class Fd {
 public:
  explicit Fd(int fd = -1) : fd_(fd) {}
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
  ~Fd() { reset(); }
  int get() const { return fd_; }
  void reset(int fd = -1) {
    if (fd_ >= 0) ::close(fd_);
    fd_ = fd;
  }
  // Closes now and reports whether the close succeeded (a delayed write
  // error shows here).
  bool close() {
    const int fd = fd_;
    fd_ = -1;
    return fd < 0 || ::close(fd) == 0;
  }

 private:
  int fd_;
};

std::string folder_of(const std::string& path) {
  const auto slash = path.find_last_of('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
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

// A name for a temporary file in `folder` that is hidden and unlikely to be
// taken; the caller creates it exclusively and tries again when it is.
std::string temporary_name(const std::string& folder) {
  static std::mt19937_64 random{std::random_device{}()};
  char tail[32];
  std::snprintf(tail, sizeof tail, ".brisolk-%016llx.tmp", static_cast<unsigned long long>(random()));
  return folder + "/" + tail;
}

// The copy's new file while it is written. Made as an unnamed file of the
// target's folder where the file system allows it, so an interrupted copy
// leaves nothing behind; otherwise as a hidden named file that is removed
// on every failure.
class TemporaryFile {
 public:
  explicit TemporaryFile(const std::string& folder) : folder_(folder) {
    fd_.reset(::open(folder.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600));
    if (fd_.get() >= 0) return;
    for (int attempt = 0; attempt < 100; ++attempt) {
      std::string name = temporary_name(folder);
      const int fd = ::open(name.c_str(), O_CREAT | O_EXCL | O_WRONLY | O_CLOEXEC | O_NOFOLLOW, 0600);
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
    if (!name_.empty()) ::unlink(name_.c_str());
  }

  int fd() const { return fd_.get(); }

  // Flushes the written file to the disk, names it in its folder and closes
  // it; true when all of that succeeded.
  bool finish() {
    if (::fsync(fd_.get()) != 0) return false;
    if (name_.empty() && !give_name()) return false;
    return fd_.close();
  }

  // Puts the finished file in place of `target`: replacing it, or, with
  // `keep_existing`, only where no file of that name exists.
  bool place_at(const std::string& target, bool keep_existing) {
    if (keep_existing) {
      if (::link(name_.c_str(), target.c_str()) != 0) return false;
      ::unlink(name_.c_str());
    } else if (::rename(name_.c_str(), target.c_str()) != 0) {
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
      std::string name = temporary_name(folder_);
      if (::linkat(AT_FDCWD, self.c_str(), AT_FDCWD, name.c_str(), AT_SYMLINK_FOLLOW) == 0) {
        name_ = std::move(name);
        return true;
      }
      if (errno != EEXIST) return false;
    }
    return false;
  }

  std::string folder_;
  Fd fd_;
  std::string name_;  // empty while the file has no name
};

// Flushes a folder's entries to the disk, so a completed rename survives a
// crash. A failure here does not undo the copy, so it is not reported.
void sync_folder(const std::string& folder) {
  Fd dir(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (dir.get() >= 0) ::fsync(dir.get());
}

}  // namespace

HANDLE OpenMutexA(DWORD /*desired_access*/, BOOL /*inherit_handle*/, const char* name) {
  std::string path;
  if (!lock_path(name, path)) return nullptr;
  const int fd = ::open(path.c_str(), O_RDWR | O_CLOEXEC | O_NOFOLLOW);
  if (fd < 0) return nullptr;  // never created: nobody holds it
  if (::flock(fd, LOCK_EX | LOCK_NB) == 0) {
    // Nobody holds it; let it go at once.
    ::flock(fd, LOCK_UN);
    ::close(fd);
    return nullptr;
  }
  if (errno != EWOULDBLOCK) {
    ::close(fd);
    return nullptr;
  }
  return new_handle(fd, false);
}

HANDLE CreateMutexA(void* /*security_attributes*/, BOOL initial_owner, const char* name) {
  std::string path;
  if (!lock_path(name, path)) return nullptr;
  const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (fd < 0) return nullptr;
  // Like the Windows call, the handle is given also when another process
  // owns the mutex already; it then just does not own it.
  const bool owned = initial_owner && ::flock(fd, LOCK_EX | LOCK_NB) == 0;
  return new_handle(fd, owned);
}

BOOL ReleaseMutex(HANDLE mutex) {
  const auto it = find_handle(mutex);
  if (it == OpenMutexes().end() || !it->second) return 0;
  if (::flock(it->first, LOCK_UN) != 0) return 0;
  it->second = false;
  return 1;
}

BOOL CloseHandle(HANDLE handle) {
  const auto it = find_handle(handle);
  if (it == OpenMutexes().end()) return 0;
  ::close(it->first);  // closing the lock file also drops a lock still held
  OpenMutexes().erase(it);
  return 1;
}

BOOL CopyFileA(const char* existing_file, const char* new_file, BOOL fail_if_exists) {
  if (existing_file == nullptr || new_file == nullptr || new_file[0] == '\0') return 0;
  const std::string target = new_file;

  Fd source(::open(existing_file, O_RDONLY | O_CLOEXEC | O_NONBLOCK));
  if (source.get() < 0) return 0;
  struct stat source_stat {};
  if (::fstat(source.get(), &source_stat) != 0 || !S_ISREG(source_stat.st_mode)) return 0;

  // A target that is a folder, or a file this user may not write (a
  // read-only file), is not replaced.
  struct stat target_stat {};
  if (::stat(target.c_str(), &target_stat) == 0) {
    if (fail_if_exists || S_ISDIR(target_stat.st_mode)) return 0;
    if (::faccessat(AT_FDCWD, target.c_str(), W_OK, AT_EACCESS) != 0) return 0;
  }

  const std::string folder = folder_of(target);
  TemporaryFile temporary(folder);
  if (temporary.fd() < 0) return 0;
  if (!copy_contents(source.get(), temporary.fd())) return 0;
  if (::fchmod(temporary.fd(), source_stat.st_mode & 0777) != 0) return 0;
  if (!temporary.finish()) return 0;
  if (!temporary.place_at(target, fail_if_exists != 0)) return 0;
  sync_folder(folder);
  return 1;
}

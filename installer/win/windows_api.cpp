#include "windows_api.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstdint>
#include <cstring>
#include <map>
#include <string>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "paths/copy.h"
#include "paths/fd.h"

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
  std::string folder, name;
  split_path(new_file, folder, name);
  // Not blocking on open, so a named pipe in place of a file cannot hang.
  const Fd source(::open(existing_file, O_RDONLY | O_CLOEXEC | O_NONBLOCK));
  return source.valid() &&
         CopyIntoFolder(source.get(), FolderRoot(folder), name, fail_if_exists != 0);
}

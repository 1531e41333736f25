/*
 * Resolves relative paths under an open folder descriptor so that the result stays inside that
 * folder. OpenBeneath asks the kernel first and hands over to the walk only when the openat2 call
 * does not exist. OpenParentBeneath builds on it for callers that need a folder and an entry name,
 * and the three functions at the end open the folder by name and then use these two. Failures
 * travel as -1 with errno, and Fd closes every descriptor opened on the way.
 */
#include "beneath.h"

#include <cerrno>
#include <climits>
#include <cstdint>
#include <deque>
#include <string>
#include <vector>

#include <fcntl.h>
#include <linux/openat2.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include "fd.h"

namespace {

// As the kernel allows in one path resolution.
constexpr int kMaxLinks = 40;

// "a//b/" -> "a", "", "b", "": empty parts and "." are skipped by the walk.
std::deque<std::string> Components(const std::string& path) {
  // The part after the last '/' is pushed even when empty, so an empty path gives one empty part.
  std::deque<std::string> parts;
  size_t start = 0;
  for (;;) {
    const size_t end = path.find('/', start);
    parts.push_back(path.substr(start, end == std::string::npos ? std::string::npos : end - start));
    if (end == std::string::npos) return parts;
    start = end + 1;
  }
}

// The text of the link open (O_PATH | O_NOFOLLOW) as `link`.
bool ReadLink(int link, std::string& text) {
  std::string buffer(PATH_MAX, '\0');
  // The empty name makes the call read the very link that is open, even if its directory entry has
  // been replaced since.
  const ssize_t n = ::readlinkat(link, "", buffer.data(), buffer.size());
  if (n < 0) return false;
  // readlinkat cuts a long text without an error, so a completely filled buffer counts as too
  // long.
  if (static_cast<size_t>(n) >= buffer.size()) {
    errno = ENAMETOOLONG;
    return false;
  }
  text.assign(buffer.data(), static_cast<size_t>(n));
  return true;
}

// Opens `name` in `dir` as the end of a walk. O_NOFOLLOW: a link put in its
// place since the walk looked at it fails, also with O_PATH, which would
// otherwise open the link itself.
int OpenLast(int dir, const char* name, int flags) {
  Fd fd(::openat(dir, name, flags | O_NOFOLLOW | O_CLOEXEC));
  struct stat st {};
  if (fd.valid() && ::fstat(fd.get(), &st) == 0 && S_ISLNK(st.st_mode)) {
    errno = ELOOP;
    return -1;
  }
  return fd.release();
}

}  // namespace

int OpenBeneathByWalk(int folder, const std::string& path, int flags) {
  std::vector<Fd> entered;  // the folders below `folder` the walk is in
  // `folder` belongs to the caller and so is never put into `entered`, whose descriptors are
  // closed when popped.
  auto current = [&] { return entered.empty() ? folder : entered.back().get(); };
  std::deque<std::string> rest = Components(path);
  int links = 0;
  while (!rest.empty()) {
    const std::string name = std::move(rest.front());
    rest.pop_front();
    if (name.empty() || name == ".") continue;
    if (name == "..") {
      if (entered.empty()) {
        errno = EXDEV;  // above the folder
        return -1;
      }
      // Going back to the kept descriptor, not opening "..", keeps the walk inside even if a
      // folder is moved meanwhile.
      entered.pop_back();
      continue;
    }
    Fd step(::openat(current(), name.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC));
    struct stat st {};
    if (!step.valid() || ::fstat(step.get(), &st) != 0) return -1;
    if (S_ISLNK(st.st_mode)) {
      std::string text;
      // Counted over the whole walk, so a link to itself ends at the 41st step.
      if (++links > kMaxLinks) {
        errno = ELOOP;
        return -1;
      }
      if (!ReadLink(step.get(), text)) return -1;
      if (text.empty() || text[0] == '/') {
        errno = EXDEV;  // an absolute link leaves the folder
        return -1;
      }
      std::deque<std::string> target = Components(text);
      // For "a/l/c" with l -> "../d", the rest "c" becomes "..", "d", "c". The link itself is not
      // entered, so ".." leaves "a".
      rest.insert(rest.begin(), target.begin(), target.end());
      continue;
    }
    // `step` is only an O_PATH descriptor, so the last component is opened again with the caller's
    // flags.
    if (rest.empty()) return OpenLast(current(), name.c_str(), flags);
    entered.push_back(std::move(step));
  }
  // Reached when the path ends in a skipped part or "..", as in "a/" or "a/..": the current folder
  // is the result.
  return OpenLast(current(), ".", flags);
}

int OpenBeneath(int folder, const std::string& path, int flags) {
  struct open_how how {};
  how.flags = static_cast<uint64_t>(flags | O_CLOEXEC);
  how.resolve = RESOLVE_BENEATH | RESOLVE_NO_MAGICLINKS;
  // The kernel refuses an empty path with ENOENT.
  const char* text = path.empty() ? "." : path.c_str();
  for (int attempt = 0; attempt < 8; ++attempt) {
    const long fd = ::syscall(SYS_openat2, folder, text, &how, sizeof how);
    if (fd >= 0) return static_cast<int>(fd);
    if (errno == ENOSYS) return OpenBeneathByWalk(folder, path, flags);
    if (errno != EAGAIN) return -1;  // EAGAIN: a rename raced with "..", try again
  }
  return -1;
}

int OpenParentBeneath(int folder, const std::string& path, std::string& name, bool follow_last) {
  std::string rest = path;
  for (int links = 0;; ++links) {
    while (rest.size() > 1 && rest.back() == '/') rest.pop_back();
    const size_t slash = rest.find_last_of('/');
    const std::string dir = slash == std::string::npos ? "" : rest.substr(0, slash + 1);
    std::string last = slash == std::string::npos ? rest : rest.substr(slash + 1);
    // Such a path names no entry that could be created or replaced in a parent.
    if (last.empty() || last == "." || last == "..") {
      errno = EINVAL;
      return -1;
    }
    Fd parent(OpenBeneath(folder, dir, O_PATH | O_DIRECTORY));
    if (!parent.valid()) return -1;
    struct stat st {};
    // An entry that cannot be examined, such as a missing one, is still given by name, so a caller
    // can create it.
    if (!follow_last || ::fstatat(parent.get(), last.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0 ||
        !S_ISLNK(st.st_mode)) {
      name = std::move(last);
      return parent.release();
    }
    if (links == kMaxLinks) {
      errno = ELOOP;
      return -1;
    }
    // A link as the last component: the entry it names, from the link's folder.
    Fd link(::openat(parent.get(), last.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC));
    std::string text;
    if (!link.valid() || !ReadLink(link.get(), text)) return -1;
    if (text.empty() || text[0] == '/') {
      errno = EXDEV;
      return -1;
    }
    // The text is joined without shortening: "x/l" with the text "../y" becomes "x/../y", and the
    // next round checks it from `folder` again.
    rest = dir + text;
  }
}

bool FileExistsBeneath(const std::string& folder, const std::string& path) {
  Fd root(::open(folder.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
  if (!root.valid()) return false;
  // O_PATH needs no read permission on the file and does not wait on a named pipe.
  Fd file(OpenBeneath(root.get(), path, O_PATH));
  struct stat st {};
  return file.valid() && ::fstat(file.get(), &st) == 0 && S_ISREG(st.st_mode);
}

bool DirectoryExistsBeneath(const std::string& folder, const std::string& path) {
  Fd root(::open(folder.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
  if (!root.valid()) return false;
  return Fd(OpenBeneath(root.get(), path, O_PATH | O_DIRECTORY)).valid();
}

bool CreateDirBeneath(const std::string& folder, const std::string& path) {
  Fd root(::open(folder.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
  if (!root.valid()) return false;
  std::string name;
  Fd parent(OpenParentBeneath(root.get(), path, name, false));
  // mkdirat fails for an entry that already exists, a link included, so an existing folder gives
  // false. The umask reduces the mode 0777.
  return parent.valid() && ::mkdirat(parent.get(), name.c_str(), 0777) == 0;
}

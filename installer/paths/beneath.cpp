#include "paths/beneath.h"

#include <cerrno>
#include <climits>
#include <cstdint>
#include <deque>
#include <string>
#include <vector>

#include <fcntl.h>
#include <linux/magic.h>
#include <linux/openat2.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <sys/syscall.h>
#include <unistd.h>

#include "paths/fd.h"

namespace {

// As the kernel allows in one path resolution.
constexpr int kMaxLinks = 40;

// "a//b/" -> "a", "", "b", "": empty parts and "." are skipped by the walk.
std::deque<std::string> Components(const std::string& path) {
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
  const ssize_t n = ::readlinkat(link, "", buffer.data(), buffer.size());
  if (n < 0) return false;
  if (static_cast<size_t>(n) >= buffer.size()) {
    errno = ENAMETOOLONG;
    return false;
  }
  text.assign(buffer.data(), static_cast<size_t>(n));
  return true;
}

// A link of /proc whose text is absolute stands for an open object (a
// process's cwd, root, exe, one of its descriptors), not for a path; the
// plain links there ("self", "mounts") are relative.
bool IsMagicLink(int link, const std::string& text) {
  struct statfs fs {};
  return text.starts_with('/') && ::fstatfs(link, &fs) == 0 && fs.f_type == PROC_SUPER_MAGIC;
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

// Where the walk goes on from the link open as `link` with the text `text`:
// a relative text from the folder that holds the link, an absolute one that
// lies inside from the root (`from_root` set). False with errno set for a
// link that leads outside or a magic link.
bool LinkTarget(const FolderRoot& root, int link, const std::string& text, std::string& target,
                bool& from_root) {
  if (text.empty()) {  // made by no file system here; names nothing
    errno = ENOENT;
    return false;
  }
  if (IsMagicLink(link, text)) {
    errno = ELOOP;
    return false;
  }
  from_root = text.starts_with('/');
  if (!from_root) {
    target = text;
    return true;
  }
  const std::optional<std::string> inside = InsideRoot(root, text);
  if (!inside) {
    errno = EXDEV;
    return false;
  }
  target = *inside;
  return true;
}

}  // namespace

std::optional<std::string> InsideRoot(const FolderRoot& root, const std::string& text) {
  const std::string& real = root.RealPath();
  if (real.empty() || !text.starts_with('/')) return std::nullopt;
  // The real path has no empty, "." or ".." components; the text's empty and
  // "." ones name nothing and are skipped until the real path is matched.
  const std::deque<std::string> folder = Components(real.substr(1));
  std::deque<std::string> rest = Components(text.substr(1));
  for (const std::string& part : folder) {
    if (part.empty()) continue;  // the root folder "/"
    while (!rest.empty() && (rest.front().empty() || rest.front() == ".")) rest.pop_front();
    if (rest.empty() || rest.front() != part) return std::nullopt;
    rest.pop_front();
  }
  std::string path;
  for (const std::string& part : rest) {
    if (part.empty() || part == ".") continue;
    if (!path.empty()) path += '/';
    path += part;
  }
  // "/opt/product/a.dll/" names a folder: a file there is not found.
  if (!path.empty() && (rest.back().empty() || rest.back() == ".")) path += '/';
  return path;
}

int OpenBeneathByWalk(const FolderRoot& root, const std::string& path, int flags) {
  std::vector<Fd> entered;  // the folders below the root the walk is in
  auto current = [&] { return entered.empty() ? root.Descriptor() : entered.back().get(); };
  std::deque<std::string> rest = Components(path);
  int links = 0;
  while (!rest.empty()) {
    const std::string name = std::move(rest.front());
    rest.pop_front();
    if (name.empty() || name == ".") continue;
    if (name == "..") {
      if (entered.empty()) {
        errno = EXDEV;  // above the root
        return -1;
      }
      entered.pop_back();
      continue;
    }
    Fd step(::openat(current(), name.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC));
    struct stat st {};
    if (!step.valid() || ::fstat(step.get(), &st) != 0) return -1;
    if (S_ISLNK(st.st_mode)) {
      if (++links > kMaxLinks) {
        errno = ELOOP;
        return -1;
      }
      std::string text, target;
      bool from_root = false;
      if (!ReadLink(step.get(), text) || !LinkTarget(root, step.get(), text, target, from_root))
        return -1;
      if (from_root) entered.clear();
      std::deque<std::string> parts = Components(target);
      rest.insert(rest.begin(), parts.begin(), parts.end());
      continue;
    }
    if (rest.empty()) return OpenLast(current(), name.c_str(), flags);
    entered.push_back(std::move(step));
  }
  return OpenLast(current(), ".", flags);
}

int OpenBeneath(const FolderRoot& root, const std::string& path, int flags) {
  struct open_how how {};
  how.flags = static_cast<uint64_t>(flags | O_CLOEXEC);
  how.resolve = RESOLVE_BENEATH | RESOLVE_NO_MAGICLINKS;
  const char* text = path.empty() ? "." : path.c_str();
  for (int attempt = 0; attempt < 8; ++attempt) {
    const long fd = ::syscall(SYS_openat2, root.Descriptor(), text, &how, sizeof how);
    if (fd >= 0) return static_cast<int>(fd);
    // EXDEV: an absolute link, which may still lead inside, or a way out,
    // which the walk refuses as well.
    if (errno == ENOSYS || errno == EXDEV) return OpenBeneathByWalk(root, path, flags);
    if (errno != EAGAIN) return -1;  // EAGAIN: a rename raced with "..", try again
  }
  return -1;
}

int OpenParentBeneath(const FolderRoot& root, const std::string& path, std::string& name,
                      bool follow_last) {
  std::string rest = path;
  for (int links = 0;; ++links) {
    while (rest.size() > 1 && rest.back() == '/') rest.pop_back();
    const size_t slash = rest.find_last_of('/');
    const std::string dir = slash == std::string::npos ? "" : rest.substr(0, slash + 1);
    std::string last = slash == std::string::npos ? rest : rest.substr(slash + 1);
    if (last.empty() || last == "." || last == "..") {
      errno = EINVAL;
      return -1;
    }
    Fd parent(OpenBeneath(root, dir, O_PATH | O_DIRECTORY));
    if (!parent.valid()) return -1;
    struct stat st {};
    if (!follow_last || ::fstatat(parent.get(), last.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0 ||
        !S_ISLNK(st.st_mode)) {
      name = std::move(last);
      return parent.release();
    }
    if (links == kMaxLinks) {
      errno = ELOOP;
      return -1;
    }
    // A link as the last component: the entry it names, from the link's
    // folder, or from the root for an absolute link.
    Fd link(::openat(parent.get(), last.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC));
    std::string text, target;
    bool from_root = false;
    if (!link.valid() || !ReadLink(link.get(), text) ||
        !LinkTarget(root, link.get(), text, target, from_root))
      return -1;
    rest = from_root ? target : dir + target;
  }
}

#pragma once
// Scratch folders and whole files for the installer tests.

#include <fcntl.h>
#include <stdio.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <stdexcept>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace file_fixture {

// A fresh empty folder under /tmp for one test, removed with everything in it
// when the object goes. Open to all users (0755), so a test may also look at
// it under another user id.
class ScratchFolder {
 public:
  ScratchFolder() {
    std::string name = "/tmp/brisolk-test-XXXXXX";
    if (::mkdtemp(name.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
    path_ = name;
    std::filesystem::permissions(path_, std::filesystem::perms(0755));
  }
  ~ScratchFolder() {
    std::error_code ec;
    // Folders a test made read-only must be writable again to be removed.
    for (auto it = std::filesystem::recursive_directory_iterator(path_, ec);
         it != std::filesystem::recursive_directory_iterator(); it.increment(ec))
      if (it->is_directory(ec) && !it->is_symlink(ec))
        std::filesystem::permissions(it->path(), std::filesystem::perms::owner_all,
                                     std::filesystem::perm_options::add, ec);
    std::filesystem::remove_all(path_, ec);
  }
  ScratchFolder(const ScratchFolder&) = delete;
  ScratchFolder& operator=(const ScratchFolder&) = delete;

  const std::filesystem::path& path() const { return path_; }
  // The path of `relative` inside the folder.
  std::string at(const std::string& relative) const { return (path_ / relative).string(); }
  // The folder as the installer holds folders: with a trailing separator.
  std::string folder() const { return path_.string() + "/"; }

 private:
  std::filesystem::path path_;
};

inline std::string read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::runtime_error("cannot read " + path);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

// Writes a whole file, creating its folders as needed.
inline void write_file(const std::string& path, const std::string& bytes) {
  std::filesystem::create_directories(std::filesystem::path(path).parent_path());
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  if (!out) throw std::runtime_error("cannot write " + path);
}

// The names in a folder, sorted.
inline std::vector<std::string> names_in(const std::filesystem::path& folder) {
  std::vector<std::string> names;
  for (const auto& e : std::filesystem::directory_iterator(folder))
    names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

// Everything beneath a folder by its relative path: a file's bytes, "-> " and
// a link's target, "/" for a folder.
inline std::map<std::string, std::string> tree_of(const std::filesystem::path& folder) {
  std::map<std::string, std::string> tree;
  for (const auto& e : std::filesystem::recursive_directory_iterator(folder)) {
    const std::string path = std::filesystem::relative(e.path(), folder).string();
    if (e.is_symlink())
      tree[path] = "-> " + std::filesystem::read_symlink(e.path()).string();
    else if (e.is_directory())
      tree[path] = "/";
    else
      tree[path] = read_file(e.path().string());
  }
  return tree;
}

// While it lives, the process acts as an unprivileged user when it runs as
// root, so that file permissions are enforced for it as for a normal user.
class AsUnprivilegedUser {
 public:
  AsUnprivilegedUser() : was_root_(::geteuid() == 0) {
    if (was_root_ && ::seteuid(65534) != 0) throw std::runtime_error("seteuid failed");
  }
  ~AsUnprivilegedUser() {
    if (was_root_ && ::seteuid(0) != 0) std::abort();
  }
  AsUnprivilegedUser(const AsUnprivilegedUser&) = delete;
  AsUnprivilegedUser& operator=(const AsUnprivilegedUser&) = delete;

 private:
  bool was_root_;
};

// While it lives, a thread exchanges each pair of names (a folder and a link
// to a folder elsewhere) again and again, as someone who may write beside the
// folders could; at the end each folder is back under its own name.
class FolderSwapper {
 public:
  explicit FolderSwapper(std::vector<std::pair<std::string, std::string>> pairs)
      : pairs_(std::move(pairs)), thread_([this] { Run(); }) {}
  ~FolderSwapper() {
    stop_ = true;
    thread_.join();
    for (const auto& [folder, link] : pairs_)
      if (std::filesystem::is_symlink(folder)) Exchange(folder, link);
  }
  FolderSwapper(const FolderSwapper&) = delete;
  FolderSwapper& operator=(const FolderSwapper&) = delete;

  long swaps() const { return swaps_; }

 private:
  static void Exchange(const std::string& a, const std::string& b) {
    if (::renameat2(AT_FDCWD, a.c_str(), AT_FDCWD, b.c_str(), RENAME_EXCHANGE) != 0) std::abort();
  }
  void Run() {
    while (!stop_) {
      for (const auto& [folder, link] : pairs_) Exchange(folder, link);
      ++swaps_;
    }
  }

  std::vector<std::pair<std::string, std::string>> pairs_;
  std::atomic<bool> stop_{false};
  std::atomic<long> swaps_{0};
  std::thread thread_;
};

}  // namespace file_fixture

#pragma once
// A folder opened once, and the tests and steps of an update beneath it.
//
// The package folder is opened at start and the product folder when its pick
// is accepted; everything after that is looked up from the folder's
// descriptor, so whoever renames or swaps the folder, or a folder above it,
// changes nothing that is read or written. Beneath the folder an entry (see
// RelativeEntry) is resolved one name at a time: a symbolic link, relative or
// absolute, is followed while it stays inside the folder; one that leads
// outside, a magic link of /proc, and an entry that leaves the folder by its
// text name nothing, so their test is false and their step fails.

#include <string>

#include "paths/fd.h"

class FolderRoot {
 public:
  // No folder: every look-up beneath it fails.
  FolderRoot() = default;
  // Opens the folder at `path` (as any open does, following links on the way
  // to it); not open when that is no folder or cannot be opened.
  explicit FolderRoot(const std::string& path);

  bool IsOpen() const { return fd_.valid(); }
  // The folder's descriptor (O_PATH), owned by the root.
  int Descriptor() const { return fd_.get(); }
  // Where the folder lay when it was opened, as the kernel named it then
  // ("/opt/product", "/" for the root folder). An absolute link whose text
  // lies beneath it leads inside and is resolved on from the descriptor.
  // Empty when it could not be taken: every absolute link then leads outside.
  const std::string& RealPath() const { return real_path_; }

 private:
  Fd fd_;
  std::string real_path_;
};

// The tests and steps of an update for an entry of the description file, or a
// probe name without its leading separator, beneath a root.
bool FileExists(const FolderRoot& root, const std::string& entry);       // a regular file
bool DirectoryExists(const FolderRoot& root, const std::string& entry);  // a folder
// Creates the entry's last folder; its parent must exist.
bool CreateDir(const FolderRoot& root, const std::string& entry);
// Opens the entry with the open flags `flags` (no O_CREAT; O_CLOEXEC is
// added); not valid when it cannot be opened beneath the root.
Fd OpenEntry(const FolderRoot& root, const std::string& entry, int flags);
// Copies the regular file at the entry beneath `from` to the same entry
// beneath `to`, replacing a file of that name (see CopyIntoFolder); the
// target's folder must exist.
bool CopyFile(const FolderRoot& from, const FolderRoot& to, const std::string& entry);

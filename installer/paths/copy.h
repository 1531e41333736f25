#pragma once
// The file copy of an update: the new file is written beside its target and
// renamed over it, so a failed copy leaves the old file whole.

#include <string>

#include "paths/folder_root.h"

// Copies the regular file open as `source` to `path` beneath the root (a
// last component that is a link inside is followed, so the file it names is
// replaced). With `fail_if_exists` an existing target is kept and the copy
// fails. The target's folder must exist; a folder, a read-only file (no write
// permission bit at all, whoever runs this) or a file this user may not write
// is not replaced. The new file takes the source's permission bits and a
// replaced file's owner and group where this process may set them.
bool CopyIntoFolder(int source, const FolderRoot& root, const std::string& path,
                    bool fail_if_exists);

// The hidden name the copy to `target` (a name in its folder) gives its new
// file until it is renamed over the target: ".brisolk-<hex>.tmp", where the
// hex digits are a hash of the target's name. A copy killed between the two
// steps leaves it behind; the next copy of the same file replaces it.
std::string TemporaryNameFor(const std::string& target);

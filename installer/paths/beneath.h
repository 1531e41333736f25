#pragma once
// Resolution of a relative path beneath a folder root. Paths are
// '/'-separated and relative to the root. A symbolic link met on the way is
// followed while it stays inside the root: a relative link from the folder
// that holds it, an absolute one when its text lies beneath the root's real
// path (see InsideRoot). A link that leads outside ("../../etc", an absolute
// link elsewhere) fails with errno EXDEV, a magic link of /proc with ELOOP.
// Descriptors are opened close-on-exec.

#include <optional>
#include <string>

#include "paths/folder_root.h"

// Opens `path` beneath the root with the open flags `flags` (no O_CREAT); the
// descriptor, or -1 with errno set. Resolved by the kernel (openat2 with
// RESOLVE_BENEATH | RESOLVE_NO_MAGICLINKS), which refuses every absolute link
// itself; where it does, or where the kernel lacks that call, by
// OpenBeneathByWalk. An empty path is the folder itself.
int OpenBeneath(const FolderRoot& root, const std::string& path, int flags);

// The same by a walk of one component at a time, each opened with O_NOFOLLOW
// from the descriptor of the folder before it; a link is read and its text
// walked in its place (an absolute one from the root), ".." returns to the
// folder the walk came from and fails above the root. At most 40 links.
int OpenBeneathByWalk(const FolderRoot& root, const std::string& path, int flags);

// Opens, beneath the root, the folder that holds the last component of
// `path` and gives that component in `name`: "bin/a.dll" gives the folder
// "bin" and "a.dll". With `follow_last`, a last component that is a link is
// followed first, under the same rules, so `name` is then no link. -1 with
// errno set on failure, also for a path without a last name ("", "a/..").
int OpenParentBeneath(const FolderRoot& root, const std::string& path, std::string& name,
                      bool follow_last);

// The path beneath the root that the absolute link text `text` names, judged
// by its text against the root's real path: "/opt/product/bin//./a.dll"
// beneath "/opt/product" is "bin/a.dll", "/opt/product/bin/" is "bin/",
// "/opt/product" itself "". Nothing
// for a text elsewhere ("/opt/productx/a", "/opt/../opt/product/a") or a
// relative one. What follows the real path is resolved beneath the root like
// any path, so "/opt/product/../x" names "../x" and fails there.
std::optional<std::string> InsideRoot(const FolderRoot& root, const std::string& text);

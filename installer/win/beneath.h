#pragma once
// Files named by a relative path beneath a folder, so that no step of an
// update reads or writes anything outside the package or the product folder.
// Paths are '/'-separated and relative to the folder. A symbolic link met on
// the way is followed while it stays inside the folder; a link that leads
// outside ("../../etc", an absolute link) or a magic link of /proc fails with
// errno EXDEV or ELOOP. Descriptors are opened close-on-exec.

#include <string>

// Opens `path` beneath the folder open as `folder` with the open flags
// `flags` (no O_CREAT); the descriptor, or -1 with errno set. Resolved by the
// kernel (openat2 with RESOLVE_BENEATH | RESOLVE_NO_MAGICLINKS), or by
// OpenBeneathByWalk where the kernel lacks that call. An empty path is the
// folder itself.
int OpenBeneath(int folder, const std::string& path, int flags);

// The same by a walk of one component at a time, each opened with O_NOFOLLOW
// from the descriptor of the folder before it; a link is read and its text
// walked in its place, ".." returns to the folder the walk came from and
// fails above `folder`.
int OpenBeneathByWalk(int folder, const std::string& path, int flags);

// Opens, beneath `folder`, the folder that holds the last component of
// `path` and gives that component in `name`: "bin/a.dll" gives the folder
// "bin" and "a.dll". With `follow_last`, a last component that is a link is
// followed first, under the same rules, so `name` is then no link. -1 with
// errno set on failure, also for a path without a last name ("", "a/..").
int OpenParentBeneath(int folder, const std::string& path, std::string& name, bool follow_last);

// The two tests and the one creation an update makes, for a path beneath the
// folder named `folder`; false also when the path leads outside.
bool FileExistsBeneath(const std::string& folder, const std::string& path);       // a regular file
bool DirectoryExistsBeneath(const std::string& folder, const std::string& path);  // a folder
bool CreateDirBeneath(const std::string& folder,
                      const std::string& path);  // one folder; its parent exists

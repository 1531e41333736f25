/*
 * Each function joins two conditions with &&: IsSafeEntry must accept the entry before its
 * NativePath form is resolved beneath the folder, so a refused entry gives false without a disk
 * call.
 */
#include "entry_files.h"

#include "beneath.h"
#include "paths.h"
#include "windows_api.h"

bool EntryFileExists(const std::string& folder, const std::string& entry) {
  return IsSafeEntry(entry) && FileExistsBeneath(folder, NativePath(entry));
}

bool EntryDirectoryExists(const std::string& folder, const std::string& entry) {
  return IsSafeEntry(entry) && DirectoryExistsBeneath(folder, NativePath(entry));
}

bool CreateEntryDir(const std::string& folder, const std::string& entry) {
  return IsSafeEntry(entry) && CreateDirBeneath(folder, NativePath(entry));
}

bool CopyEntryFile(const std::string& from_folder, const std::string& to_folder,
                   const std::string& entry) {
  // Converted ahead of the check, but passed on only once IsSafeEntry accepts the entry.
  const std::string path = NativePath(entry);
  return IsSafeEntry(entry) && CopyFileBeneath(from_folder.c_str(), path.c_str(), to_folder.c_str(),
                                               path.c_str(), false) != 0;
}

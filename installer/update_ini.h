#pragma once
// The update description file "zr_upd.ini": key lines and entry lists.
//
//   # comment            ZR_OSTYPE 2          ZR_DIR 1
//   ZR_VERSION 11.0      ZR_REVISION 5        bin\new
//   ZR_EDITION 1         ZR_NEW 1             bin\new\a.dll
//   ZR_UPD 1             bin\korvo.exe        ZR_END

#include <array>
#include <cstdint>
#include <istream>
#include <string>

#include "paths/folder_root.h"

constexpr int kFileListCapacity = 100;

// A list of relative entries: Count as the file announced it (0 or less: no
// entry); Names holds the first kFileListCapacity entries.
struct FileList {
  int32_t Count = 0;
  std::array<std::string, kFileListCapacity> Names;
};

// The entries of a list that exist and are used: Count cut to 0..100.
int UsedEntries(const FileList& list);

// What the description file gives; members start at their values for a file
// that says nothing.
struct UpdateDescription {
  int UpdOsType = 0;
  std::string UpdVersion;
  int UpdRevision = -1;
  int UpdEdition = 0;
  FileList DirList;
  FileList NewList;
  FileList UpdList;
};

// Reads key lines from a text until its end or "ZR_END" into `update`; a value
// the text does not give keeps what `update` held.
void ReadUpdateIni(std::istream& text, UpdateDescription& update);

// Reads the file `name` beneath the package folder, whatever its size, to
// "ZR_END" or its end; false, with `update` untouched, when it cannot be
// opened or a read fails. Only a regular file inside the folder is read (see
// PlainFile); a pipe, a device, a folder or a link leading outside cannot be
// opened.
bool ReadUpdateIniFile(const FolderRoot& folder, const std::string& name,
                       UpdateDescription& update);

// Whether the description can be applied: the three list counts add up to
// more than 0, and none is above the 100 entries a list holds (such a list
// would be applied only in part).
bool IsUsable(const UpdateDescription& update);

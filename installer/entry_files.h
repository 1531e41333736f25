#pragma once
// The tests and steps of an update for one entry of the description file
// beneath a folder (ending with '/'). Every path is resolved beneath its
// folder: a symbolic link is followed while it stays inside; an entry that is
// not safe (see IsSafeEntry), or that leads outside through a link, names
// nothing and its step fails.

#include <string>

bool EntryFileExists(const std::string& folder, const std::string& entry);       // a regular file
bool EntryDirectoryExists(const std::string& folder, const std::string& entry);  // a folder
// Creates the entry's last folder; its parent must exist.
bool CreateEntryDir(const std::string& folder, const std::string& entry);
// Copies the entry's regular file from one folder into the other, replacing
// a file of the same name; the target's folder must exist.
bool CopyEntryFile(const std::string& from_folder, const std::string& to_folder,
                   const std::string& entry);

#pragma once
// The relative entries of the description file, and the probe names, on this
// platform: written with '\' or '/' as separator, appended to a folder.

#include <optional>
#include <string>

// The path an entry names beneath its folder, with every '\' turned into '/'
// ("bin\pc11\a.dll" -> "bin/pc11/a.dll"), or nothing when the entry would
// leave the folder by its text: it holds a NUL byte, is absolute, or has a
// ".." component ("a/../../x", "..\x", "a\.." are refused). An empty entry
// names the folder itself.
std::optional<std::string> RelativeEntry(const std::string& entry);

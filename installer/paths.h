#pragma once
// Relative entries of the description file, and probe names, on this
// platform. They may be written with '\' as separator; folders end with '/'.

#include <optional>
#include <string>

// The text with every '\' turned into '/': "bin\pc11\a.dll" -> "bin/pc11/a.dll".
std::string NativePath(std::string path);

// Whether a relative entry stays inside the folder it is appended to: it
// holds no NUL byte, is not absolute and has no ".." component ("a/../../x"
// and "..\x" are refused).
bool IsSafeEntry(const std::string& entry);

// folder (ending with '/') followed by the entry in native form, or nothing
// when the entry is not safe.
std::optional<std::string> EntryPath(const std::string& folder, const std::string& entry);

/*
 * Turns backslash entries into native paths and joins them to a folder only after each component
 * has been checked.
 */
#include "paths.h"

#include <algorithm>

std::string NativePath(std::string path) {
  std::replace(path.begin(), path.end(), '\\', '/');
  return path;
}

bool IsSafeEntry(const std::string& entry) {
  const std::string path = NativePath(entry);
  if (path.find('\0') != std::string::npos || path.starts_with('/')) return false;
  size_t start = 0;
  // "bin/a..b" is compared as "bin", then "a..b"; only a component that is exactly ".." is
  // refused.
  while (start <= path.size()) {
    size_t end = path.find('/', start);
    if (end == std::string::npos) end = path.size();
    if (path.compare(start, end - start, "..") == 0) return false;
    start = end + 1;
  }
  return true;
}

std::optional<std::string> EntryPath(const std::string& folder, const std::string& entry) {
  if (!IsSafeEntry(entry)) return std::nullopt;
  return folder + NativePath(entry);
}

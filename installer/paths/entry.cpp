#include "paths/entry.h"

#include <algorithm>

std::optional<std::string> RelativeEntry(const std::string& entry) {
  std::string path = entry;
  std::replace(path.begin(), path.end(), '\\', '/');
  if (path.find('\0') != std::string::npos || path.starts_with('/')) return std::nullopt;
  size_t start = 0;
  while (start <= path.size()) {
    size_t end = path.find('/', start);
    if (end == std::string::npos) end = path.size();
    if (path.compare(start, end - start, "..") == 0) return std::nullopt;
    start = end + 1;
  }
  return path;
}

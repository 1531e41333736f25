#include "sysutils.h"

#include <unistd.h>

#include <charconv>
#include <climits>

std::string IntToStr(int value) { return std::to_string(value); }

int StrToInt(const std::string& text) {
  const char* first = text.data();
  const char* last = first + text.size();
  if (first != last && *first == '+') ++first;  // from_chars takes '-' only
  int value = 0;
  const auto [end, error] = std::from_chars(first, last, value);
  if (first == last || (*first == '-' && text[0] == '+') || error != std::errc() || end != last)
    throw EConvertError("'" + text + "' は整数ではありません");
  return value;
}

void TStrings::AddStrings(const TStrings& other) {
  const int count = other.Count();  // other may be this list
  for (int i = 0; i < count; ++i) Add(other.Get(i));
}

namespace {

size_t LastSeparator(const std::string& path) { return path.find_last_of("/\\"); }

}  // namespace

std::string ExpandFileName(const std::string& path) {
  std::string full = path;
  if (full.empty() || full[0] != '/') {
    std::string cwd(PATH_MAX, '\0');
    if (::getcwd(cwd.data(), cwd.size()) == nullptr) return path;
    cwd.resize(cwd.find('\0'));
    full = cwd + "/" + path;
  }
  // "/a/./b/../c//d/" -> "/a/c/d/"
  std::vector<std::string> parts;
  size_t start = 1;
  while (start <= full.size()) {
    size_t end = full.find('/', start);
    if (end == std::string::npos) end = full.size();
    const std::string part = full.substr(start, end - start);
    if (part == "..") {
      if (!parts.empty()) parts.pop_back();
    } else if (!part.empty() && part != ".") {
      parts.push_back(part);
    }
    start = end + 1;
  }
  std::string result;
  for (const std::string& part : parts) result += "/" + part;
  const bool folder = full.back() == '/' || full.ends_with("/.") || full.ends_with("/..");
  if (result.empty() || folder) result += "/";
  return result;
}

std::string ExtractFilePath(const std::string& path) {
  const size_t at = LastSeparator(path);
  return at == std::string::npos ? std::string() : path.substr(0, at + 1);
}

std::string ExtractFileName(const std::string& path) {
  const size_t at = LastSeparator(path);
  return at == std::string::npos ? path : path.substr(at + 1);
}

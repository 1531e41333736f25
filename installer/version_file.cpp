#include "version_file.h"

#include <vector>

#include "plain_file.h"

namespace {

// A line is read up to and including its line end, but never more than this
// many characters; the rest of a longer line is read as the next line.
constexpr size_t kLineLimit = 499;
// The two lines never need more than this many bytes of the file, even when
// every line end is CR LF.
constexpr size_t kBytesNeeded = 4 * kLineLimit;

struct Keyword {
  std::string_view text;
  int edition;
};
// Tested in this order; the first that begins the word decides.
constexpr Keyword kEditions[] = {{"orvanix", 1}, {"pelsinor", 2}, {"quardane", 3}, {"rethel", 4}};

bool IsBlank(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

// The words of a line: runs of characters that are not white space.
std::vector<std::string_view> Words(std::string_view line) {
  std::vector<std::string_view> words;
  size_t i = 0;
  while (i < line.size()) {
    while (i < line.size() && IsBlank(line[i])) ++i;
    const size_t start = i;
    while (i < line.size() && !IsBlank(line[i])) ++i;
    if (i > start) words.push_back(line.substr(start, i - start));
  }
  return words;
}

// The next line of a text read in text mode: CR LF is one line end.
// "ab\r\ncd" gives "ab\n", then "cd".
std::string NextLine(std::string_view bytes, size_t& pos) {
  std::string line;
  while (pos < bytes.size() && line.size() < kLineLimit) {
    if (bytes[pos] == '\r' && pos + 1 < bytes.size() && bytes[pos + 1] == '\n') ++pos;
    const char c = bytes[pos++];
    line += c;
    if (c == '\n') break;
  }
  return line;
}

}  // namespace

VersionFileText ParseVersionFile(std::string_view bytes) {
  size_t pos = 0;
  const std::string line1 = NextLine(bytes, pos);
  const std::string line2 = NextLine(bytes, pos);

  VersionFileText text;
  const auto words1 = Words(line1);
  if (words1.size() >= 4) {
    for (const Keyword& k : kEditions) {
      if (words1[3].starts_with(k.text)) {
        text.Edition = k.edition;
        break;
      }
    }
  }

  static constexpr std::string_view kVersion = "version";
  static constexpr std::string_view kRevision = "(rev.";
  const auto words2 = Words(line2);
  if (!words2.empty() && words2[0].starts_with(kVersion))
    text.Version = std::string(words2[0].substr(kVersion.size()));
  if (words2.size() >= 2 && words2[1].starts_with(kRevision))
    text.RevisionChars = std::string(words2[1].substr(kRevision.size(), 3));
  return text;
}

bool ReadVersionFile(const std::string& path, VersionFileText& text) {
  std::string bytes;
  if (!ReadPlainFile(path, kBytesNeeded, bytes)) return false;
  text = ParseVersionFile(bytes);
  return true;
}

bool ReadVersionFile(int fd, VersionFileText& text) {
  std::string bytes;
  if (!ReadPlainFile(fd, kBytesNeeded, bytes)) return false;
  text = ParseVersionFile(bytes);
  return true;
}

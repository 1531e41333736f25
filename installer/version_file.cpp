#include "version_file.h"

#include <sstream>
#include <vector>

#include "plain_file.h"

namespace {

// A line is read up to and including its line end, but never more than this
// many characters; the rest of a longer line is read as the next line.
constexpr size_t kLineLimit = 499;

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

// The fields of the first two lines of a text; a line the text does not have
// counts as an empty line.
VersionFileText ReadVersionText(std::streambuf& text) {
  std::string line1, line2;
  ReadTextLine(text, kLineLimit, line1);
  ReadTextLine(text, kLineLimit, line2);

  VersionFileText fields;
  const auto words1 = Words(line1);
  if (words1.size() >= 4) {
    for (const Keyword& k : kEditions) {
      if (words1[3].starts_with(k.text)) {
        fields.Edition = k.edition;
        break;
      }
    }
  }

  static constexpr std::string_view kVersion = "version";
  static constexpr std::string_view kRevision = "(rev.";
  const auto words2 = Words(line2);
  if (!words2.empty() && words2[0].starts_with(kVersion))
    fields.Version = std::string(words2[0].substr(kVersion.size()));
  if (words2.size() >= 2 && words2[1].starts_with(kRevision))
    fields.RevisionChars = std::string(words2[1].substr(kRevision.size(), 3));
  return fields;
}

}  // namespace

VersionFileText ParseVersionFile(std::string_view bytes) {
  std::stringbuf text{std::string(bytes)};
  return ReadVersionText(text);
}

bool ReadVersionFile(const FolderRoot& folder, const std::string& name, VersionFileText& text) {
  PlainFile file(folder, name);
  if (!file.is_open()) return false;
  const VersionFileText read = ReadVersionText(*file.rdbuf());
  if (!file.complete()) return false;
  text = read;
  return true;
}

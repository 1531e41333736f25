#include "update_ini.h"

#include <algorithm>
#include <climits>
#include <optional>

#include "plain_file.h"

namespace {

constexpr size_t kKeyLineLimit = 499;    // characters per read of a key line, line end included
constexpr size_t kEntryLineLimit = 509;  // the same for an entry line

bool IsSpace(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

// The first and second words of a line: runs of non-blank characters.
struct Words {
  std::string first, second;
};

Words SplitWords(const std::string& line) {
  Words words;
  size_t at = 0;
  std::string* word[] = {&words.first, &words.second};
  for (std::string* w : word) {
    while (at < line.size() && IsSpace(line[at])) ++at;
    const size_t start = at;
    while (at < line.size() && !IsSpace(line[at])) ++at;
    *w = line.substr(start, at - start);
  }
  return words;
}

// The optionally signed decimal integer that begins the word, stopping at the
// first non-digit ("12abc" gives 12); nothing when the word begins with none.
// A value beyond the range of int is held at the nearest end of the range.
std::optional<int> LeadingInteger(const std::string& word) {
  size_t at = 0;
  const bool negative = at < word.size() && word[at] == '-';
  if (at < word.size() && (word[at] == '-' || word[at] == '+')) ++at;
  if (at == word.size() || word[at] < '0' || word[at] > '9') return std::nullopt;
  long long value = 0;
  for (; at < word.size() && word[at] >= '0' && word[at] <= '9'; ++at)
    value = std::min(value * 10 + (word[at] - '0'), static_cast<long long>(INT_MAX) + 1);
  if (negative) value = -value;
  return static_cast<int>(
      std::clamp(value, static_cast<long long>(INT_MIN), static_cast<long long>(INT_MAX)));
}

// Compares as strncmp(key, keyword, n) == 0 does: past its end a text reads
// as NUL, so n beyond the keyword's length asks for the key's end there too.
bool KeyMatches(const std::string& key, const char* keyword, size_t n) {
  const std::string kw(keyword);
  for (size_t i = 0; i < n; ++i) {
    const char a = i < key.size() ? key[i] : '\0';
    const char b = i < kw.size() ? kw[i] : '\0';
    if (a != b) return false;
    if (a == '\0') return true;
  }
  return true;
}

enum class Key { End, OsType, Version, Revision, Edition, Dir, New, Upd, None };

struct Keyword {
  const char* text;
  size_t compared;
  Key key;
};

// Tried in this order; the first that matches decides.
const Keyword kKeywords[] = {
    {"ZR_END", 6, Key::End},          {"ZR_OSTYPE", 9, Key::OsType},
    {"ZR_VERSION", 10, Key::Version}, {"ZR_REVISION", 11, Key::Revision},
    {"ZR_EDITION", 10, Key::Edition}, {"ZR_DIR", 6, Key::Dir},
    {"ZR_NEW", 6, Key::New},          {"ZR_UPD", 7, Key::Upd},
};

Key KeyOf(const std::string& word) {
  for (const Keyword& k : kKeywords)
    if (KeyMatches(word, k.text, k.compared)) return k.key;
  return Key::None;
}

void SetNumber(const std::string& word, int& field) {
  if (const std::optional<int> value = LeadingInteger(word)) field = *value;
}

// Reads Count entry lines into the list from index 0. Entries past the end of
// the text are empty; entries past the capacity are read and dropped.
void ReadEntries(std::streambuf& text, FileList& list) {
  std::string line;
  for (int32_t i = 0; i < list.Count; ++i) {
    const bool read = ReadTextLine(text, kEntryLineLimit, line);
    if (!read) {
      for (int32_t j = i; j < std::min<int32_t>(list.Count, kFileListCapacity); ++j)
        list.Names[j].clear();
      return;
    }
    if (line.ends_with('\n')) line.pop_back();
    if (i < kFileListCapacity) list.Names[i] = line;
  }
}

// A list key's count, then that many entry lines.
void ReadList(std::streambuf& text, const std::string& count, FileList& list) {
  SetNumber(count, list.Count);
  ReadEntries(text, list);
}

}  // namespace

int UsedEntries(const FileList& list) {
  return std::clamp<int32_t>(list.Count, 0, kFileListCapacity);
}

void ReadUpdateIni(std::istream& in, UpdateDescription& update) {
  std::streambuf& text = *in.rdbuf();
  std::string line;
  while (ReadTextLine(text, kKeyLineLimit, line)) {
    if (line[0] == '#' || line.size() < 5) continue;
    const Words words = SplitWords(line);
    if (words.first.empty()) continue;
    switch (KeyOf(words.first)) {
      case Key::End: return;
      case Key::OsType: SetNumber(words.second, update.UpdOsType); break;
      case Key::Version:
        if (!words.second.empty()) update.UpdVersion = words.second;
        break;
      case Key::Revision: SetNumber(words.second, update.UpdRevision); break;
      case Key::Edition: SetNumber(words.second, update.UpdEdition); break;
      case Key::Dir: ReadList(text, words.second, update.DirList); break;
      case Key::New: ReadList(text, words.second, update.NewList); break;
      case Key::Upd: ReadList(text, words.second, update.UpdList); break;
      case Key::None: break;
    }
  }
}

bool ReadUpdateIniFile(const FolderRoot& folder, const std::string& name,
                       UpdateDescription& update) {
  PlainFile file(folder, name);
  if (!file.is_open()) return false;
  UpdateDescription read = update;
  ReadUpdateIni(file, read);
  if (!file.complete()) return false;  // never a description of part of the file
  update = std::move(read);
  return true;
}

bool IsUsable(const UpdateDescription& update) {
  const FileList* lists[] = {&update.DirList, &update.NewList, &update.UpdList};
  int64_t total = 0;
  for (const FileList* list : lists) {
    if (list->Count > kFileListCapacity) return false;  // never half applied
    total += list->Count;
  }
  return total > 0;
}

#pragma once
// The installed product's version file ("version", or "version.txt" for the
// server edition). Only its first two lines are used, e.g.
//   VELDRIMANO KOSTEV for orvanix
//   version11.0 (rev.005)
// gives the edition 1, the version "11.0" and the revision characters "005".

#include <optional>
#include <string>
#include <string_view>

#include "paths/folder_root.h"

struct VersionFileText {
  // 1 to 4 by the edition keyword that begins the first line's fourth word
  // ("orvanix", "pelsinor", "quardane", "rethel"), 0 when none does.
  int Edition = 0;
  // What follows "version" in the second line's first word, possibly empty;
  // "unknown" when that word does not begin with "version".
  std::string Version = "unknown";
  // The at most three characters after "(rev." in the second line's second
  // word, still to be read as a number; none when there is no such word.
  std::optional<std::string> RevisionChars;
};

// Reads the fields from the bytes of a version file.
VersionFileText ParseVersionFile(std::string_view bytes);

// Reads the version file `name` beneath the product folder into `text`;
// false, with `text` left alone, when it cannot be opened or read as a file
// there (missing, a folder, a link that leads outside, no access).
bool ReadVersionFile(const FolderRoot& folder, const std::string& name, VersionFileText& text);

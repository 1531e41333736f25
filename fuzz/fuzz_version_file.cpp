// Fuzz target of the installed version file ("version" / "version.txt"): the
// bytes are the file, read as the folder pick reads it, with the revision
// characters converted by StrToInt.
//
// Checked besides the sanitizers:
//  - the edition is 0 to 4 and the revision is at most three characters;
//  - the file reader, which reads the file a block at a time, gives what
//    parsing the whole text gives;
//  - StrToInt either gives a number or raises EConvertError, nothing else.

#include <cstdint>
#include <string>
#include <string_view>

#include "fuzz_support.h"
#include "paths/folder_root.h"
#include "sysutils.h"
#include "version_file.h"

namespace {

bool same_text(const VersionFileText& a, const VersionFileText& b) {
  return a.Edition == b.Edition && a.Version == b.Version && a.RevisionChars == b.RevisionChars;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  const VersionFileText parsed = ParseVersionFile(bytes);
  fuzz::require(parsed.Edition >= 0 && parsed.Edition <= 4, "the edition is 0 to 4");
  fuzz::require(!parsed.RevisionChars || parsed.RevisionChars->size() <= 3,
                "the revision is at most three characters");

  static const std::string path = fuzz::scratch_file("version");
  static const FolderRoot folder(fuzz::scratch_folder());
  fuzz::write_file(path, data, size);
  VersionFileText from_file;
  fuzz::require(ReadVersionFile(folder, "version", from_file),
                "an existing version file can be read");
  fuzz::require(same_text(from_file, parsed), "the file reader gives what the whole text gives");

  if (parsed.RevisionChars) {
    try {
      const int revision = StrToInt(*parsed.RevisionChars);
      fuzz::require(revision >= -99 && revision <= 999,
                    "three characters hold a number of -99 to 999");
    } catch (const EConvertError&) {
      // Not a number: the pick is rejected with this message.
    }
  }
  return 0;
}

// Fuzz target of the update description file "zr_upd.ini": the bytes are the
// file, read with ReadUpdateIni; every entry the installer would use is then
// mapped into a product folder as the copy steps do.
//
// Checked besides the sanitizers:
//  - the version is one word of a key line;
//  - an entry is one line of at most 509 characters with its line end removed;
//  - an entry that EntryPath accepts lands inside the folder it is appended
//    to, also after its "." and ".." parts are resolved;
//  - reading a file twice gives the same description.

#include <cstdint>
#include <sstream>
#include <string>

#include "fuzz_support.h"
#include "paths.h"
#include "update_ini.h"
#include "vcl/sysutils.h"

namespace {

constexpr const char* kProduct = "/product/folder/";

UpdateDescription read_description(const std::string& bytes) {
  std::istringstream text(bytes);
  UpdateDescription update;
  ReadUpdateIni(text, update);
  return update;
}

bool same_list(const FileList& a, const FileList& b) {
  return a.Count == b.Count && a.Names == b.Names;
}

bool inside_product(const std::string& path) {
  const std::string full = ExpandFileName(path);
  const std::string folder(kProduct);
  return full.starts_with(folder) || full == folder.substr(0, folder.size() - 1);
}

void check_entries(const FileList& list) {
  for (int i = 0; i < UsedEntries(list); ++i) {
    const std::string& entry = list.Names[static_cast<size_t>(i)];
    fuzz::require(entry.size() <= 509, "an entry holds at most 509 characters");
    fuzz::require(entry.find('\n') == std::string::npos,
                  "an entry is one line without its line end");
    if (const auto path = EntryPath(kProduct, entry))
      fuzz::require(inside_product(*path), "an accepted entry stays inside the product folder");
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  const UpdateDescription update = read_description(bytes);

  const std::string& version = update.UpdVersion;
  fuzz::require(version.size() <= 497, "the version is a word of a key line");
  for (const char c : version)
    fuzz::require(c != ' ' && c != '\t' && c != '\n' && c != '\v' && c != '\f' && c != '\r',
                  "the version holds no white space");
  check_entries(update.DirList);
  check_entries(update.NewList);
  check_entries(update.UpdList);

  const UpdateDescription again = read_description(bytes);
  fuzz::require(
      again.UpdOsType == update.UpdOsType && again.UpdVersion == update.UpdVersion &&
          again.UpdRevision == update.UpdRevision && again.UpdEdition == update.UpdEdition &&
          same_list(again.DirList, update.DirList) && same_list(again.NewList, update.NewList) &&
          same_list(again.UpdList, update.UpdList),
      "reading the same file twice gives the same description");
  return 0;
}

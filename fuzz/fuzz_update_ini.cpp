// Fuzz target of the update description file "zr_upd.ini": the bytes are the
// file, read with ReadUpdateIni; every entry the installer would use is then
// looked up beneath a product folder as the replacement-file check, the
// folder creation and the copy look it up. The folder's names are those of
// the seeds' entries, each a link that stays inside or leads outside.
//
// Checked besides the sanitizers:
//  - the version is one word of a key line;
//  - an entry is one line of at most 509 characters with its line end removed;
//  - whatever the check, the folder creation and the copy would open for an
//    entry (the file, or the folder that receives the entry's last name)
//    lies inside the product folder, and a copy's last name is no link;
//  - reading a file twice gives the same description.

#include <fcntl.h>
#include <sys/stat.h>

#include <cstdint>
#include <filesystem>
#include <set>
#include <sstream>
#include <string>
#include <utility>

#include "fuzz_support.h"
#include "paths/beneath.h"
#include "paths/entry.h"
#include "paths/folder_root.h"
#include "update_ini.h"

namespace {

namespace fs = std::filesystem;

// product/ in the scratch folder, with outside/ beside it, and the files and
// folders of product/ by device and inode.
struct Product {
  FolderRoot root;
  std::set<std::pair<dev_t, ino_t>> inside;

  Product() {
    const std::string product = fuzz::scratch_file("product");
    const std::string outside = fuzz::scratch_file("outside");
    fs::create_directories(product + "/bin/real");
    fs::create_directories(outside);
    const uint8_t bytes[] = {'x'};
    fuzz::write_file(product + "/bin/real/a.dll", bytes, sizeof bytes);
    fuzz::write_file(outside + "/secret", bytes, sizeof bytes);
    const std::pair<const char*, std::string> links[] = {
        {"bin/new", product + "/bin/real"},             // absolute, inside
        {"bin/pc11_64", "../../outside"},               // relative, outside
        {"a", "../outside"},                            // relative, outside
        {"b", "bin"},                                   // relative, inside
        {"c", outside},                                 // absolute, outside
        {"d", "/proc/self/cwd"},                        // magic
        {"x", product},                                 // the folder itself
        {"y", "y"},                                     // a loop
        {"DFORMD.DLL", "bin/real/a.dll"},               // relative, inside
        {"libmmd.dll", product + "/../outside/secret"}  // absolute, out by ".."
    };
    for (const auto& [link, target] : links) fs::create_symlink(target, product + "/" + link);
    root = FolderRoot(product);
    fuzz::require(root.IsOpen(), "the product folder can be opened");
    struct stat st {};
    fuzz::require(::stat(product.c_str(), &st) == 0, "the product folder can be read");
    inside.insert({st.st_dev, st.st_ino});
    for (const auto& e : fs::recursive_directory_iterator(product)) {
      if (e.is_symlink() || ::lstat(e.path().c_str(), &st) != 0) continue;
      inside.insert({st.st_dev, st.st_ino});
    }
  }

  bool holds(int fd) const {
    struct stat st {};
    return ::fstat(fd, &st) == 0 && inside.count({st.st_dev, st.st_ino}) == 1;
  }
};

const Product& product() {
  static const Product folder;
  return folder;
}

UpdateDescription read_description(const std::string& bytes) {
  std::istringstream text(bytes);
  UpdateDescription update;
  ReadUpdateIni(text, update);
  return update;
}

bool same_list(const FileList& a, const FileList& b) {
  return a.Count == b.Count && a.Names == b.Names;
}

// What FileExists and CopyFile's source open, and what CreateDir and
// CopyFile's target write into.
void check_lookups(const std::string& entry) {
  const Product& p = product();
  const Fd file = OpenEntry(p.root, entry, O_PATH);
  fuzz::require(!file.valid() || p.holds(file.get()), "an entry opens nothing outside");
  const auto path = RelativeEntry(entry);
  if (!path) {
    fuzz::require(!file.valid(), "an entry refused by its text opens nothing");
    return;
  }
  for (const bool follow_last : {false, true}) {
    std::string name;
    const Fd folder(OpenParentBeneath(p.root, *path, name, follow_last));
    if (!folder.valid()) continue;
    fuzz::require(p.holds(folder.get()), "an entry's folder lies inside");
    fuzz::require(!name.empty() && name != "." && name != ".." && name.find('/') == name.npos,
                  "an entry's last name is one name in its folder");
    struct stat st {};
    fuzz::require(!follow_last ||
                      ::fstatat(folder.get(), name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0 ||
                      !S_ISLNK(st.st_mode),
                  "a copy's last name is no link");
  }
}

void check_entries(const FileList& list) {
  for (int i = 0; i < UsedEntries(list); ++i) {
    const std::string& entry = list.Names[static_cast<size_t>(i)];
    fuzz::require(entry.size() <= 509, "an entry holds at most 509 characters");
    fuzz::require(entry.find('\n') == std::string::npos,
                  "an entry is one line without its line end");
    check_lookups(entry);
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

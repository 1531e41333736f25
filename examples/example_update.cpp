#include "example_update.h"

#include <fstream>
#include <system_error>

namespace example_update {

namespace {

struct File {
  const char* folder;
  const char* path;
  const char* text;
};

// The description file: the update's identity, then the three lists, each a
// count and that many entry lines, paths relative to the package and to the
// product folder.
const char kDescription[] =
    "# An example update: VELDRIMANO KOSTEV 11.0, Orvanix edition, for Win64,\n"
    "# brought to revision 4. A line that begins with # is a comment.\n"
    "ZR_OSTYPE 2\n"
    "ZR_VERSION 11.0\n"
    "ZR_REVISION 4\n"
    "ZR_EDITION 1\n"
    "ZR_DIR 2\n"
    "doc\n"
    "doc\\r004\n"
    "ZR_NEW 2\n"
    "doc\\r004\\changes.txt\n"
    "bin\\pc11_64\\materials.dat\n"
    "ZR_UPD 2\n"
    "bin\\pc11_64\\korvo.exe\n"
    "bin\\pc11_64\\solver.dll\n"
    "ZR_END\n";

// Line 1: the fourth word names the edition; line 2: the version and the
// revision.
const char kVersionRev2[] = "VELDRIMANO KOSTEV 11.0 orvanix\nversion11.0 (rev.002)\n";

const File kFiles[] = {
    {kPackage, "zr_upd.ini", kDescription},
    {kPackage, "doc/r004/changes.txt", "VELDRIMANO KOSTEV 11.0, revision 4: what changed.\n"},
    {kPackage, "bin/pc11_64/materials.dat", "materials of revision 4 (a new file)\n"},
    {kPackage, "bin/pc11_64/korvo.exe", "korvo, 64-bit, revision 4 (stands in for the program)\n"},
    {kPackage, "bin/pc11_64/solver.dll", "solver, 64-bit, revision 4\n"},

    {kProductFits, "version", kVersionRev2},
    {kProductFits, "bin/pc11_64/korvo.exe", "korvo, 64-bit, revision 2 (stands in for the program)\n"},
    {kProductFits, "bin/pc11_64/solver.dll", "solver, 64-bit, revision 2\n"},

    {kProductDoesNotFit, "version", kVersionRev2},
    {kProductDoesNotFit, "bin/pc11/korvo.exe", "korvo, 32-bit, revision 2 (stands in for the program)\n"},
    {kProductDoesNotFit, "bin/pc11/solver.dll", "solver, 32-bit, revision 2\n"},
};

}  // namespace

bool write(const std::filesystem::path& folder, std::string& error) {
  for (const File& f : kFiles) {
    const std::filesystem::path path = folder / f.folder / f.path;
    std::error_code ec;
    std::filesystem::create_directories(path.parent_path(), ec);
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << f.text;
    out.close();
    if (!out) {
      error = path.string();
      return false;
    }
  }
  return true;
}

}  // namespace example_update

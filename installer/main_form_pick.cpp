#include <fcntl.h>

#include <optional>
#include <string>

#include "beneath.h"
#include "fd.h"
#include "main_form.h"
#include "paths.h"
#include "vcl/dialogs.h"
#include "version_file.h"

namespace {

// The two files whose presence tells a 32-bit from a 64-bit installation:
// the main program files, or the run-time libraries of the server edition.
struct Probes {
  const char* win32;
  const char* win64;
};
constexpr Probes kProgramProbes{"\\bin\\pc11\\korvo.exe", "\\bin\\pc11_64\\korvo.exe"};
constexpr Probes kServerProbes{"\\DFORMD.DLL", "\\libmmd.dll"};
constexpr int kServerEdition = 4;

// Every file of a pick is looked up beneath the picked folder: a link in it
// that leads outside is not followed, so a pick reads nothing outside it.
// Probe names start with the separator; beneath a folder they are relative.
std::string Beneath(const char* probe) {
  std::string path = NativePath(probe);
  return path.starts_with('/') ? path.substr(1) : path;
}

// An update package holds the installer: "brisolk.exe" as shipped, or a
// file of this program's own name, so that a package made here counts too.
bool HoldsInstaller(const std::string& folder) {
  if (FileExistsBeneath(folder, "brisolk.exe")) return true;
  const std::string own = ExtractFileName(Application->ExeName);
  return !own.empty() && FileExistsBeneath(folder, own);
}

// 1 when the first probe exists, else 2 when the second does, else 0.
int ProbeOsType(const std::string& folder, const Probes& probes) {
  if (FileExistsBeneath(folder, Beneath(probes.win32))) return 1;
  if (FileExistsBeneath(folder, Beneath(probes.win64))) return 2;
  return 0;
}

// A version file that cannot be reached beneath the folder counts as one
// that cannot be opened.
bool ReadVersionFileBeneath(const std::string& folder, const char* name, VersionFileText& text) {
  const Fd root(::open(folder.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
  if (!root.valid()) return false;
  const Fd file(OpenBeneath(root.get(), name, O_RDONLY | O_NONBLOCK | O_CLOEXEC));
  return file.valid() && ReadVersionFile(file.get(), text);
}

}  // namespace

// The folder pick: shows the folder dialog, probes the chosen installation
// and reads its version file. Only an accepted pick changes the fields; a
// cancelled, refused or rejected one leaves everything as it was.
void TMainForm::InBtnClick(TObject* /*Sender*/) {
  std::string picked;
  if (!SelectDirectory(picked, 0, 0)) return;
  const std::string folder = ExpandFileName(picked + "/");
  if (HoldsInstaller(folder)) {
    ShowMessage(
        "更新プログラムのディレクトリではなく、インストール済みのVELDRIMANO KOSTEVのディレクトリを指定してください。");
    return;
  }

  const bool server = UpdEdition == kServerEdition;
  const char* version_name = server ? "version.txt" : "version";
  const std::string version_path = ExpandFileName(folder + version_name);
  const int os_type = ProbeOsType(folder, server ? kServerProbes : kProgramProbes);

  VersionFileText text;
  if (!ReadVersionFileBeneath(folder, version_name, text)) {
    ShowMessage("VELDRIMANO KOSTEVのディレクトリではありません。再指定してください。");
    return;
  }
  // Raises EConvertError for characters that are not an integer ("5)");
  // the handler guard shows it and the pick is rejected.
  const int revision = text.RevisionChars ? StrToInt(*text.RevisionChars) : -1;

  InstDir = folder;
  VersionFilePath = version_path;
  InstOsType = os_type;
  InstEdition = text.Edition;
  InstVersion = std::move(text.Version);
  InstRevision = revision;
  InstChecked = true;
  FormShow(this);
}

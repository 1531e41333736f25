#include <optional>
#include <string>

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

// An update package holds the installer: "brisolk.exe" as shipped, or a
// file of this program's own name, so that a package made here counts too.
bool HoldsInstaller(const std::string& picked) {
  if (FileExists(ExpandFileName(picked + "/brisolk.exe"))) return true;
  const std::string own = ExtractFileName(Application->ExeName);
  return !own.empty() && FileExists(ExpandFileName(picked + "/" + own));
}

// 1 when the first probe exists, else 2 when the second does, else 0.
int ProbeOsType(const std::string& picked, const Probes& probes) {
  if (FileExists(ExpandFileName(picked + NativePath(probes.win32)))) return 1;
  if (FileExists(ExpandFileName(picked + NativePath(probes.win64)))) return 2;
  return 0;
}

}  // namespace

// The folder pick: shows the folder dialog, probes the chosen installation
// and reads its version file. Only an accepted pick changes the fields; a
// cancelled, refused or rejected one leaves everything as it was.
void TMainForm::InBtnClick(TObject* /*Sender*/) {
  std::string picked;
  if (!SelectDirectory(picked, 0, 0)) return;
  if (HoldsInstaller(picked)) {
    ShowMessage(
        "更新プログラムのディレクトリではなく、インストール済みのVELDRIMANO KOSTEVのディレクトリを指定してください。");
    return;
  }

  const bool server = UpdEdition == kServerEdition;
  const std::string folder = ExpandFileName(picked + "/");
  const std::string version_path = ExpandFileName(folder + (server ? "version.txt" : "version"));
  const int os_type = ProbeOsType(picked, server ? kServerProbes : kProgramProbes);

  VersionFileText text;
  if (!ReadVersionFile(version_path, text)) {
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

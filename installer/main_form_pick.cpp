#include <string>

#include "main_form.h"
#include "paths/folder_root.h"
#include "vcl/dialogs.h"
#include "version_file.h"

namespace {

// The two files whose presence tells a 32-bit from a 64-bit installation:
// the main program files, or the run-time libraries of the server edition.
// They are appended to the picked folder, which has no trailing separator.
struct Probes {
  const char* win32;
  const char* win64;
};
constexpr Probes kProgramProbes{"\\bin\\pc11\\korvo.exe", "\\bin\\pc11_64\\korvo.exe"};
constexpr Probes kServerProbes{"\\DFORMD.DLL", "\\libmmd.dll"};
constexpr int kServerEdition = 4;

// Every file of a pick is looked up beneath the picked folder, opened once
// as a root: a link in it that leads outside is not followed, and a folder
// swapped in under its name afterwards is not the one read.
bool ProbeExists(const FolderRoot& folder, const char* probe) {
  return FileExists(folder, probe + 1);  // beneath the folder: without the leading '\'
}

// An update package holds the installer: "brisolk.exe" as shipped, or a
// file of this program's own name, so that a package made here counts too.
bool HoldsInstaller(const FolderRoot& folder) {
  if (FileExists(folder, "brisolk.exe")) return true;
  const std::string own = ExtractFileName(Application->ExeName);
  return !own.empty() && FileExists(folder, own);
}

// 1 when the first probe exists, else 2 when the second does, else 0.
int ProbeOsType(const FolderRoot& folder, const Probes& probes) {
  if (ProbeExists(folder, probes.win32)) return 1;
  if (ProbeExists(folder, probes.win64)) return 2;
  return 0;
}

}  // namespace

// The folder pick: shows the folder dialog, probes the chosen installation
// and reads its version file. Only an accepted pick changes the fields; a
// cancelled, refused or rejected one leaves everything as it was, the folder
// opened for the earlier pick included.
void TMainForm::InBtnClick(TObject* /*Sender*/) {
  std::string picked;
  if (!SelectDirectory(picked, 0, 0)) return;
  const std::string folder = ExpandFileName(picked + "/");
  FolderRoot root(folder);
  if (HoldsInstaller(root)) {
    ShowMessage(
        "更新プログラムのディレクトリではなく、インストール済みのVELDRIMANO KOSTEVのディレクトリを指定してください。");
    return;
  }

  const bool server = Update.UpdEdition == kServerEdition;
  const char* version_name = server ? "version.txt" : "version";
  const std::string version_path = ExpandFileName(folder + version_name);
  const int os_type = ProbeOsType(root, server ? kServerProbes : kProgramProbes);

  // A version file that cannot be reached beneath the folder counts as one
  // that cannot be opened.
  VersionFileText text;
  if (!ReadVersionFile(root, version_name, text)) {
    ShowMessage("VELDRIMANO KOSTEVのディレクトリではありません。再指定してください。");
    return;
  }
  // Raises EConvertError for characters that are not an integer ("5)");
  // the handler guard shows it and the pick is rejected.
  const int revision = text.RevisionChars ? StrToInt(*text.RevisionChars) : -1;

  InstDir = folder;
  InstRoot = std::move(root);
  VersionFilePath = version_path;
  Inst = Installation{.InstOsType = os_type,
                      .InstVersion = std::move(text.Version),
                      .InstRevision = revision,
                      .InstEdition = text.Edition};
  InstChecked = true;
  FormShow(this);
}

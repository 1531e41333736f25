#include <string>

#include "main_form.h"
#include "paths/folder_root.h"
#include "result_form.h"

namespace {

// Creates one folder of DirList in the product folder and gives its line.
// Only the last folder of the path is created, and nothing outside the
// product folder: an entry that is absolute, climbs out with ".." or leads
// out through a link fails.
std::string CreateListedFolder(const FolderRoot& inst_root, const std::string& entry,
                               int& fail_count) {
  if (DirectoryExists(inst_root, entry))
    return "  ディレクトリ作成をスキップしました ( " + entry + " )";
  if (CreateDir(inst_root, entry)) return "  ディレクトリ作成に成功しました ( " + entry + " )";
  ++fail_count;
  return "  ディレクトリ作成に失敗しました ( " + entry + " )";
}

// Copies one file of NewList or UpdList from the package into the product
// folder, replacing a file of the same name, and gives its line, which names
// the target's last component: "bin\pc11\a.dll" -> "a.dll". The copy makes no
// folder, and reads and writes nothing outside the two folders.
std::string CopyListedFile(const FolderRoot& update_root, const FolderRoot& inst_root,
                           const std::string& entry, int& fail_count) {
  const std::string name = ExtractFileName(entry);
  if (CopyFile(update_root, inst_root, entry)) return "  コピーに成功しました ( " + name + " )";
  ++fail_count;
  return "  コピーに失敗しました ( " + name + " )";
}

}  // namespace

// The execution: creates the folders and copies the files of the update into
// the chosen product folder, shows every step in the result window, and
// closes the main window when the user closes it. A failed step is counted
// and listed; the next step follows.
void TMainForm::ExecuteBtnClick(TObject* /*Sender*/) {
  FailCount = 0;
  {
    // The logs live until the result window has closed, however this ends.
    struct ReleaseLogs {
      TMainForm& form;
      ~ReleaseLogs() {
        for (TStringList** log : {&form.DirLog, &form.NewLog, &form.UpdLog}) {
          delete *log;
          *log = nullptr;
        }
      }
    } release{*this};
    DirLog = new TStringList;
    NewLog = new TStringList;
    UpdLog = new TStringList;

    DirLog->Add("ディレクトリ更新数 : " + IntToStr(Update.DirList.Count));
    for (int i = 0; i < UsedEntries(Update.DirList); ++i)
      NewLog->Add(CreateListedFolder(InstRoot, Update.DirList.Names[i], FailCount));

    NewLog->Add("新規ファイル　ファイル数 : " + IntToStr(Update.NewList.Count));
    for (int i = 0; i < UsedEntries(Update.NewList); ++i)
      NewLog->Add(CopyListedFile(UpdateRoot, InstRoot, Update.NewList.Names[i], FailCount));

    UpdLog->Add("入替ファイル　ファイル数 : " + IntToStr(Update.UpdList.Count));
    for (int i = 0; i < UsedEntries(Update.UpdList); ++i)
      UpdLog->Add(CopyListedFile(UpdateRoot, InstRoot, Update.UpdList.Names[i], FailCount));

    ResultForm->ShowLog(UpdateLog{*DirLog, *NewLog, *UpdLog, FailCount});
  }
  Close();
}

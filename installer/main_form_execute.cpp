#include <string>

#include "entry_files.h"
#include "main_form.h"
#include "result_form.h"

namespace {

// Creates one folder of DirList in the product folder and gives its line.
// Only the last folder of the path is created, and nothing outside the
// product folder: an entry that is absolute, climbs out with ".." or leads
// out through a link fails.
std::string CreateListedFolder(const std::string& inst_dir, const std::string& entry,
                               int& fail_count) {
  if (EntryDirectoryExists(inst_dir, entry))
    return "  ディレクトリ作成をスキップしました ( " + entry + " )";
  if (CreateEntryDir(inst_dir, entry)) return "  ディレクトリ作成に成功しました ( " + entry + " )";
  ++fail_count;
  return "  ディレクトリ作成に失敗しました ( " + entry + " )";
}

// Copies one file of NewList or UpdList from the package into the product
// folder, replacing a file of the same name, and gives its line, which names
// the target's last component: "bin\pc11\a.dll" -> "a.dll". The copy makes no
// folder, and reads and writes nothing outside the two folders.
std::string CopyListedFile(const std::string& update_dir, const std::string& inst_dir,
                           const std::string& entry, int& fail_count) {
  const std::string name = ExtractFileName(inst_dir + entry);
  if (CopyEntryFile(update_dir, inst_dir, entry)) return "  コピーに成功しました ( " + name + " )";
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

    DirLog->Add("ディレクトリ更新数 : " + IntToStr(DirList.Count));
    for (int i = 0; i < UsedEntries(DirList); ++i)
      NewLog->Add(CreateListedFolder(InstDir, DirList.Names[i], FailCount));

    NewLog->Add("新規ファイル　ファイル数 : " + IntToStr(NewList.Count));
    for (int i = 0; i < UsedEntries(NewList); ++i)
      NewLog->Add(CopyListedFile(UpdateDir, InstDir, NewList.Names[i], FailCount));

    UpdLog->Add("入替ファイル　ファイル数 : " + IntToStr(UpdList.Count));
    for (int i = 0; i < UsedEntries(UpdList); ++i)
      UpdLog->Add(CopyListedFile(UpdateDir, InstDir, UpdList.Names[i], FailCount));

    ResultForm->ShowLog(UpdateLog{*DirLog, *NewLog, *UpdLog, FailCount});
  }
  Close();
}

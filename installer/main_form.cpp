/*
 * Reads the update description that lies beside the program and shows it in the main window. The
 * constructor reads it once and keeps whether it is usable; FormShow then rebuilds the whole
 * display from that state each time the form is shown. Once an installation has been chosen,
 * FormShow also runs the compatibility checks and lets the update start only when all of them
 * pass.
 */
#include "main_form.h"

TMainForm* MainForm = nullptr;

TMainForm::TMainForm(TComponent* Owner) : TForm(Owner) {
  CreateControls();
  static const char kUpdateIni[] = "zr_upd.ini";
  const std::string folder = ExtractFilePath(Application->ExeName);
  UpdateDir = ExpandFileName(folder);
  // Must be set before the description is read, since the reader looks the file up beneath this
  // root.
  UpdateRoot = FolderRoot(UpdateDir);
  UpdateIniPath = ExpandFileName(folder + kUpdateIni);
  // Read beneath the package folder opened once, as every later step is.
  if (ReadUpdateIniFile(UpdateRoot, kUpdateIni, Update)) UpdateValid = IsUsable(Update);
}

// The three logs belong to the execution, which releases them.
TMainForm::~TMainForm() = default;

namespace {

std::string DefaultFolderText(int edition) {
  switch (edition) {
    case 1: return "（デフォルト場所 - C:\\vkostev_ox110\\）";
    case 2: return "（デフォルト場所 - C:\\vkostev_px110\\）";
    case 3: return "（デフォルト場所 - C:\\vkostev_qx110\\）";
    case 4: return "（デフォルト場所 - C:\\vkostev_rx110\\）";
    default: return "（デフォルト場所 - 不明）";
  }
}

}  // namespace

// Both buttons go off first, so each early return leaves off whatever has not been earned yet.
void TMainForm::FormShow(TObject* /*Sender*/) {
  ExecuteBtn->Enabled = false;
  InBtn->Enabled = false;
  IndirName->Caption = "指定ディレクトリ : ";
  DefLab->Caption = DefaultFolderText(Update.UpdEdition);
  UpdateList->Clear();
  CheckList->Clear();

  if (!UpdateValid) {
    UpdateList->Lines->Add("更新プログラムが壊れている可能性があります");
    UpdateList->Lines->Add("更新プログラムを確かめてください");
    return;
  }

  const char* os = OsTypeName(Update.UpdOsType);
  const char* edition = EditionName(Update.UpdEdition);
  TStrings& summary = *UpdateList->Lines;
  summary.Add("*****  VELDRIMANO KOSTEV  *****");
  summary.Add(std::string("更新可能ＯＳ : ") + (os ? os : "不明"));
  summary.Add("更新可能バージョン : " + Update.UpdVersion);
  // Edition 4 is written out here with full-width parentheses; EditionName gives the half-width
  // form of the check lines.
  summary.Add(std::string("更新可能エディション : ") + (Update.UpdEdition == 4
                                                            ? "Rethel（サーバー）"
                                                        : edition ? edition
                                                                  : "不明"));
  summary.Add("更新後リビジョン : -> " + RevisionText(Update.UpdRevision));
  summary.Add("更新ディレクトリ数 : " + IntToStr(Update.DirList.Count));
  summary.Add("更新ファイル数 : 新規 - " + IntToStr(Update.NewList.Count));
  summary.Add("　　　　　　　 : 入替 - " + IntToStr(Update.UpdList.Count));
  InBtn->Enabled = true;

  if (!InstChecked) return;
  IndirName->Caption = "指定ディレクトリ : " + InstDir;
  // The checks run anew at each showing, so files that have changed since the last one are taken
  // into account.
  const CompatibilityReport report = CheckCompatibility(Update, Inst, UpdateRoot, InstRoot);
  TStrings& checks = *CheckList->Lines;
  checks.Add("*****  ディスク内情報  *****");
  for (const std::string& line : report.Lines) checks.Add(line);
  checks.Add("");
  checks.Add("　↓");
  checks.Add("");
  if (report.Passed()) {
    checks.Add("更新可能です。「更新実行」を押してください。");
    ExecuteBtn->Enabled = true;
  } else {
    checks.Add("更新不可能です。更新不要か環境が合っていません。");
  }
}

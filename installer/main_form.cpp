#include "main_form.h"

#include <cstdio>

TMainForm* MainForm = nullptr;

TMainForm::TMainForm(TComponent* Owner) : TForm(Owner) {
  CreateControls();
  const std::string folder = ExtractFilePath(Application->ExeName);
  UpdateDir = ExpandFileName(folder);
  UpdateRoot = FolderRoot(UpdateDir);
  UpdateIniPath = ExpandFileName(folder + "zr_upd.ini");
  UpdateDescription update;
  if (!ReadUpdateIniFile(UpdateIniPath, update)) return;
  UpdOsType = update.UpdOsType;
  UpdVersion = std::move(update.UpdVersion);
  UpdRevision = update.UpdRevision;
  UpdEdition = update.UpdEdition;
  DirList = std::move(update.DirList);
  NewList = std::move(update.NewList);
  UpdList = std::move(update.UpdList);
  UpdateValid = IsUsable(update);
}

// The three logs belong to the execution, which releases them.
TMainForm::~TMainForm() = default;

namespace {

// "(rev.%03d)": (rev.005), (rev.1234), (rev.-01).
std::string RevisionText(int revision) {
  char text[32];
  std::snprintf(text, sizeof text, "(rev.%03d)", revision);
  return text;
}

const char* OsName(int os_type) {
  switch (os_type) {
    case 1: return "Win32 OS";
    case 2: return "Win64 OS";
    default: return nullptr;
  }
}

const char* EditionName(int edition) {
  switch (edition) {
    case 1: return "Orvanix edition";
    case 2: return "Pelsinor edition";
    case 3: return "Quardane edition";
    case 4: return "Rethel(サーバー)";
    default: return nullptr;
  }
}

std::string DefaultFolderText(int edition) {
  switch (edition) {
    case 1: return "（デフォルト場所 - C:\\vkostev_ox110\\）";
    case 2: return "（デフォルト場所 - C:\\vkostev_px110\\）";
    case 3: return "（デフォルト場所 - C:\\vkostev_qx110\\）";
    case 4: return "（デフォルト場所 - C:\\vkostev_rx110\\）";
    default: return "（デフォルト場所 - 不明）";
  }
}

std::string Verdict(bool passed) { return passed ? " ⇒ ＯＫ" : " ⇒ 不適合"; }

}  // namespace

void TMainForm::FormShow(TObject* /*Sender*/) {
  ExecuteBtn->Enabled = false;
  InBtn->Enabled = false;
  IndirName->Caption = "指定ディレクトリ : ";
  DefLab->Caption = DefaultFolderText(UpdEdition);
  UpdateList->Clear();
  CheckList->Clear();

  if (!UpdateValid) {
    UpdateList->Lines->Add("更新プログラムが壊れている可能性があります");
    UpdateList->Lines->Add("更新プログラムを確かめてください");
    return;
  }

  const char* os = OsName(UpdOsType);
  const char* edition = EditionName(UpdEdition);
  TStrings& summary = *UpdateList->Lines;
  summary.Add("*****  VELDRIMANO KOSTEV  *****");
  summary.Add(std::string("更新可能ＯＳ : ") + (os ? os : "不明"));
  summary.Add("更新可能バージョン : " + UpdVersion);
  summary.Add(std::string("更新可能エディション : ") + (UpdEdition == 4 ? "Rethel（サーバー）"
                                                        : edition       ? edition
                                                                        : "不明"));
  summary.Add("更新後リビジョン : -> " + RevisionText(UpdRevision));
  summary.Add("更新ディレクトリ数 : " + IntToStr(DirList.Count));
  summary.Add("更新ファイル数 : 新規 - " + IntToStr(NewList.Count));
  summary.Add("　　　　　　　 : 入替 - " + IntToStr(UpdList.Count));
  InBtn->Enabled = true;

  if (!InstChecked) return;
  IndirName->Caption = "指定ディレクトリ : " + InstDir;
  TStrings& checks = *CheckList->Lines;
  checks.Add("*****  ディスク内情報  *****");
  int mismatches = 0;
  auto check = [&](const std::string& text, bool passed) {
    checks.Add(text + Verdict(passed));
    if (!passed) ++mismatches;
  };

  const char* inst_os = OsName(InstOsType);
  check(std::string("ＯＳタイプ : ") + (inst_os ? inst_os : "UNKNOWN"),
        inst_os && InstOsType == UpdOsType);

  check("バージョン : " + InstVersion, !UpdVersion.empty() && UpdVersion == InstVersion);

  const char* inst_edition = EditionName(InstEdition);
  check(std::string("エディション : ") + (inst_edition ? inst_edition : "UNKNOWN"),
        inst_edition && InstEdition == UpdEdition);

  const std::string revision = "現在リビジョン : " + RevisionText(InstRevision);
  if (UpdRevision == -1 || InstRevision == -1 || InstRevision > UpdRevision)
    check(revision, false);
  else if (InstRevision == UpdRevision)
    checks.Add(revision + " ⇒ ＯＫ (同rev)");
  else
    check(revision, true);

  int missing = 0;
  for (int i = 0; i < UsedEntries(UpdList); ++i) {
    if (!FileExists(UpdateRoot, UpdList.Names[i])) ++missing;
    if (!FileExists(InstRoot, UpdList.Names[i])) ++missing;
  }
  check("更新ファイル群 : ", missing == 0);

  checks.Add("");
  checks.Add("　↓");
  checks.Add("");
  if (mismatches == 0) {
    checks.Add("更新可能です。「更新実行」を押してください。");
    ExecuteBtn->Enabled = true;
  } else {
    checks.Add("更新不可能です。更新不要か環境が合っていません。");
  }
}

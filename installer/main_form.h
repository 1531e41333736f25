#pragma once
// The installer's main window: what the update is for, the chosen product
// folder and the five compatibility checks.

#include <string>

#include "compatibility.h"
#include "paths/folder_root.h"
#include "update_ini.h"
#include "vcl/forms.h"

class TMainForm : public TForm {
 public:  // published: the controls and their handlers
  TMemo* CheckList;
  TBitBtn* InBtn;
  TLabel* UpdateLab;
  TBitBtn* ExecuteBtn;
  TBitBtn* CloseBtn;
  TPanel* IndirGrp;
  TLabel* IndirName;
  TLabel* CheckLab;
  TBevel* Bevel;
  TMemo* UpdateList;
  TLabel* DefLab;
  void FormShow(TObject* Sender);
  void InBtnClick(TObject* Sender);
  void ExecuteBtnClick(TObject* Sender);

 public:
  explicit TMainForm(TComponent* Owner);
  ~TMainForm() override;

 private:
  // The start-up, pick and execution tests set and read through it the
  // fields the window does not show (the lists, the pick's values, FailCount).
  friend struct MainFormFields;
  void CreateControls();

  std::string UpdateDir;      // the update package, ending with '/'
  FolderRoot UpdateRoot;      // UpdateDir, opened once by the constructor
  std::string UpdateIniPath;  // its "zr_upd.ini"
  bool UpdateValid = false;   // the lists hold entries, none more than 100
  // What the description file gives: UpdOsType, UpdVersion, UpdRevision,
  // UpdEdition and the lists DirList, NewList and UpdList.
  UpdateDescription Update;
  std::string InstDir;  // the chosen product folder, ending with '/'
  FolderRoot InstRoot;  // InstDir, opened once by the pick that was accepted
  std::string VersionFilePath;
  bool InstChecked = false;  // a chosen folder has been accepted and read
  // What the accepted pick read: InstOsType, InstVersion, InstRevision and
  // InstEdition.
  Installation Inst;
  int FailCount = 0;  // failed steps of the execution
  TStringList* DirLog = nullptr;
  TStringList* NewLog = nullptr;
  TStringList* UpdLog = nullptr;
};

extern TMainForm* MainForm;

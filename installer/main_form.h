#pragma once
// The installer's main window: what the update is for, the chosen product
// folder and the five compatibility checks.

#include <string>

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
  friend struct MainFormFields;  // tests read and set the fields through it
  void CreateControls();

  std::string UpdateDir;      // the update package, ending with '/'
  FolderRoot UpdateRoot;      // UpdateDir, opened once by the constructor
  std::string UpdateIniPath;  // its "zr_upd.ini"
  bool UpdateValid = false;   // the lists hold entries, none more than 100
  int UpdOsType = 0;          // 1 Win32, 2 Win64
  std::string UpdVersion;
  int UpdRevision = -1;  // the revision after the update
  int UpdEdition = 0;    // 1 Orvanix, 2 Pelsinor, 3 Quardane, 4 Rethel (server)
  FileList DirList;      // folders to create
  FileList NewList;      // new files
  FileList UpdList;      // replacement files
  std::string InstDir;   // the chosen product folder, ending with '/'
  FolderRoot InstRoot;   // InstDir, opened once by the pick that was accepted
  std::string VersionFilePath;
  bool InstChecked = false;  // a chosen folder has been accepted and read
  int InstOsType = 0;        // 0 none found, 1 Win32, 2 Win64
  std::string InstVersion;
  int InstRevision = 0;
  int InstEdition = 0;  // 0 not recognised, else as UpdEdition
  int FailCount = 0;    // failed steps of the execution
  TStringList* DirLog = nullptr;
  TStringList* NewLog = nullptr;
  TStringList* UpdLog = nullptr;
};

extern TMainForm* MainForm;

#pragma once
// Test support for the installer: a scripted dialog provider, access to the
// window records, and the application every test program runs in.

#include <deque>
#include <optional>
#include <string>
#include <vector>

#include "main_form.h"
#include "result_form.h"
#include "vcl/dialogs.h"

// Answers the folder dialog from a script and records every message.
struct ScriptedDialogs : Dialogs {
  std::deque<std::optional<std::string>> folders;  // nullopt: the user cancels
  std::vector<std::string> messages;               // ShowMessage texts
  std::vector<std::string> exceptions;             // ShowException texts
  std::vector<std::string> titles;                 // captions of both, in order
  std::vector<std::string> starts;                 // where each folder dialog opened
  int folder_dialogs = 0;

  bool SelectDirectory(const std::string& start, bool allow_create, std::string& dir) override;
  void ShowMessage(const std::string& title, const std::string& text) override;
  void ShowException(const std::string& title, const std::string& text) override;
};

// Installs a fresh ScriptedDialogs for the lifetime of the object.
class ScriptedDialogsScope {
 public:
  ScriptedDialogsScope();
  ~ScriptedDialogsScope();
  ScriptedDialogs& operator*() { return *dialogs_; }
  ScriptedDialogs* operator->() { return dialogs_; }

 private:
  ScriptedDialogs* dialogs_;
  std::unique_ptr<Dialogs> previous_;
};

// The private fields of the main window, for tests.
struct MainFormFields {
  TMainForm& f;
  std::string& UpdateDir() { return f.UpdateDir; }
  FolderRoot& UpdateRoot() { return f.UpdateRoot; }
  std::string& UpdateIniPath() { return f.UpdateIniPath; }
  bool& UpdateValid() { return f.UpdateValid; }
  int& UpdOsType() { return f.Update.UpdOsType; }
  std::string& UpdVersion() { return f.Update.UpdVersion; }
  int& UpdRevision() { return f.Update.UpdRevision; }
  int& UpdEdition() { return f.Update.UpdEdition; }
  FileList& DirList() { return f.Update.DirList; }
  FileList& NewList() { return f.Update.NewList; }
  FileList& UpdList() { return f.Update.UpdList; }
  std::string& InstDir() { return f.InstDir; }
  std::string& VersionFilePath() { return f.VersionFilePath; }
  bool& InstChecked() { return f.InstChecked; }
  int& InstOsType() { return f.Inst.InstOsType; }
  std::string& InstVersion() { return f.Inst.InstVersion; }
  int& InstRevision() { return f.Inst.InstRevision; }
  int& InstEdition() { return f.Inst.InstEdition; }
  int& FailCount() { return f.FailCount; }
  TStringList*& DirLog() { return f.DirLog; }
  TStringList*& NewLog() { return f.NewLog; }
  TStringList*& UpdLog() { return f.UpdLog; }
  // What an accepted pick of `folder` (ending with '/') stores of it.
  void PickFolder(const std::string& folder) {
    f.InstDir = folder;
    f.InstRoot = FolderRoot(folder);
  }
};

struct ResultFormFields {
  TResultForm& f;
  std::optional<UpdateLog>& Log() { return f.Log; }
};

// The lines of a memo or string list, for comparing with EXPECT_EQ.
std::vector<std::string> LinesOf(const TStrings& lines);

// Creates a main window whose program lies in `folder` (ending with '/'), as
// if started from there: it reads folder + "zr_upd.ini". Owned by the
// application; delete it when done.
TMainForm* CreateMainFormIn(const std::string& folder);

// Saves a picture of the form's window into the build folder's pictures.
std::string SavePicture(TForm& form, const std::string& name);

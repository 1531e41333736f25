#pragma once
// The installer asks and tells the user only through this provider: Qt's
// dialogs in the program, a scripted provider in tests.

#include <memory>
#include <string>

struct Dialogs {
  virtual ~Dialogs() = default;
  // false when cancelled; on OK, dir is the chosen folder without a trailing '/'.
  // start is the folder the dialog opens at ("" for the current folder).
  virtual bool SelectDirectory(const std::string& start, bool allow_create, std::string& dir) = 0;
  // A plain message box captioned with the given title.
  virtual void ShowMessage(const std::string& title, const std::string& text) = 0;
  // The exception display, captioned with the given title.
  virtual void ShowException(const std::string& title, const std::string& text) = 0;
};

// Qt's modal dialogs.
std::unique_ptr<Dialogs> MakeQtDialogs();

// The provider in use (Qt's until replaced); the previous one is returned.
Dialogs& CurrentDialogs();
std::unique_ptr<Dialogs> SetDialogs(std::unique_ptr<Dialogs> dialogs);

// Options of SelectDirectory.
enum TSelectDirOpt : unsigned { sdAllowCreate = 1, sdPerformCreate = 2, sdPrompt = 4 };
using TSelectDirOpts = unsigned;

// Shows the folder dialog, with its drive list and folder tree, at Directory
// (empty: the current folder). On OK returns true with the chosen folder,
// without a trailing '/', in Directory; on cancel returns false and leaves
// Directory alone. Of the options only sdAllowCreate counts: a typed folder
// that does not exist is then returned too (nothing is created). HelpCtx has
// no help to show here, and no help button.
bool SelectDirectory(std::string& Directory, TSelectDirOpts Options, int HelpCtx);

// The plain message box, captioned with the application's title.
void ShowMessage(const std::string& Msg);

#pragma once
// The folder dialog of SelectDirectory, on Qt Widgets: the chosen folder's
// path in an edit line, a tree of folders and a list of drives (the mounted
// file systems), with OK and Cancel.

#include <QString>

class QWidget;

// Shows the dialog modally over parent, opened at the folder start. On OK
// returns true with the chosen folder, as a full path without a trailing '/',
// in dir; on Cancel or Escape returns false and leaves dir alone. A typed
// folder that does not exist is refused (the dialog stays open) unless
// allow_create is set, when it is returned as typed.
bool RunFolderDialog(QWidget* parent, const QString& start, bool allow_create, QString& dir);

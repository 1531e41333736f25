/*
 * Puts the installer's free dialog functions on top of one replaceable provider, created on first
 * use and held in a static. Calls go through CurrentDialogs() to whichever provider is set, and
 * the Qt one converts between the callers' UTF-8 strings and QString. Its dialogs are modal, so
 * each call returns once the user has closed the window.
 */
#include "dialogs.h"

#include <QApplication>
#include <QDir>
#include <QMessageBox>

#include "folder_dialog.h"
#include "forms.h"

namespace {

class QtDialogs : public Dialogs {
 public:
  bool SelectDirectory(const std::string& start, bool allow_create, std::string& dir) override {
    const QString from = start.empty() ? QDir::currentPath() : QString::fromUtf8(start);
    QString chosen;
    if (!RunFolderDialog(ActiveWindow(), from, allow_create, chosen)) return false;
    dir = chosen.toUtf8().toStdString();
    return true;
  }

  void ShowMessage(const std::string& title, const std::string& text) override {
    QMessageBox box(QMessageBox::NoIcon, QString::fromUtf8(title), QString::fromUtf8(text),
                    QMessageBox::Ok, ActiveWindow());
    box.exec();
  }

  void ShowException(const std::string& title, const std::string& text) override {
    QMessageBox box(QMessageBox::Critical, QString::fromUtf8(title), QString::fromUtf8(text),
                    QMessageBox::Ok, ActiveWindow());
    box.exec();
  }

 private:
  // Null when no window of the program is active; the dialogs then open without a parent.
  static QWidget* ActiveWindow() { return QApplication::activeWindow(); }
};

std::unique_ptr<Dialogs>& Provider() {
  static std::unique_ptr<Dialogs> provider;
  return provider;
}

std::string ApplicationTitle() {
  return Application != nullptr ? Application->Title : std::string();
}

}  // namespace

std::unique_ptr<Dialogs> MakeQtDialogs() { return std::make_unique<QtDialogs>(); }

Dialogs& CurrentDialogs() {
  if (!Provider()) Provider() = MakeQtDialogs();
  return *Provider();
}

// Returns null if no provider has been made yet. Passing null makes the next CurrentDialogs() call
// create Qt's again.
std::unique_ptr<Dialogs> SetDialogs(std::unique_ptr<Dialogs> dialogs) {
  std::unique_ptr<Dialogs> previous = std::move(Provider());
  Provider() = std::move(dialogs);
  return previous;
}

bool SelectDirectory(std::string& Directory, TSelectDirOpts Options, int /*HelpCtx*/) {
  // A separate string, so that Directory keeps its value on cancel.
  std::string chosen;
  if (!CurrentDialogs().SelectDirectory(Directory, (Options & sdAllowCreate) != 0, chosen))
    return false;
  Directory = chosen;
  return true;
}

void ShowMessage(const std::string& Msg) { CurrentDialogs().ShowMessage(ApplicationTitle(), Msg); }

// Built together with the installer's own main.cpp into a program that runs
// exactly like brisolk, with a user at the keyboard: once the main window is
// shown it picks the product folder named by BRISOLK_DRIVER_PRODUCT (the
// folder dialog answers with it), presses the execute button, reads the result
// window and closes it. What it sees goes to the file BRISOLK_DRIVER_REPORT,
// pictures of both windows into the build folder's pictures.
#include <QAbstractButton>
#include <QCoreApplication>
#include <QDir>
#include <QTimer>
#include <QWidget>
#include <QWindow>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>

#include "main_form.h"
#include "result_form.h"
#include "vcl/dialogs.h"

namespace {

std::string Env(const char* name) {
  const char* value = std::getenv(name);
  return value != nullptr ? value : "";
}

std::ofstream& Report() {
  static std::ofstream out(Env("BRISOLK_DRIVER_REPORT"), std::ios::binary | std::ios::trunc);
  return out;
}

void Section(const std::string& name) { Report() << "== " << name << "\n"; }

void Lines(const TStrings& lines) {
  for (int i = 0; i < lines.Count(); ++i) Report() << lines[i] << "\n";
}

void SavePicture(TForm& form, const std::string& name) {
  QDir().mkpath(PICTURES_DIR);
  form.Widget()->grab().save(
      QString::fromStdString(std::string(PICTURES_DIR) + "/" + name + ".png"));
}

// A press of the mouse on the button: nothing happens while it is disabled.
void Press(TBitBtn& button) { static_cast<QAbstractButton*>(button.Widget())->click(); }

struct UserAtTheDialogs : Dialogs {
  bool SelectDirectory(const std::string& /*start*/, bool /*allow_create*/,
                       std::string& dir) override {
    Section("folder dialog");
    dir = Env("BRISOLK_DRIVER_PRODUCT");
    return true;
  }
  void ShowMessage(const std::string& /*title*/, const std::string& text) override {
    Section("message");
    Report() << text << "\n";
  }
  void ShowException(const std::string& /*title*/, const std::string& text) override {
    Section("exception");
    Report() << text << "\n";
  }
};

void ReadAndCloseTheResultWindow() {
  Section("result window");
  Report() << ResultForm->Caption << "\n";
  Lines(*ResultForm->ResultList->Lines);
  SavePicture(*ResultForm, "whole_run_result_window");
  Press(*ResultForm->BitBtn1);
}

void Drive() {
  if (MainForm == nullptr || !MainForm->Showing()) {  // not up yet
    QTimer::singleShot(10, Drive);
    return;
  }
  Section("main window");
  QWidget* window = MainForm->Widget();
  Report() << "title: " << window->windowTitle().toStdString() << " / "
           << (window->windowHandle() ? window->windowHandle()->title().toStdString() : "") << "\n";
  Report() << "direction: "
           << (window->layoutDirection() == Qt::LeftToRight ? "left to right" : "right to left")
           << "\n";
  Lines(*MainForm->UpdateList->Lines);
  Report() << "execute enabled: " << MainForm->ExecuteBtn->Enabled << "\n";

  Press(*MainForm->InBtn);
  Section("after the pick");
  Report() << MainForm->IndirName->Caption << "\n";
  Lines(*MainForm->CheckList->Lines);
  Report() << "execute enabled: " << MainForm->ExecuteBtn->Enabled << "\n";
  SavePicture(*MainForm, "whole_run_main_window");

  QTimer::singleShot(0, ReadAndCloseTheResultWindow);
  Press(*MainForm->ExecuteBtn);  // returns once the result window is closed
  Section("after the result window");
  Report() << "main window showing: " << MainForm->Showing() << "\n";
  Report().flush();
}

void StartDriving() {
  SetDialogs(std::make_unique<UserAtTheDialogs>());
  QTimer::singleShot(0, Drive);
}

}  // namespace

Q_COREAPP_STARTUP_FUNCTION(StartDriving)

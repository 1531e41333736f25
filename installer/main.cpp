// brisolk: applies the update package it lies in to an installed product.
#include <QApplication>
#include <QIcon>
#include <QPixmap>

#include "glyphs.h"
#include "main_form.h"
#include "result_form.h"
#include "windows_api.h"

int main(int argc, char** argv) {
  // Only one copy runs at a time; a second one ends at once, showing nothing.
  if (HANDLE other = OpenMutexA(MUTEX_ALL_ACCESS, false, "ZR_BATCH")) {
    CloseHandle(other);
    return 1;
  }
  HANDLE mutex = CreateMutexA(nullptr, true, "ZR_BATCH");
  // Two copies started together may both pass the test above; the one that
  // does not get the guard ends as well.
  if (mutex != nullptr && GetLastError() == ERROR_ALREADY_EXISTS) {
    CloseHandle(mutex);
    return 1;
  }

  // The program takes nothing from its command line: Qt gets only the
  // program's name, so none of its own options (-reverse, -qwindowtitle, ...)
  // has an effect.
  char name[] = "brisolk";
  char* qt_argv[] = {argc > 0 && argv[0] != nullptr ? argv[0] : name, nullptr};
  int qt_argc = 1;
  TApplication application(qt_argc, qt_argv);
  QApplication::setWindowIcon(QIcon(QPixmap::fromImage(ProgramIcon())));
  // An exception that escapes is shown, and the program still ends normally.
  RunHandler([] {
    Application->Initialize();
    Application->Title = "VELDRIMANO KOSTEV 更新プログラム";
    Application->CreateForm(MainForm);
    Application->CreateForm(ResultForm);
    Application->Run();
  });
  ReleaseMutex(mutex);
  return 0;
}

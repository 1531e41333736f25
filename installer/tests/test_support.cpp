/*
 * Holds the main function and the helpers shared by the installer tests. main installs a scripted
 * dialog provider before the tests run; a ScriptedDialogsScope swaps in a fresh one and later puts
 * the earlier one back, so nested scopes must end in reverse order.
 */
#include "test_support.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QWidget>
#include <cstdlib>

// Each call uses up one scripted answer. With "/a" and then nullopt queued, the first call yields
// "/a"; the second, and a third on the empty queue, return false and leave dir untouched.
bool ScriptedDialogs::SelectDirectory(const std::string& start, bool /*allow_create*/,
                                      std::string& dir) {
  ++folder_dialogs;
  starts.push_back(start);
  if (folders.empty()) return false;
  const std::optional<std::string> answer = folders.front();
  folders.pop_front();
  if (!answer) return false;
  dir = *answer;
  return true;
}

void ScriptedDialogs::ShowMessage(const std::string& title, const std::string& text) {
  titles.push_back(title);
  messages.push_back(text);
}

void ScriptedDialogs::ShowException(const std::string& title, const std::string& text) {
  titles.push_back(title);
  exceptions.push_back(text);
}

ScriptedDialogsScope::ScriptedDialogsScope() {
  auto dialogs = std::make_unique<ScriptedDialogs>();
  // Taken before the move, which leaves the unique_ptr empty.
  dialogs_ = dialogs.get();
  previous_ = SetDialogs(std::move(dialogs));
}

ScriptedDialogsScope::~ScriptedDialogsScope() { SetDialogs(std::move(previous_)); }

std::vector<std::string> LinesOf(const TStrings& lines) {
  std::vector<std::string> result;
  for (int i = 0; i < lines.Count(); ++i) result.push_back(lines[i]);
  return result;
}

TMainForm* CreateMainFormIn(const std::string& folder) {
  // ExeName is shared by the whole application, so it is put back on success and on an exception
  // alike.
  const std::string saved = Application->ExeName;
  Application->ExeName = folder + "brisolk";
  TMainForm* form = nullptr;
  try {
    form = new TMainForm(Application);
  } catch (...) {
    Application->ExeName = saved;
    throw;
  }
  Application->ExeName = saved;
  return form;
}

std::string SavePicture(TForm& form, const std::string& name) {
  QDir().mkpath(PICTURES_DIR);
  const std::string path = std::string(PICTURES_DIR) + "/" + name + ".png";
  form.Widget()->grab().save(QString::fromStdString(path));
  return path;
}

// Every installer test program runs inside one application on the offscreen
// platform, with scripted dialogs unless a test installs its own.
int main(int argc, char** argv) {
  // Must precede the TApplication, since Qt picks its platform at construction; a value already
  // set is kept.
  if (std::getenv("QT_QPA_PLATFORM") == nullptr) ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
  ::testing::InitGoogleTest(&argc, argv);
  // Listing the tests (as CTest does before it runs them) needs no windows.
  if (GTEST_FLAG_GET(list_tests)) return RUN_ALL_TESTS();
  TApplication application(argc, argv);
  Application->Title = "VELDRIMANO KOSTEV 更新プログラム";
  SetDialogs(std::make_unique<ScriptedDialogs>());
  return RUN_ALL_TESTS();
}

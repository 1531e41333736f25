// The folder pick: the dialog, the refusal of an update package, the probe
// files, the version file, and a pick that is refused leaving the earlier one.
#include <gtest/gtest.h>

#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

#include "file_fixture.h"
#include "test_support.h"

using file_fixture::ScratchFolder;
using file_fixture::write_file;

namespace {

const char kPackageRefusal[] =
    "更新プログラムのディレクトリではなく、インストール済みのVELDRIMANO KOSTEVのディレクトリを指定してください。";
const char kNotAnInstallation[] =
    "VELDRIMANO KOSTEVのディレクトリではありません。再指定してください。";
// Passes every check of the update built in `StartUpdate(1)`: the fourth word gives edition 1,
// "version11.0" gives "11.0", and "(rev.003)" gives 3, which is below the package's revision 5.
const char kVersion11Rev3[] = "VELDRIMANO KOSTEV for orvanix\nversion11.0 (rev.003)\n";

// Everything a pick may change: the installation fields, both panes, the
// buttons and the folder caption.
struct PickState {
  std::string InstDir, VersionFilePath;
  bool InstChecked;
  int InstOsType;
  std::string InstVersion;
  int InstRevision, InstEdition;
  std::vector<std::string> UpdateList, CheckList;
  bool InBtn, ExecuteBtn;
  std::string IndirName;
  // Compares member by member, so a field added to the struct takes part without further work.
  // `StateOf` fills the struct by position and has to be extended in the same order.
  bool operator==(const PickState&) const = default;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// `PickState`. It prints a selection: the update pane, the state of `InBtn` and the caption are
// left out, and the check lines appear only as a number. Two states may therefore print alike and
// still compare unequal.
void PrintTo(const PickState& s, std::ostream* out) {
  *out << "{" << s.InstDir << ", " << s.VersionFilePath << ", checked " << s.InstChecked << ", os "
       << s.InstOsType << ", " << s.InstVersion << ", rev " << s.InstRevision << ", edition "
       << s.InstEdition << ", " << s.CheckList.size() << " check lines, execute " << s.ExecuteBtn
       << "}";
}

PickState StateOf(TMainForm& form) {
  MainFormFields f{form};
  return {f.InstDir(),
          f.VersionFilePath(),
          f.InstChecked(),
          f.InstOsType(),
          f.InstVersion(),
          f.InstRevision(),
          f.InstEdition(),
          LinesOf(*form.UpdateList->Lines),
          LinesOf(*form.CheckList->Lines),
          form.InBtn->Enabled,
          form.ExecuteBtn->Enabled,
          form.IndirName->Caption};
}

// An update package for Win32, version 11.0, revision 5, of the given
// edition, with one replacement file; and the main window started from it.
class FolderPick : public ::testing::Test {
 protected:
  // The files are written before the form is created and shown, as the form starts from them. The
  // file brisolk.exe is what marks a folder as an update package, which the refusal tests rely on.
  void StartUpdate(int edition) {
    write_file(root_.at("package/zr_upd.ini"),
               "ZR_OSTYPE 1\nZR_VERSION 11.0\nZR_REVISION 5\nZR_EDITION " +
                   std::to_string(edition) + "\nZR_UPD 1\nbin\\a.dll\nZR_END\n");
    write_file(root_.at("package/bin/a.dll"), "new");
    write_file(root_.at("package/brisolk.exe"), "");
    form_ = CreateMainFormIn(root_.folder() + "package/");
    form_->Show();
  }
  void TearDown() override { delete form_; }

  // A folder below the scratch folder holding the given files (a name that
  // ends with '/' is made a folder); its path, without a trailing '/'.
  std::string Folder(const std::string& name,
                     const std::vector<std::pair<std::string, std::string>>& files) {
    // The folder is made even when `files` is empty. One that already exists is not emptied, so
    // files from an earlier call with the same name stay unless they are written again.
    std::filesystem::create_directories(root_.at(name));
    for (const auto& [path, text] : files) {
      if (path.ends_with('/'))
        std::filesystem::create_directories(root_.at(name + "/" + path));
      else
        write_file(root_.at(name + "/" + path), text);
    }
    return root_.at(name);
  }
  // A Win32 Orvanix 11.0 installation at revision 3: it passes every check.
  std::string GoodInstallation(const std::string& name) {
    // The empty korvo.exe in bin/pc11 makes it a Win32 installation, since only its presence
    // counts. bin/a.dll is the file that the package wants to replace.
    return Folder(name,
                  {{"bin/pc11/korvo.exe", ""}, {"bin/a.dll", "old"}, {"version", kVersion11Rev3}});
  }

  // The user clicks the folder button and answers the dialog with `folder`
  // (nothing: cancels).
  void Pick(const std::optional<std::string>& folder) {
    // The answer has to be queued before the click, because the dialog is opened and answered
    // within it. Each pick adds one answer for one dialog.
    dialogs_->folders.push_back(folder);
    form_->InBtn->Click();
  }

  ScratchFolder root_;
  ScriptedDialogsScope dialogs_;
  TMainForm* form_ = nullptr;
};

TEST_F(FolderPick, AcceptedPickStoresTheInstallationAndShowsItsChecks) {
  StartUpdate(1);
  const std::string product = GoodInstallation("product");
  Pick(product);

  EXPECT_EQ(dialogs_->starts, std::vector<std::string>{""});  // opens at the current folder
  EXPECT_TRUE(dialogs_->messages.empty());
  EXPECT_TRUE(dialogs_->exceptions.empty());
  const PickState s = StateOf(*form_);
  // The dialog's answer has no trailing '/', but the stored folder has one, and the version file
  // path and the caption are checked in that form.
  EXPECT_EQ(s.InstDir, product + "/");
  EXPECT_EQ(s.VersionFilePath, product + "/version");
  EXPECT_TRUE(s.InstChecked);
  EXPECT_EQ(s.InstOsType, 1);
  EXPECT_EQ(s.InstEdition, 1);
  EXPECT_EQ(s.InstVersion, "11.0");
  EXPECT_EQ(s.InstRevision, 3);
  EXPECT_EQ(s.IndirName, "指定ディレクトリ : " + product + "/");
  EXPECT_EQ(s.CheckList, (std::vector<std::string>{
                             "*****  ディスク内情報  *****",
                             "ＯＳタイプ : Win32 OS ⇒ ＯＫ",
                             "バージョン : 11.0 ⇒ ＯＫ",
                             "エディション : Orvanix edition ⇒ ＯＫ",
                             "現在リビジョン : (rev.003) ⇒ ＯＫ",
                             "更新ファイル群 :  ⇒ ＯＫ",
                             "",
                             "　↓",
                             "",
                             "更新可能です。「更新実行」を押してください。",
                         }));
  EXPECT_TRUE(s.ExecuteBtn);
  EXPECT_TRUE(s.InBtn);
}

TEST_F(FolderPick, CancelledRefusedOrRejectedPickKeepsTheEarlierOne) {
  StartUpdate(1);
  // A folder counts as a package when it holds brisolk.exe or a file named like the running
  // program. The "made" case tests the second rule, so the name is taken from the application at
  // run time.
  const std::string own_name = ExtractFileName(Application->ExeName);
  struct Case {
    const char* what;
    std::string folder;
    std::vector<std::string> messages, exceptions;
  };
  // The two package copies carry a valid version file, so only the program file in them can cause
  // the refusal. The last two cases fail while the revision is converted: up to three characters
  // after "(rev." are taken, which gives "5)" for "(rev.5)" and an empty text when the line ends
  // there. These end in an exception, not a message box.
  const Case cases[] = {
      {"the update package itself", root_.at("package"), {kPackageRefusal}, {}},
      {"a copy of a package",
       Folder("shipped", {{"brisolk.exe", ""}, {"version", kVersion11Rev3}}),
       {kPackageRefusal},
       {}},
      {"a package made here",
       Folder("made", {{own_name, ""}, {"version", kVersion11Rev3}}),
       {kPackageRefusal},
       {}},
      {"no version file", Folder("empty", {{"bin/pc11/korvo.exe", ""}}), {kNotAnInstallation}, {}},
      {"a version folder", Folder("folder", {{"version/", ""}}), {kNotAnInstallation}, {}},
      {"a missing folder", root_.at("missing"), {kNotAnInstallation}, {}},
      {"revision not a number",
       Folder("rev5", {{"version", "a b c orvanix\nversion11.0 (rev.5)\n"}}),
       {},
       {"'5)' は整数ではありません"}},
      {"revision without digits",
       Folder("rev", {{"version", "a b c orvanix\nversion11.0 (rev.\n"}}),
       {},
       {"'' は整数ではありません"}},
  };

  const std::string accepted = GoodInstallation("accepted");
  Pick(accepted);
  // The state after an accepted pick is the reference for all that follows. As it has `ExecuteBtn`
  // enabled and every field filled, a rejected pick that cleared or half replaced something would
  // show as a difference.
  const PickState before = StateOf(*form_);
  ASSERT_TRUE(before.ExecuteBtn);

  Pick(std::nullopt);
  EXPECT_EQ(StateOf(*form_), before) << "cancelled";
  for (const Case& c : cases) {
    dialogs_->messages.clear();
    dialogs_->exceptions.clear();
    Pick(c.folder);
    EXPECT_EQ(dialogs_->messages, c.messages) << c.what;
    EXPECT_EQ(dialogs_->exceptions, c.exceptions) << c.what;
    EXPECT_EQ(StateOf(*form_), before) << c.what;
  }
  // The accepted pick and the cancelled one make 2, and each case adds one, so no refusal opens
  // the dialog a second time by itself.
  EXPECT_EQ(dialogs_->folder_dialogs, 2 + static_cast<int>(std::size(cases)));
  // The message boxes carry the application's title.
  for (const std::string& title : dialogs_->titles) EXPECT_EQ(title, Application->Title);
}

TEST_F(FolderPick, VersionFileLines) {
  StartUpdate(1);
  struct Case {
    std::string text;
    int edition;
    const char* version;
    int revision;
  };
  // The edition comes from the fourth word of the first line, case-sensitively, and characters
  // after the name do not matter: "orvanix2" gives 1, "Orvanix" gives 0. The version is the text
  // after "version" up to the blank, possibly empty, or "unknown" without that word. The revision
  // takes three characters after "(rev.", so "(rev.1234)" gives 123 and "(rev.-01)" gives -1, the
  // same value as no revision at all.
  const Case cases[] = {
      {"a b c orvanix\nversion11.0 (rev.005)\n", 1, "11.0", 5},
      {"a b c orvanix-x\nversion11.0 (rev.005)\n", 1, "11.0", 5},
      {"a b c orvanix2\n", 1, "unknown", -1},
      {"a b c Orvanix\n", 0, "unknown", -1},
      {"a b c pelsinor\n", 2, "unknown", -1},
      {"a b c quardane\n", 3, "unknown", -1},
      {"a b c rethel\n", 4, "unknown", -1},
      {"a b c\nversion11.0 (rev.005)\n", 0, "11.0", 5},  // three words
      {"x\nversion (rev.005)\n", 0, "", 5},
      {"x\nver11.0 (rev.005)\n", 0, "unknown", 5},
      {"x\nversion11.0 rev.005\n", 0, "11.0", -1},
      {"x\nversion11.0 (rev.-01)\n", 0, "11.0", -1},
      {"x\nversion11.0 (rev.1234)\n", 0, "11.0", 123},
      {"x\nversion12.1\n", 0, "12.1", -1},
      {"a b c orvanix\r\nversion11.0 (rev.007)\r\n", 1, "11.0", 7},
      {"a b c quardane\n", 3, "unknown", -1},  // one line
      {"", 0, "unknown", -1},                  // empty
  };
  // All cases write to the same folder, so every pick has to read the file again. Values left from
  // the case before would show, for example a revision of 5 where -1 is expected.
  for (const Case& c : cases) {
    const std::string product = Folder("product", {{"version", c.text}});
    Pick(product);
    const PickState s = StateOf(*form_);
    EXPECT_EQ(s.InstEdition, c.edition) << c.text;
    EXPECT_EQ(s.InstVersion, c.version) << c.text;
    EXPECT_EQ(s.InstRevision, c.revision) << c.text;
    // Unknown values do not refuse the pick. The folder is accepted as long as the version file
    // can be read and its revision converts.
    EXPECT_TRUE(s.InstChecked);
  }
  EXPECT_TRUE(dialogs_->messages.empty());
  EXPECT_TRUE(dialogs_->exceptions.empty());
}

// The probes and the version file follow the edition the update is for.
TEST_F(FolderPick, ProbesFollowTheUpdateEdition) {
  StartUpdate(1);
  struct Case {
    int update_edition;
    std::vector<std::pair<std::string, std::string>> files;
    int os_type;
  };
  const std::pair<std::string, std::string> version{"version", kVersion11Rev3};
  const std::pair<std::string, std::string> version_txt{"version.txt",
                                                        "a b c rethel\nversion11.0 (rev.003)\n"};
  // Edition 4 looks for DFORMD.DLL (type 1), then libmmd.dll (type 2). The other editions tried
  // here look for korvo.exe in bin/pc11 (type 1), then in bin/pc11_64 (type 2). With neither found
  // the type is 0, and files that belong to the other scheme are ignored.
  const Case cases[] = {
      {1,
       {version, {"bin/pc11/korvo.exe", ""}, {"bin/pc11_64/korvo.exe", ""}},
       1},  // the first wins
      {1, {version, {"bin/pc11_64/korvo.exe", ""}}, 2},
      {1, {version}, 0},  // 0 again after an earlier 2
      {0, {version, {"bin/pc11/korvo.exe", ""}}, 1},
      {3,
       {version, {"bin/pc11/korvo.exe/", ""}, {"bin/pc11_64/korvo.exe", ""}},
       2},  // a folder is no file
      {1, {version, {"DFORMD.DLL", ""}, {"libmmd.dll", ""}}, 0},
      {1,
       {version, {"brisolk.exe/", ""}, {"bin/pc11/korvo.exe", ""}},
       1},  // a folder "brisolk.exe" is no package
      {4, {version_txt, {"DFORMD.DLL", ""}, {"libmmd.dll", ""}}, 1},
      {4, {version_txt, {"libmmd.dll", ""}}, 2},
      {4, {version_txt, {"bin/pc11/korvo.exe", ""}}, 0},
  };
  // Gives each case a folder of its own, since `Folder` would leave the probe files of earlier
  // cases in a shared one. It is raised before the expectations, so their messages count the cases
  // from 1.
  int n = 0;
  for (const Case& c : cases) {
    // Overrides the edition read from the package, so one started form serves all cases.
    MainFormFields{*form_}.UpdEdition() = c.update_edition;
    const std::string product = Folder("product" + std::to_string(n++), c.files);
    Pick(product);
    const PickState s = StateOf(*form_);
    EXPECT_EQ(s.InstDir, product + "/") << n;
    EXPECT_EQ(s.InstOsType, c.os_type) << n;
    EXPECT_EQ(s.VersionFilePath, product + (c.update_edition == 4 ? "/version.txt" : "/version"))
        << n;
  }
  EXPECT_TRUE(dialogs_->messages.empty());

  // The server edition reads only "version.txt".
  MainFormFields{*form_}.UpdEdition() = 4;
  Pick(Folder("server", {version, {"DFORMD.DLL", ""}}));
  EXPECT_EQ(dialogs_->messages, std::vector<std::string>{kNotAnInstallation});
}

// The version file, the probes and the package test are looked up beneath the
// picked folder: a link that stays inside, relative or absolute, is followed;
// one that leads outside is not, so nothing outside the folder is read.
TEST_F(FolderPick, LinksLeadingOutsideThePickedFolderAreNotFollowed) {
  StartUpdate(1);
  // The link targets outside are real and valid files. Following one of them would succeed and
  // change the result, so a refusal cannot be mistaken for a dangling link.
  Folder("outside", {{"version", kVersion11Rev3}, {"korvo.exe", ""}, {"brisolk.exe", ""}});
  namespace fs = std::filesystem;
  const auto product = [&](const std::string& name,
                           const std::vector<std::pair<std::string, std::string>>& links) {
    const std::string folder = Folder(name, {{"version", kVersion11Rev3}, {"bin/pc11/", ""}});
    for (const auto& [link, target] : links) {
      // `create_symlink` fails when the name is taken, as "version" is here, so the plain file
      // goes first. Removing a name that does not exist is no error.
      fs::remove(folder + "/" + link);
      fs::create_symlink(target, folder + "/" + link);
    }
    return folder;
  };
  struct Case {
    const char* what;
    std::string folder;
    std::vector<std::string> messages;
    int os_type;  // when the pick is accepted
  };
  // Relative targets count from the folder that holds the link: from d/bin/pc11,
  // "../../../outside/korvo.exe" climbs to the scratch folder, while "../../version" in case "e"
  // stops at the picked folder. Case "k" names a file that does lie inside, but its path leaves
  // the folder on the way and is refused. In "f" the outside installer is not seen, so the folder
  // does not count as a package and the pick is accepted.
  const Case cases[] = {
      {"a version file outside",
       product("a", {{"version", "../outside/version"}}),
       {kNotAnInstallation},
       0},
      {"a version file by an absolute link",
       product("b", {{"version", root_.at("outside/version")}}),
       {kNotAnInstallation},
       0},
      {"a version file inside", product("c", {{"version", "bin/../version.real"}}), {}, 0},
      {"a probe outside",
       product("d", {{"bin/pc11/korvo.exe", "../../../outside/korvo.exe"}}),
       {},
       0},
      {"a probe inside", product("e", {{"bin/pc11/korvo.exe", "../../version"}}), {}, 1},
      {"an installer outside", product("f", {{"brisolk.exe", "../outside/brisolk.exe"}}), {}, 0},
      // absolute links to places inside the picked folder are followed
      {"a version file by an absolute link inside",
       product("g", {{"version", root_.at("g/version.real")}}),
       {},
       0},
      {"a probe by an absolute link inside",
       product("h", {{"bin/pc11/korvo.exe", root_.at("h/version")}}),
       {},
       1},
      {"a program folder by an absolute link inside",
       product("i", {{"bin/pc11_64", root_.at("i/real64")}}),
       {},
       2},
      {"an installer by an absolute link inside",
       product("j", {{"brisolk.exe", root_.at("j/version")}}),
       {kPackageRefusal},
       0},
      {"a version file by an absolute link out and back in",
       product("k", {{"version", root_.at("k/../k/version.real")}}),
       {kNotAnInstallation},
       0},
  };
  // Links may be created before their targets exist, so the targets are added here, ahead of the
  // first pick. For "i" the probe then finds bin/pc11_64/korvo.exe through the linked folder,
  // which gives type 2.
  write_file(root_.at("c/version.real"), kVersion11Rev3);
  write_file(root_.at("g/version.real"), kVersion11Rev3);
  write_file(root_.at("i/real64/korvo.exe"), "");
  write_file(root_.at("k/version.real"), kVersion11Rev3);
  for (const Case& c : cases) {
    dialogs_->messages.clear();
    // A value that no probe yields. Without it, an expected 0 could simply be left over from the
    // case before.
    MainFormFields{*form_}.InstOsType() = -1;
    Pick(c.folder);
    EXPECT_EQ(dialogs_->messages, c.messages) << c.what;
    if (c.messages.empty()) {
      const PickState s = StateOf(*form_);
      EXPECT_EQ(s.InstDir, c.folder + "/") << c.what;
      EXPECT_EQ(s.InstOsType, c.os_type) << c.what;
      // Shows that the version file was really read, also where it was reached through a link.
      EXPECT_EQ(s.InstRevision, 3) << c.what;
    }
  }
}

}  // namespace

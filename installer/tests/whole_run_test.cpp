// One whole run of the installer as a user makes it: the program lies in an
// update package, the user picks the product folder, reads the checks,
// executes the update, reads the result window and closes it, and the program
// ends with exit code 0.
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>

#include <filesystem>
#include <string>
#include <vector>

#include "file_fixture.h"

using file_fixture::read_file;
using file_fixture::ScratchFolder;
using file_fixture::write_file;
namespace fs = std::filesystem;

extern char** environ;

namespace {

// Runs `program` with the arguments `args` and the environment extended by
// `extra`; its exit status, or -1 when it did not end normally.
int RunProgram(const std::string& program, const std::vector<std::string>& args,
               const std::vector<std::string>& extra) {
  std::vector<std::string> env_text(extra);
  for (char** e = environ; *e != nullptr; ++e) env_text.push_back(*e);  // the first of a name wins
  std::vector<char*> env;
  for (std::string& e : env_text) env.push_back(e.data());
  env.push_back(nullptr);
  std::vector<std::string> arg_text{program};
  arg_text.insert(arg_text.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (std::string& a : arg_text) argv.push_back(a.data());
  argv.push_back(nullptr);
  pid_t pid = 0;
  if (::posix_spawn(&pid, program.c_str(), nullptr, nullptr, argv.data(), env.data()) != 0)
    return -1;
  int status = 0;
  if (::waitpid(pid, &status, 0) != pid) return -1;
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// One whole run with the command line `args`.
void RunWholeUpdate(const std::vector<std::string>& args) {
  ScratchFolder root;
  const std::string package = root.at("package") + "/";
  const std::string product = root.at("product");
  // The update package: the program beside its description and the files.
  write_file(package + "zr_upd.ini", "# an update to revision 5\n"
                                     "ZR_OSTYPE 2\nZR_VERSION 11.0\nZR_REVISION 5\nZR_EDITION 1\n"
                                     "ZR_DIR 1\nbin\\plugins\n"
                                     "ZR_NEW 1\nbin\\plugins\\extra.dll\n"
                                     "ZR_UPD 1\nbin\\pc11_64\\korvo.exe\n"
                                     "ZR_END\n");
  write_file(package + "bin/plugins/extra.dll", "extra, new");
  write_file(package + "bin/pc11_64/korvo.exe", "korvo, revision 5");
  fs::copy_file(WHOLE_RUN_DRIVER, package + "brisolk");
  // An installed 64-bit Orvanix 11.0 at revision 3.
  write_file(product + "/bin/pc11_64/korvo.exe", "korvo, revision 3");
  write_file(product + "/version", "VELDRIMANO KOSTEV 11.0 orvanix\nversion11.0 (rev.003)\n");
  // A lock folder of its own, so no other copy of the installer is in the way.
  fs::create_directories(root.at("runtime"));
  fs::permissions(root.at("runtime"), fs::perms(0700));

  const std::string pictures[] = {std::string(PICTURES_DIR) + "/whole_run_main_window.png",
                                  std::string(PICTURES_DIR) + "/whole_run_result_window.png"};
  for (const std::string& picture : pictures) fs::remove(picture);
  const std::string report = root.at("report.txt");
  ASSERT_EQ(RunProgram(package + "brisolk", args,
                       {"QT_QPA_PLATFORM=offscreen", "XDG_RUNTIME_DIR=" + root.at("runtime"),
                        "BRISOLK_DRIVER_PRODUCT=" + product, "BRISOLK_DRIVER_REPORT=" + report}),
            0);

  EXPECT_EQ(read_file(report),
            "== main window\n"
            "title: VELDRIMANO KOSTEV 更新プログラム / VELDRIMANO KOSTEV 更新プログラム\n"
            "direction: left to right\n"
            "*****  VELDRIMANO KOSTEV  *****\n"
            "更新可能ＯＳ : Win64 OS\n"
            "更新可能バージョン : 11.0\n"
            "更新可能エディション : Orvanix edition\n"
            "更新後リビジョン : -> (rev.005)\n"
            "更新ディレクトリ数 : 1\n"
            "更新ファイル数 : 新規 - 1\n"
            "　　　　　　　 : 入替 - 1\n"
            "execute enabled: 0\n"
            "== folder dialog\n"
            "== after the pick\n"
            "指定ディレクトリ : " +
                product +
                "/\n"
                "*****  ディスク内情報  *****\n"
                "ＯＳタイプ : Win64 OS ⇒ ＯＫ\n"
                "バージョン : 11.0 ⇒ ＯＫ\n"
                "エディション : Orvanix edition ⇒ ＯＫ\n"
                "現在リビジョン : (rev.003) ⇒ ＯＫ\n"
                "更新ファイル群 :  ⇒ ＯＫ\n"
                "\n"
                "　↓\n"
                "\n"
                "更新可能です。「更新実行」を押してください。\n"
                "execute enabled: 1\n"
                "== result window\n"
                "更新結果リスト\n"
                "###  更新結果  ###\n"
                "ディレクトリ更新数 : 1\n"
                "  ディレクトリ作成に成功しました ( bin\\plugins )\n"
                "新規ファイル　ファイル数 : 1\n"
                "  コピーに成功しました ( extra.dll )\n"
                "入替ファイル　ファイル数 : 1\n"
                "  コピーに成功しました ( korvo.exe )\n"
                "\n"
                "更新に成功しました\n"
                "== after the result window\n"
                "main window showing: 0\n");
  EXPECT_EQ(read_file(product + "/bin/plugins/extra.dll"), "extra, new");
  EXPECT_EQ(read_file(product + "/bin/pc11_64/korvo.exe"), "korvo, revision 5");
  for (const std::string& picture : pictures) EXPECT_GT(fs::file_size(picture), 0u) << picture;
}

// The plain run, then one with Qt's own options on the command line, which the
// program ignores as it ignores every argument (-qwindowtitle would retitle
// the window, -reverse mirror it). One test, as both runs save the pictures.
TEST(WholeRun, PickExecuteCloseEndsWithExitCodeZero) {
  RunWholeUpdate({});
  RunWholeUpdate(
      {"-reverse", "-qwindowtitle", "Other title", "-platform", "minimal", "zr_upd.ini"});
}

}  // namespace

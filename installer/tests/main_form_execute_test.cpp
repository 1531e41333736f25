// The execution against real folders, and the result window.
#include <gtest/gtest.h>

#include <QTimer>
#include <sys/stat.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "file_fixture.h"
#include "test_support.h"

using file_fixture::AsUnprivilegedUser;
using file_fixture::FolderSwapper;
using file_fixture::names_in;
using file_fixture::read_file;
using file_fixture::ScratchFolder;
using file_fixture::tree_of;
using file_fixture::write_file;
namespace fs = std::filesystem;
using Lines = std::vector<std::string>;

namespace {

// Sets the count apart from the names, so a test can pair a count of zero or below with names that
// must then stay unused. Entries beyond `names` keep what they held before, so a caller whose
// count is larger than its list would expose those older entries.
void SetList(FileList& list, int count, const Lines& names) {
  list.Count = count;
  for (size_t i = 0; i < names.size(); ++i) list.Names[i] = names[i];
}

// Runs the execution of `form` and returns the result window's lines as it
// showed them; the user then closes it with its button.
Lines ExecuteAndClose(TMainForm& form) {
  // The timer has to be queued before the click, because the call that runs the execution returns
  // only once the result window is closed. A zero timeout fires on the next pass of an event loop,
  // here the one that serves the open window. The callback holds references to these locals, so it
  // must run before the function returns.
  Lines shown;
  bool showing = false;
  QTimer::singleShot(0, [&] {
    showing = ResultForm->Showing();
    shown = LinesOf(*ResultForm->ResultList->Lines);
    ResultForm->BitBtn1->Click();
  });
  form.ExecuteBtnClick(&form);
  // `showing` starts out false, so this fails both when the callback did not run during the
  // execution and when it ran while the result window was not on screen.
  EXPECT_TRUE(showing);
  return shown;
}

// The package lies in root/package/, the product folder in root/site/product/,
// so an entry that climbs out of either lands in a different place.
class Execution : public ::testing::Test {
 protected:
  // The folders come first because the form is created for the package folder. The global
  // `ResultForm` must exist before a test executes, since `ExecuteAndClose` reads it. Picking the
  // folder and setting `InstChecked` through the fields replaces the dialog and the version file,
  // so the tests need neither.
  void SetUp() override {
    fs::create_directories(root_.at("package"));
    fs::create_directories(root_.at("site/product"));
    ResultForm = new TResultForm(Application);
    form_ = CreateMainFormIn(package());
    MainFormFields f{*form_};
    f.PickFolder(product());
    f.InstChecked() = true;
    form_->Show();
  }
  // Runs while `root_` and `dialogs_` still exist, as members are destroyed after it. The global
  // is set back to null so that no later test finds a pointer to a deleted window.
  void TearDown() override {
    delete form_;
    delete ResultForm;
    ResultForm = nullptr;
  }

  // Both paths end in '/', so tests append relative names directly.
  std::string package() const { return root_.folder() + "package/"; }
  std::string product() const { return root_.folder() + "site/product/"; }
  // The accessor is a temporary, but what it hands out refers to the form's own state. A list
  // filled through one call is therefore what the execution sees and what a later call reads.
  MainFormFields fields() { return MainFormFields{*form_}; }

  Lines Execute() { return ExecuteAndClose(*form_); }

  ScratchFolder root_;
  ScriptedDialogsScope dialogs_;
  TMainForm* form_ = nullptr;
};

// The entries are handled in list order, and one failure does not stop the rest. "new\\sub" works
// only because "new" stands before it, while "missing\\sub" fails because a missing parent is not
// created along the way. A folder that is already there is reported as skipped.
TEST_F(Execution, FoldersAreSkippedCreatedOrFailed) {
  fs::create_directories(product() + "exists");
  const std::string absolute = root_.at("absolute");
  SetList(fields().DirList(), 7,
          {"exists", "new", "new\\sub", "missing\\sub", "..\\outside", absolute, "\\rooted"});
  const Lines shown = Execute();

  EXPECT_EQ(shown, (Lines{
                       "###  更新結果  ###",
                       "ディレクトリ更新数 : 7",
                       "  ディレクトリ作成をスキップしました ( exists )",
                       "  ディレクトリ作成に成功しました ( new )",
                       "  ディレクトリ作成に成功しました ( new\\sub )",
                       "  ディレクトリ作成に失敗しました ( missing\\sub )",
                       "  ディレクトリ作成に失敗しました ( ..\\outside )",
                       "  ディレクトリ作成に失敗しました ( " + absolute + " )",
                       "  ディレクトリ作成に失敗しました ( \\rooted )",
                       "新規ファイル　ファイル数 : 0",
                       "入替ファイル　ファイル数 : 0",
                       "",
                       "更新に失敗したファイルがあります",
                   }));
  // The four failures are "missing\\sub", "..\\outside", the absolute path and "\\rooted". The
  // skipped "exists" is not counted, although the verdict line above already turns negative with a
  // single failure.
  EXPECT_EQ(fields().FailCount(), 4);
  EXPECT_TRUE(fs::is_directory(product() + "new/sub"));
  EXPECT_FALSE(fs::exists(product() + "missing"));
  // Taken from the package folder, "..\\outside" would appear in root/, next to any folder made
  // from the absolute entry. Taken from the product folder it would appear in root/site/. The two
  // listings together cover these cases.
  EXPECT_EQ(names_in(root_.path()), (Lines{"package", "site"}));
  EXPECT_EQ(names_in(root_.at("site")), (Lines{"product"}));
}

TEST_F(Execution, FilesAreCopiedOverwrittenOrFailed) {
  write_file(package() + "bin/pc11/a.dll", "a new");
  write_file(package() + "b.txt", "b new");
  write_file(package() + "nodir/c.dll", "c");
  // The package's file is executable and the installed one is not, so the mode check at the end
  // can tell whether the replacement took over the source's permissions (0755) or kept the
  // target's (0644).
  write_file(package() + "bin/korvo.exe", "korvo new");
  fs::permissions(package() + "bin/korvo.exe", fs::perms(0755));
  // Both files really exist where the climbing and the absolute entry point. Their copies
  // therefore fail because of where the names lead, and not because there is no source to read.
  write_file(root_.at("escaped.dll"), "outside the package");
  write_file(root_.at("absolute.dll"), "outside the package");
  fs::create_directories(product() + "bin/pc11");
  write_file(product() + "b.txt", "b old");
  write_file(product() + "bin/korvo.exe", "korvo old");
  fs::permissions(product() + "bin/korvo.exe", fs::perms(0644));

  // The names use backslashes and are looked up below the package folder, then written to the same
  // relative place below the product folder. The log shows just the last part, so
  // "bin\\pc11\\a.dll" is reported as "a.dll".
  SetList(fields().NewList(), 5,
          {"bin\\pc11\\a.dll", "b.txt", "nodir\\c.dll", "missing.dll", "..\\escaped.dll"});
  SetList(fields().UpdList(), 2, {"bin\\korvo.exe", root_.at("absolute.dll")});
  const Lines shown = Execute();

  EXPECT_EQ(shown,
            (Lines{
                "###  更新結果  ###",
                "ディレクトリ更新数 : 0",
                "新規ファイル　ファイル数 : 5",
                "  コピーに成功しました ( a.dll )",
                "  コピーに成功しました ( b.txt )",
                "  コピーに失敗しました ( c.dll )",  // its folder is neither there nor listed
                "  コピーに失敗しました ( missing.dll )",
                "  コピーに失敗しました ( escaped.dll )",
                "入替ファイル　ファイル数 : 2",
                "  コピーに成功しました ( korvo.exe )",
                "  コピーに失敗しました ( absolute.dll )",
                "",
                "更新に失敗したファイルがあります",
            }));
  // Three new files fail (c.dll, missing.dll, escaped.dll) and one replacement (absolute.dll), so
  // the count runs across both lists: 3 + 1 = 4.
  EXPECT_EQ(fields().FailCount(), 4);
  EXPECT_EQ(read_file(product() + "bin/pc11/a.dll"), "a new");
  EXPECT_EQ(read_file(product() + "b.txt"), "b new");
  EXPECT_EQ(read_file(product() + "bin/korvo.exe"), "korvo new");
  EXPECT_EQ(fs::status(product() + "bin/korvo.exe").permissions(), fs::perms(0755));
  // A failed copy leaves nothing behind: no empty missing.dll, no nodir folder made on the way and
  // no escaped.dll.
  EXPECT_EQ(names_in(product()), (Lines{"b.txt", "bin"}));
  EXPECT_EQ(names_in(root_.at("site")), (Lines{"product"}));
  EXPECT_EQ(read_file(root_.at("absolute.dll")), "outside the package");
}

// The count lines print the number as it was given, even when negative, while the entries are not
// touched. The file is really present in the package, so a loop that ran even once would copy it
// and show up in the product folder. With no step attempted, the failure count stays 0 and the
// verdict is success.
TEST_F(Execution, CountsOfZeroOrLessHandleNothing) {
  SetList(fields().DirList(), -2, {"would-be-folder"});
  SetList(fields().NewList(), 0, {"would-be-file"});
  SetList(fields().UpdList(), -5, {"would-be-file"});
  write_file(package() + "would-be-file", "x");
  EXPECT_EQ(Execute(), (Lines{
                           "###  更新結果  ###",
                           "ディレクトリ更新数 : -2",
                           "新規ファイル　ファイル数 : 0",
                           "入替ファイル　ファイル数 : -5",
                           "",
                           "更新に成功しました",
                       }));
  EXPECT_EQ(fields().FailCount(), 0);
  EXPECT_TRUE(names_in(product()).empty());
}

TEST_F(Execution, ReadOnlyTargetFolderFailsAndKeepsItsFiles) {
  write_file(package() + "locked/a.dll", "new");
  write_file(package() + "free.dll", "new");
  write_file(product() + "locked/a.dll", "old");
  // The product folder is opened to everybody so that free.dll can be created there by the
  // unprivileged user. Only the folder "locked" (0555, no write bit) stands in the way, which
  // limits the expected failures to the two entries below it.
  fs::permissions(product(), fs::perms(0777));
  fs::permissions(product() + "locked", fs::perms(0555));
  SetList(fields().DirList(), 1, {"locked\\sub"});
  SetList(fields().NewList(), 2, {"locked\\a.dll", "free.dll"});
  Lines shown;
  {
    // Root is not held back by permission bits, so the execution has to run as another user for
    // 0555 to matter. The inner block ends the switch before the expectations and the teardown
    // touch the folders.
    AsUnprivilegedUser as_user;
    shown = Execute();
  }
  EXPECT_EQ(shown, (Lines{
                       "###  更新結果  ###",
                       "ディレクトリ更新数 : 1",
                       "  ディレクトリ作成に失敗しました ( locked\\sub )",
                       "新規ファイル　ファイル数 : 2",
                       "  コピーに失敗しました ( a.dll )",
                       "  コピーに成功しました ( free.dll )",
                       "入替ファイル　ファイル数 : 0",
                       "",
                       "更新に失敗したファイルがあります",
                   }));
  EXPECT_EQ(fields().FailCount(), 2);
  // The failed steps leave the folder as it was: no "sub", no partial file beside a.dll, and the
  // old content still in place. free.dll, listed after the failure, is copied all the same.
  EXPECT_EQ(names_in(product() + "locked"), Lines{"a.dll"});
  EXPECT_EQ(read_file(product() + "locked/a.dll"), "old");
  EXPECT_EQ(read_file(product() + "free.dll"), "new");
}

// Links in the package or the product folder: one that stays inside its
// folder, relative or absolute, is followed; one that leads outside (or to
// /proc) fails its step and nothing outside is read or written; the same for
// root and for a user.
class ExecutionWithLinks : public Execution, public ::testing::WithParamInterface<bool> {};

// Each entry meets one kind of link, on the source side (package), on the target side (product),
// or in a folder on the way. The lists are set up so that allowed and refused entries alternate,
// and a refusal must not affect the entries after it.
TEST_P(ExecutionWithLinks, NothingOutsideTheFoldersIsReadOrWritten) {
  const std::string outside = root_.at("outside");
  write_file(outside + "/secret", "outside");
  write_file(package() + "plug/p.dll", "p");
  write_file(package() + "inlink/q.dll", "q");
  write_file(package() + "real.dll", "real");
  write_file(package() + "cur.dll", "cur new");
  // The target of this copy is a link to outside/evil.dll, which does not exist. Writing through
  // the link would create that file, and the listing of the outside folder would show it.
  write_file(package() + "evil.dll", "evil");
  fs::create_directories(product() + "bin");
  write_file(product() + "bin/cur.dll", "cur old");
  fs::permissions(product() + "bin/cur.dll", fs::perms(0666));
  for (const std::string& folder : {outside, product(), product() + "bin", package()})
    fs::permissions(folder, fs::perms(0777));  // open to the user too: only the links stop a step
  fs::create_symlink(outside, product() + "plug");
  fs::create_symlink(outside, product() + "linkdir");
  // "inlink" and "absdir" both end in the product's own bin folder, one by a relative and one by
  // an absolute target. What is made or copied through them must therefore turn up in bin: made,
  // q.dll, made2 and r.dll.
  fs::create_symlink("bin", product() + "inlink");
  fs::create_symlink("bin/cur.dll", product() + "cur.dll");
  fs::create_symlink(outside + "/evil.dll", product() + "evil.dll");
  fs::create_symlink(outside + "/secret", package() + "passwd.dll");
  fs::create_symlink("/proc/self/environ", package() + "env.dll");
  fs::create_symlink("real.dll", package() + "alias.dll");
  // A plain blocking open of a FIFO for reading waits until a writer appears, and there is none
  // here. The entry thus also checks that the execution reports a failure and goes on without
  // hanging.
  ASSERT_EQ(::mkfifo((package() + "fifo.dll").c_str(), 0666), 0);
  // absolute links that stay inside their folder
  write_file(package() + "absdir/r.dll", "r");
  fs::create_symlink(product() + "bin", product() + "absdir");
  fs::create_symlink(package() + "real.dll", package() + "abs.dll");
  SetList(fields().DirList(), 3, {"linkdir\\made", "inlink\\made", "absdir\\made2"});
  SetList(fields().NewList(), 8,
          {"plug\\p.dll", "passwd.dll", "env.dll", "fifo.dll", "alias.dll", "inlink\\q.dll",
           "absdir\\r.dll", "abs.dll"});
  SetList(fields().UpdList(), 2, {"cur.dll", "evil.dll"});
  Lines shown;
  {
    // Held by pointer because the switch of user is wanted for one of the two parameter values
    // only. It ends with this block, so the expectations run under the original user.
    std::unique_ptr<AsUnprivilegedUser> user;
    if (GetParam()) user = std::make_unique<AsUnprivilegedUser>();
    shown = Execute();
  }
  EXPECT_EQ(shown, (Lines{
                       "###  更新結果  ###",
                       "ディレクトリ更新数 : 3",
                       "  ディレクトリ作成に失敗しました ( linkdir\\made )",
                       "  ディレクトリ作成に成功しました ( inlink\\made )",
                       "  ディレクトリ作成に成功しました ( absdir\\made2 )",
                       "新規ファイル　ファイル数 : 8",
                       "  コピーに失敗しました ( p.dll )",
                       "  コピーに失敗しました ( passwd.dll )",
                       "  コピーに失敗しました ( env.dll )",
                       "  コピーに失敗しました ( fifo.dll )",  // no regular file
                       "  コピーに成功しました ( alias.dll )",
                       "  コピーに成功しました ( q.dll )",
                       "  コピーに成功しました ( r.dll )",
                       "  コピーに成功しました ( abs.dll )",
                       "入替ファイル　ファイル数 : 2",
                       "  コピーに成功しました ( cur.dll )",
                       "  コピーに失敗しました ( evil.dll )",
                       "",
                       "更新に失敗したファイルがあります",
                   }));
  // One folder (linkdir\\made), four new files (p.dll, passwd.dll, env.dll, fifo.dll) and one
  // replacement (evil.dll): 1 + 4 + 1 = 6.
  EXPECT_EQ(fields().FailCount(), 6);
  EXPECT_EQ(names_in(outside), Lines{"secret"});
  EXPECT_EQ(read_file(outside + "/secret"), "outside");
  EXPECT_EQ(names_in(product()), (Lines{"abs.dll", "absdir", "alias.dll", "bin", "cur.dll",
                                        "evil.dll", "inlink", "linkdir", "plug"}));
  EXPECT_EQ(names_in(product() + "bin"), (Lines{"cur.dll", "made", "made2", "q.dll", "r.dll"}));
  EXPECT_EQ(read_file(product() + "alias.dll"), "real");
  EXPECT_EQ(read_file(product() + "abs.dll"), "real");
  EXPECT_EQ(read_file(product() + "bin/r.dll"), "r");
  // The new content has gone through the link into bin/cur.dll, and the link itself is still a
  // link. Replacing the link with a regular file would pass the log check but fail these two
  // lines.
  EXPECT_EQ(read_file(product() + "bin/cur.dll"), "cur new");
  EXPECT_TRUE(fs::is_symlink(product() + "cur.dll"));
}

INSTANTIATE_TEST_SUITE_P(RootAndUser, ExecutionWithLinks, ::testing::Bool(),
                         [](const auto& info) { return info.param ? "AsUser" : "AsRoot"; });

// Someone who may write beside the package and the product folder exchanges
// each with a link to a folder elsewhere, again and again, from just after
// the pick to the end of the execution: every whole update still checks,
// reads and writes the two folders as they were opened, and nothing elsewhere
// changes.
TEST(SwappedFolders, WholeUpdatesStayInTheFoldersOpenedFirst) {
  ScratchFolder root;
  const std::string package = root.at("package");
  const std::string product = root.at("product");
  // The twin folders have the same layout and differ only in the text of their files. An update
  // that slipped into the wrong one would still succeed and log the same lines, and only the
  // content would tell.
  for (const std::string name : {"package", "package_elsewhere"}) {
    write_file(root.at(name + "/zr_upd.ini"),
               "ZR_OSTYPE 1\nZR_VERSION 11.0\nZR_REVISION 5\nZR_EDITION 1\nZR_DIR 1\nmade\n"
               "ZR_NEW 1\nmade\\n.dll\nZR_UPD 1\nbin\\u.dll\n");
    write_file(root.at(name + "/made/n.dll"), "n from " + name);
    write_file(root.at(name + "/bin/u.dll"), "u from " + name);
  }
  for (const std::string name : {"product", "product_elsewhere"}) {
    write_file(root.at(name + "/version"),
               "VELDRIMANO KOSTEV for orvanix\nversion11.0 (rev.003)\n");
    write_file(root.at(name + "/bin/pc11/korvo.exe"), "");
    write_file(root.at(name + "/bin/u.dll"), "u of " + name);
  }
  fs::create_symlink(root.at("package_elsewhere"), root.at("package_swap"));
  fs::create_symlink(root.at("product_elsewhere"), root.at("product_swap"));
  // Taken once before the first round and compared after the last, so a change made in any of the
  // rounds is caught.
  const auto elsewhere = tree_of(root.at("package_elsewhere"));
  const auto product_elsewhere = tree_of(root.at("product_elsewhere"));

  ScriptedDialogsScope dialogs;
  ResultForm = new TResultForm(Application);
  // The outcome of a race depends on timing, hence many rounds with a new form each. The two lines
  // below undo the previous round: with "made" still there the log would say skipped instead of
  // created, and with u.dll already updated its check would prove nothing.
  for (int round = 0; round < 20; ++round) {
    fs::remove_all(product + "/made");
    write_file(product + "/bin/u.dll", "u of product");
    std::unique_ptr<TMainForm> form(CreateMainFormIn(package + "/"));
    form->Show();
    dialogs->folders.push_back(product);
    form->InBtn->Click();
    ASSERT_TRUE(form->ExecuteBtn->Enabled);
    Lines checks, shown;
    {
      FolderSwapper swapper(
          {{package, root.at("package_swap")}, {product, root.at("product_swap")}});
      form->FormShow(form.get());
      checks = LinesOf(*form->CheckList->Lines);
      shown = ExecuteAndClose(*form);
    }
    EXPECT_EQ(checks.at(5), "更新ファイル群 :  ⇒ ＯＫ") << round;
    EXPECT_EQ(shown, (Lines{
                         "###  更新結果  ###",
                         "ディレクトリ更新数 : 1",
                         "  ディレクトリ作成に成功しました ( made )",
                         "新規ファイル　ファイル数 : 1",
                         "  コピーに成功しました ( n.dll )",
                         "入替ファイル　ファイル数 : 1",
                         "  コピーに成功しました ( u.dll )",
                         "",
                         "更新に成功しました",
                     }))
        << round;
    EXPECT_EQ(read_file(product + "/made/n.dll"), "n from package") << round;
    EXPECT_EQ(read_file(product + "/bin/u.dll"), "u from package") << round;
  }
  delete ResultForm;
  ResultForm = nullptr;
  EXPECT_EQ(tree_of(root.at("package_elsewhere")), elsewhere);
  EXPECT_EQ(tree_of(root.at("product_elsewhere")), product_elsewhere);
  EXPECT_TRUE(dialogs->messages.empty());
  EXPECT_TRUE(dialogs->exceptions.empty());
}

TEST_F(Execution, EndsWithTheLogsReleasedAndTheMainWindowClosed) {
  write_file(package() + "new/a.dll", "a");
  write_file(package() + "bin/b.dll", "b");
  write_file(product() + "bin/b.dll", "old b");
  SetList(fields().DirList(), 1, {"new"});
  SetList(fields().NewList(), 1, {"new\\a.dll"});
  SetList(fields().UpdList(), 1, {"bin\\b.dll"});
  ASSERT_TRUE(form_->Showing());

  EXPECT_EQ(Execute(), (Lines{
                           "###  更新結果  ###",
                           "ディレクトリ更新数 : 1",
                           "  ディレクトリ作成に成功しました ( new )",
                           "新規ファイル　ファイル数 : 1",
                           "  コピーに成功しました ( a.dll )",
                           "入替ファイル　ファイル数 : 1",
                           "  コピーに成功しました ( b.dll )",
                           "",
                           "更新に成功しました",
                       }));
  EXPECT_EQ(fields().FailCount(), 0);
  EXPECT_EQ(fields().DirLog(), nullptr);
  EXPECT_EQ(fields().NewLog(), nullptr);
  EXPECT_EQ(fields().UpdLog(), nullptr);
  // the result window was given the log in its three parts
  const std::optional<UpdateLog>& log = ResultFormFields{*ResultForm}.Log();
  ASSERT_TRUE(log.has_value());
  // The parts do not split where the headings do. `DirLog` holds only the folder count, the result
  // for each folder opens `NewLog` ahead of the new-file count, and `UpdLog` starts at the
  // replacement count. Shown one after another they give the order seen in the window.
  EXPECT_EQ(LinesOf(log->DirLog), Lines{"ディレクトリ更新数 : 1"});
  EXPECT_EQ(LinesOf(log->NewLog), (Lines{
                                      "  ディレクトリ作成に成功しました ( new )",
                                      "新規ファイル　ファイル数 : 1",
                                      "  コピーに成功しました ( a.dll )",
                                  }));
  EXPECT_EQ(LinesOf(log->UpdLog),
            (Lines{"入替ファイル　ファイル数 : 1", "  コピーに成功しました ( b.dll )"}));
  EXPECT_EQ(log->FailCount, 0);
  EXPECT_FALSE(ResultForm->Showing());
  EXPECT_FALSE(form_->Showing());
  EXPECT_TRUE(dialogs_->messages.empty());
  EXPECT_TRUE(dialogs_->exceptions.empty());
}

// The window lists the log it is given, then an empty line and the verdict;
// shown without a log it lists nothing.
TEST(ResultWindow, ListsTheLogItIsGiven) {
  ScriptedDialogsScope dialogs;
  TResultForm form(nullptr);
  UpdateLog log;
  log.DirLog.Add("d");
  log.NewLog.Add("n1");
  log.NewLog.Add("n2");
  log.UpdLog.Add("u");
  const struct {
    int fail_count;
    const char* verdict;
  } cases[] = {
      {0, "更新に成功しました"},
      {-1, "更新に成功しました"},
      {1, "更新に失敗したファイルがあります"},
      {7, "更新に失敗したファイルがあります"},
  };
  // The same window is used for all cases, so each showing must start from an empty list, or the
  // second case would find the seven lines of the first still there. Zero and negative counts give
  // the success verdict, and counts from 1 up the other one.
  for (const auto& c : cases) {
    log.FailCount = c.fail_count;
    Lines shown;
    QTimer::singleShot(0, [&] {
      shown = LinesOf(*form.ResultList->Lines);
      form.BitBtn1->Click();
    });
    form.ShowLog(log);
    EXPECT_EQ(shown, (Lines{"###  更新結果  ###", "d", "n1", "n2", "u", "", c.verdict}))
        << c.fail_count;
  }
  // Drops the log stored by the last case, whose lines were still in the list. The count of 0
  // below shows that opening the window without a log also clears what an earlier showing left.
  ResultFormFields{form}.Log().reset();
  QTimer::singleShot(0, [&] { form.BitBtn1->Click(); });
  form.ShowModal();
  EXPECT_EQ(form.ResultList->Lines->Count(), 0);
  EXPECT_TRUE(dialogs->exceptions.empty());
}

TEST(ResultWindow, Layout) {
  TResultForm form(nullptr);
  EXPECT_FALSE(ResultFormFields{form}.Log().has_value());
  EXPECT_EQ(form.Caption.Get(), "更新結果リスト");
  EXPECT_EQ(form.ClientWidth.Get(), 396);
  EXPECT_EQ(form.ClientHeight.Get(), 256);
  EXPECT_EQ(form.BorderStyle.Get(), bsDialog);
  EXPECT_EQ(form.FormStyle.Get(), fsStayOnTop);
  EXPECT_EQ(form.Position.Get(), poMainFormCenter);
  const TMemo& memo = *form.ResultList;
  // Comparing the four numbers as one vector reports them together on a mismatch. The memo ends at
  // 8 + 201 = 209, above the button's top at 216, and the button ends at 216 + 33 = 249, inside
  // the client height of 256.
  EXPECT_EQ((std::vector<int>{memo.Left(), memo.Top(), memo.Width(), memo.Height()}),
            (std::vector<int>{8, 8, 377, 201}));
  EXPECT_FALSE(memo.ReadOnly.Get());
  EXPECT_EQ(memo.ScrollBars.Get(), ssNone);
  EXPECT_TRUE(memo.WordWrap.Get());
  const TBitBtn& close = *form.BitBtn1;
  EXPECT_EQ((std::vector<int>{close.Left(), close.Top(), close.Width(), close.Height()}),
            (std::vector<int>{152, 216, 75, 33}));
  EXPECT_EQ(close.Caption.Get(), "閉じる");
  EXPECT_EQ(close.Kind.Get(), bkClose);
}

}  // namespace

/*
 * Runs the installer's main window inside the test process and checks what it reads from a
 * package, what it shows and which buttons it enables. Each test starts from two scratch folders,
 * one for the package and one for the installation, writes a description file and then creates the
 * window, whose constructor reads that file. Tests set the window's fields directly through
 * MainFormFields and call FormShow, which rebuilds both memos, the captions and the enabled states
 * from those fields. The later tests work on the Qt widgets beneath the form: geometry, focus,
 * keys and pictures. Expected texts are compared whole, so a change of wording or line order in
 * the window has to be made here as well.
 */
#include "main_form.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QFont>
#include <QFontMetrics>
#include <QLabel>
#include <QTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTest>
#include <QAbstractTextDocumentLayout>
#include <QTextBlock>
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <memory>

#include "file_fixture.h"
#include "glyphs.h"
#include "test_support.h"

using file_fixture::ScratchFolder;
using file_fixture::write_file;
using Lines = std::vector<std::string>;

namespace {

// These two lines together are the whole update memo when the description can't be used. The two
// below are alternatives: one of them ends the check memo, depending on whether every check
// passed.
const char* const kBroken1 = "更新プログラムが壊れている可能性があります";
const char* const kBroken2 = "更新プログラムを確かめてください";
const char* const kInviting = "更新可能です。「更新実行」を押してください。";
const char* const kRefusing = "更新不可能です。更新不要か環境が合っていません。";

// A main window started from a package folder of its own, with an
// installation folder beside it.
class MainFormTest : public ::testing::Test {
 protected:
  // Writes the description file (unless null) and creates the window.
  TMainForm& Create(const char* ini) {
    // The file has to be in place before the window is created, because the constructor reads it.
    // With null the package stays as it is, so a test can leave the file out or put a pipe or a
    // link in its place.
    if (ini != nullptr) write_file(package_.at("zr_upd.ini"), ini);
    // The new window is built before reset destroys the old one. A reference returned by an
    // earlier Create dangles from here on.
    form_.reset(CreateMainFormIn(package_.folder()));
    return *form_;
  }
  // Wraps the window that form_ holds at this moment, so it has to be fetched again after another
  // Create.
  MainFormFields Fields() { return MainFormFields{*form_}; }

  // A valid update for Win64, version 11.0, revision 5, edition 1 with one
  // replacement file present in the package and in the installation, and an
  // installation that passes every check.
  TMainForm& CreatePassing() {
    // ZR_DIR, ZR_NEW and ZR_UPD each carry a count, followed by that many names on lines of their
    // own. The new file a.dll is listed but not written to the package, and the file check still
    // passes.
    Create("ZR_OSTYPE 2\nZR_VERSION 11.0\nZR_REVISION 5\nZR_EDITION 1\n"
           "ZR_DIR 1\nbin\\new\nZR_NEW 1\nbin\\new\\a.dll\nZR_UPD 1\nbin\\korvo.exe\n");
    // Writing these after the window exists is early enough, since the checks run in FormShow and
    // not in the constructor.
    write_file(package_.at("bin/korvo.exe"), "new");
    write_file(install_.at("bin/korvo.exe"), "old");
    // OS type, version and edition equal those of the description, and the installed revision 3
    // lies below the update's 5. FourSituations shows that this combination passes.
    Accept(2, "11.0", 3, 1);
    return *form_;
  }
  // What an accepted folder pick stores.
  void Accept(int os, const std::string& version, int revision, int edition) {
    MainFormFields f = Fields();
    // The values after the pick are written by hand, so no test here has to put a version file
    // into the installation folder.
    f.PickFolder(install_.folder());
    f.InstOsType() = os;
    f.InstVersion() = version;
    f.InstRevision() = revision;
    f.InstEdition() = edition;
    f.InstChecked() = true;
  }
  Lines Checks() {
    // Calls the handler directly, without showing the window. FormShow rebuilds the memo, so the
    // lines returned belong to this call alone and not to earlier ones.
    form_->FormShow(form_.get());
    return LinesOf(*form_->CheckList->Lines);
  }

  // Members are destroyed in reverse order: the window goes first, then the folders it looks into,
  // and last the scripted dialogs it may call.
  ScriptedDialogsScope dialogs_;
  ScratchFolder package_, install_;
  std::unique_ptr<TMainForm> form_;
};

// ------------------------------------------------------------- construction

TEST_F(MainFormTest, ConstructorReadsTheDescriptionBesideTheProgram) {
  TMainForm& form = Create("ZR_OSTYPE 1\nZR_VERSION 11.0\nZR_EDITION 4\nZR_NEW 1\na.dll\n");
  MainFormFields f = Fields();
  EXPECT_EQ(f.UpdateDir(), package_.folder());
  // folder() ends with a slash, so the file name is appended directly.
  EXPECT_EQ(f.UpdateIniPath(), package_.folder() + "zr_upd.ini");
  EXPECT_TRUE(f.UpdateValid());
  EXPECT_EQ(f.UpdOsType(), 1);
  EXPECT_EQ(f.UpdVersion(), "11.0");
  // The description has no ZR_REVISION line, and the field then holds -1. That differs from the
  // installed revision below, which starts at 0.
  EXPECT_EQ(f.UpdRevision(), -1);
  EXPECT_EQ(f.UpdEdition(), 4);
  EXPECT_EQ(f.NewList().Count, 1);
  EXPECT_EQ(f.NewList().Names[0], "a.dll");
  // the installation fields start empty
  EXPECT_EQ(f.InstDir(), "");
  EXPECT_EQ(f.VersionFilePath(), "");
  EXPECT_FALSE(f.InstChecked());
  EXPECT_EQ(f.InstOsType(), 0);
  EXPECT_EQ(f.InstVersion(), "");
  EXPECT_EQ(f.InstRevision(), 0);
  EXPECT_EQ(f.InstEdition(), 0);
  EXPECT_EQ(f.FailCount(), 0);
  EXPECT_EQ(f.DirLog(), nullptr);
  EXPECT_EQ(f.NewLog(), nullptr);
  EXPECT_EQ(f.UpdLog(), nullptr);
  // design-time texts until the window is shown; nothing was said
  EXPECT_EQ(form.IndirName->Caption, "指定ディレクトリ : なし");
  EXPECT_EQ(form.DefLab->Caption, "（ディフォルト : C:\\vkostev_xx\\）");
  EXPECT_FALSE(form.ExecuteBtn->Enabled);
  EXPECT_EQ(form.UpdateList->Lines->Count(), 0);
  EXPECT_EQ(form.CheckList->Lines->Count(), 0);
  EXPECT_TRUE(dialogs_->messages.empty() && dialogs_->exceptions.empty());
}

TEST_F(MainFormTest, MissingOrEmptyDescriptionLeavesTheFirstValues) {
  // The null run has to come first: the package holds no description until the second run writes
  // one.
  for (const char* ini :
       {static_cast<const char*>(nullptr), "ZR_EDITION 2\nZR_DIR -2\nZR_NEW 1\nx\n"}) {
    Create(ini);
    MainFormFields f = Fields();
    EXPECT_FALSE(f.UpdateValid());
    // A value that could be read is kept even though the update as a whole is unusable, so edition
    // 2 survives in the second run.
    EXPECT_EQ(f.UpdEdition(), ini ? 2 : 0);
    EXPECT_EQ(f.UpdRevision(), -1);
  }
}

// A list above 100 entries, a pipe, a link to an endless device or one to a
// description outside the package in place of the description: the window
// starts at once and shows the update as broken, with only the close button
// working.
TEST_F(MainFormTest, UnusableDescriptionsLeaveOnlyTheCloseButton) {
  std::string long_list = "ZR_OSTYPE 2\nZR_NEW 150\n";
  for (int i = 0; i < 150; ++i) long_list += "f" + std::to_string(i) + ".dll\n";
  // Opening a pipe for reading normally waits for a writer, and there is none here. A window that
  // opened it that way would hang the test.
  const auto fifo = [&] { ASSERT_EQ(::mkfifo(package_.at("zr_upd.ini").c_str(), 0644), 0); };
  // Reading this device never reaches an end, so the reader has to stop by itself.
  const auto zero = [&] {
    std::filesystem::create_symlink("/dev/zero", package_.at("zr_upd.ini"));
  };
  const auto text = [&] { write_file(package_.at("zr_upd.ini"), long_list); };
  const auto outside = [&] {  // a usable description, but outside the package
    // The text alone would be accepted. What makes it unusable is that the link leads out of the
    // package.
    write_file(install_.at("zr_upd.ini"), "ZR_OSTYPE 2\nZR_NEW 1\na.dll\n");
    std::filesystem::create_symlink(install_.at("zr_upd.ini"), package_.at("zr_upd.ini"));
  };
  for (const auto& make : std::vector<std::function<void()>>{text, fifo, zero, outside}) {
    // Clears away what the last round made, since mkfifo and create_symlink fail on a name that is
    // taken. Removing a link leaves its target alone, and in the first round there is nothing to
    // remove.
    std::filesystem::remove(package_.at("zr_upd.ini"));
    make();
    TMainForm& form = Create(nullptr);
    form.Show();
    EXPECT_FALSE(Fields().UpdateValid());
    EXPECT_EQ(LinesOf(*form.UpdateList->Lines), (Lines{kBroken1, kBroken2}));
    EXPECT_FALSE(form.InBtn->Enabled);
    EXPECT_FALSE(form.ExecuteBtn->Enabled);
    EXPECT_TRUE(form.CloseBtn->Enabled);
  }
}

// Someone who may write beside the package folder exchanges it with a link
// to another package again and again while windows start: each window reads
// the description in the folder it opened, so the replacement file it names
// is the one in that folder.
TEST_F(MainFormTest, DescriptionIsReadFromThePackageFolderOpenedAtStart) {
  const ScratchFolder elsewhere;
  write_file(package_.at("zr_upd.ini"), "ZR_UPD 1\nfrom_package.dll\n");
  // Each replacement file exists in its own package only. A description from one folder combined
  // with a lookup in the other therefore gives false below.
  write_file(package_.at("from_package.dll"), "");
  write_file(elsewhere.at("zr_upd.ini"), "ZR_UPD 1\nfrom_elsewhere.dll\n");
  write_file(elsewhere.at("from_elsewhere.dll"), "");
  const std::string folder = package_.path().string();
  const std::string link = folder + "_swap";
  std::filesystem::create_symlink(elsewhere.path(), link);
  {
    // The block ends the swapper before the link is removed. While it runs, the name in `link` may
    // stand for the package folder itself.
    file_fixture::FolderSwapper swapper({{folder, link}});
    for (int round = 0; round < 100; ++round) {
      form_.reset(CreateMainFormIn(package_.folder()));
      MainFormFields f = Fields();
      ASSERT_TRUE(f.UpdateValid()) << round;
      // Either package may have been opened, and both are accepted; what counts is that the root
      // and the description belong together. If the description were read by path after a swap,
      // from_elsewhere.dll could be looked up in the package folder, where it doesn't exist.
      EXPECT_TRUE(FileExists(f.UpdateRoot(), f.UpdList().Names[0]))
          << round << ": " << f.UpdList().Names[0];
    }
  }
  std::filesystem::remove(link);
}

// ---------------------------------------------------------------- situations

TEST_F(MainFormTest, FourSituations) {
  // description file unusable
  TMainForm& broken = Create("ZR_EDITION 2\n");
  // `broken` may be used only up to CreatePassing below, which replaces the window.
  broken.FormShow(&broken);
  EXPECT_EQ(LinesOf(*broken.UpdateList->Lines), (Lines{kBroken1, kBroken2}));
  EXPECT_EQ(broken.CheckList->Lines->Count(), 0);
  EXPECT_FALSE(broken.InBtn->Enabled);
  EXPECT_FALSE(broken.ExecuteBtn->Enabled);
  EXPECT_EQ(broken.IndirName->Caption, "指定ディレクトリ : ");
  // The default folder follows the edition even while the description is unusable: edition 2 gives
  // px110 here, and edition 1 gives ox110 further down.
  EXPECT_EQ(broken.DefLab->Caption, "（デフォルト場所 - C:\\vkostev_px110\\）");

  // usable, no folder accepted yet
  TMainForm& form = CreatePassing();
  // Takes back just the accepted flag. The folder and the installed values set by Accept stay, yet
  // FormShow must not print any check lines.
  Fields().InstChecked() = false;
  form.FormShow(&form);
  const Lines summary = {
      "*****  VELDRIMANO KOSTEV  *****", "更新可能ＯＳ : Win64 OS",
      "更新可能バージョン : 11.0",       "更新可能エディション : Orvanix edition",
      "更新後リビジョン : -> (rev.005)", "更新ディレクトリ数 : 1",
      "更新ファイル数 : 新規 - 1",       "　　　　　　　 : 入替 - 1"};
  EXPECT_EQ(LinesOf(*form.UpdateList->Lines), summary);
  EXPECT_EQ(form.CheckList->Lines->Count(), 0);
  EXPECT_TRUE(form.InBtn->Enabled);
  EXPECT_FALSE(form.ExecuteBtn->Enabled);
  // The picked folder is still stored but not shown until it is accepted. Setting the flag again
  // below is enough to bring it into the caption.
  EXPECT_EQ(form.IndirName->Caption, "指定ディレクトリ : ");
  EXPECT_EQ(form.DefLab->Caption, "（デフォルト場所 - C:\\vkostev_ox110\\）");

  // folder accepted, every check passed
  Fields().InstChecked() = true;
  // Ten lines: a heading, five checks, an arrow between two empty lines, and the verdict. The
  // failing case below changes entries of this list by index, so the order matters there too.
  const Lines passing = {"*****  ディスク内情報  *****",
                         "ＯＳタイプ : Win64 OS ⇒ ＯＫ",
                         "バージョン : 11.0 ⇒ ＯＫ",
                         "エディション : Orvanix edition ⇒ ＯＫ",
                         "現在リビジョン : (rev.003) ⇒ ＯＫ",
                         "更新ファイル群 :  ⇒ ＯＫ",
                         "",
                         "　↓",
                         "",
                         kInviting};
  EXPECT_EQ(Checks(), passing);
  EXPECT_EQ(LinesOf(*form.UpdateList->Lines), summary);  // rebuilt, not accumulated
  EXPECT_TRUE(form.InBtn->Enabled);
  EXPECT_TRUE(form.ExecuteBtn->Enabled);
  EXPECT_EQ(form.IndirName->Caption, "指定ディレクトリ : " + install_.folder());

  // a later pick that fails one check: only its lines, execution disabled
  Fields().InstVersion() = "10.0";
  Lines failing = passing;
  // Index 2 is the version line and index 9 the verdict. The other eight lines stay as they were,
  // so one failed check doesn't suppress the checks after it.
  failing[2] = "バージョン : 10.0 ⇒ 不適合";
  failing[9] = kRefusing;
  EXPECT_EQ(Checks(), failing);
  EXPECT_EQ(form.UpdateList->Lines->Count(), 8);
  EXPECT_FALSE(form.ExecuteBtn->Enabled);

  // the widgets show the same lines
  const auto* edit = static_cast<QTextEdit*>(form.CheckList->Widget());
  std::string joined;
  for (const std::string& line : failing) joined += (joined.empty() ? "" : "\n") + line;
  EXPECT_EQ(edit->toPlainText().toStdString(), joined);
  EXPECT_FALSE(form.ExecuteBtn->Widget()->isEnabled());
  EXPECT_EQ(static_cast<QLabel*>(form.IndirName->Widget())->text().toStdString(),
            "指定ディレクトリ : " + install_.folder());
}

TEST_F(MainFormTest, ShowingTheWindowRunsFormShow) {
  TMainForm& form = CreatePassing();
  form.Show();
  EXPECT_EQ(form.UpdateList->Lines->Count(), 8);
  EXPECT_EQ(form.CheckList->Lines->Count(), 10);
  EXPECT_TRUE(form.ExecuteBtn->Enabled);
  form.Close();
  EXPECT_FALSE(form.Showing());
}

// ------------------------------------------------------------------- summary

TEST_F(MainFormTest, SummaryLinesFollowTheFields) {
  TMainForm& form = CreatePassing();
  MainFormFields f = Fields();
  // One set of field values and the texts expected for it. The first summary line is the same in
  // each row and is checked apart from `lines`.
  struct Case {
    int os, edition, revision;
    const char* version;
    int dirs, news, upds;
    Lines lines;  // summary lines 2 to 8
    const char* def;
  };
  // The rows mix known codes with unknown ones, which give 不明: OS types 0, 3 and -1, and edition
  // 5. Revisions are padded with zeros to three characters but not cut: 0 gives 000, 1234 stays
  // 1234, and -1 gives -01, because the sign takes one of the three places. Counts are printed as
  // they stand, even -2 or 150.
  const Case cases[] = {
      {1,
       2,
       123,
       "",
       0,
       3,
       0,
       {"更新可能ＯＳ : Win32 OS", "更新可能バージョン : ",
        "更新可能エディション : Pelsinor edition", "更新後リビジョン : -> (rev.123)",
        "更新ディレクトリ数 : 0", "更新ファイル数 : 新規 - 3", "　　　　　　　 : 入替 - 0"},
       "（デフォルト場所 - C:\\vkostev_px110\\）"},
      {0,
       3,
       1234,
       "v 2",
       5,
       0,
       0,
       {"更新可能ＯＳ : 不明", "更新可能バージョン : v 2",
        "更新可能エディション : Quardane edition", "更新後リビジョン : -> (rev.1234)",
        "更新ディレクトリ数 : 5", "更新ファイル数 : 新規 - 0", "　　　　　　　 : 入替 - 0"},
       "（デフォルト場所 - C:\\vkostev_qx110\\）"},
      {3,
       4,
       -1,
       "11",
       -2,
       3,
       -7,
       {"更新可能ＯＳ : 不明", "更新可能バージョン : 11",
        "更新可能エディション : Rethel（サーバー）", "更新後リビジョン : -> (rev.-01)",
        "更新ディレクトリ数 : -2", "更新ファイル数 : 新規 - 3", "　　　　　　　 : 入替 - -7"},
       "（デフォルト場所 - C:\\vkostev_rx110\\）"},
      {-1,
       5,
       0,
       "x",
       150,
       0,
       0,
       {"更新可能ＯＳ : 不明", "更新可能バージョン : x", "更新可能エディション : 不明",
        "更新後リビジョン : -> (rev.000)", "更新ディレクトリ数 : 150", "更新ファイル数 : 新規 - 0",
        "　　　　　　　 : 入替 - 0"},
       "（デフォルト場所 - 不明）"},
  };
  for (const Case& c : cases) {
    f.UpdOsType() = c.os;
    f.UpdEdition() = c.edition;
    f.UpdRevision() = c.revision;
    f.UpdVersion() = c.version;
    // Only the counts change; no names are filled in to match them. The folder is still accepted
    // from CreatePassing, so FormShow fills the check memo as well, which this test doesn't look
    // at.
    f.DirList().Count = c.dirs;
    f.NewList().Count = c.news;
    f.UpdList().Count = c.upds;
    form.FormShow(&form);
    Lines lines = LinesOf(*form.UpdateList->Lines);
    // Has to stop the test on failure, because the next lines read the first entry and step past
    // it.
    ASSERT_EQ(lines.size(), 8u);
    EXPECT_EQ(lines[0], "*****  VELDRIMANO KOSTEV  *****");
    EXPECT_EQ(Lines(lines.begin() + 1, lines.end()), c.lines) << c.os << " " << c.edition;
    EXPECT_EQ(form.DefLab->Caption, c.def);
  }
}

// -------------------------------------------------------------------- layout

TEST_F(MainFormTest, Layout) {
  // No description is needed, as sizes, fonts and focus rules are there before the window is
  // shown.
  TMainForm& form = Create(nullptr);
  QWidget* window = form.Widget();
  EXPECT_EQ(window->windowTitle().toStdString(), "VELDRIMANO KOSTEV 更新プログラム");
  EXPECT_EQ(window->size(), QSize(371, 451));
  EXPECT_EQ(window->minimumSize(), window->maximumSize());  // fixed size
  const Qt::WindowFlags flags = window->windowFlags();
  EXPECT_TRUE(flags & Qt::WindowCloseButtonHint);
  EXPECT_TRUE(flags & Qt::WindowMinimizeButtonHint);
  EXPECT_FALSE(flags & Qt::WindowMaximizeButtonHint);
  EXPECT_EQ(QFont(window->font()).family().toStdString(), "IPAPGothic");

  // Positions are relative to the parent widget. InBtn at (8, 8) lies inside IndirGrp at (8, 184),
  // which puts it at (16, 192) in the window; the parent checks after the loop confirm that
  // nesting.
  const struct {
    TControl* control;
    QRect geometry;
  } boxes[] = {
      {form.UpdateLab, {8, 8, 353, 17}},    {form.CheckLab, {8, 168, 353, 17}},
      {form.Bevel, {8, 144, 353, 9}},       {form.ExecuteBtn, {8, 412, 105, 33}},
      {form.CloseBtn, {255, 412, 107, 33}}, {form.IndirGrp, {8, 184, 353, 49}},
      {form.IndirName, {56, 10, 289, 12}},  {form.DefLab, {72, 26, 265, 12}},
      {form.InBtn, {8, 8, 33, 33}},         {form.CheckList, {8, 232, 353, 169}},
      {form.UpdateList, {8, 24, 353, 105}},
  };
  for (const auto& b : boxes) EXPECT_EQ(b.control->Widget()->geometry(), b.geometry);
  EXPECT_EQ(form.IndirName->Widget()->parentWidget(), form.IndirGrp->Widget());
  EXPECT_EQ(form.InBtn->Widget()->parentWidget(), form.IndirGrp->Widget());

  // black heading bands with bold white text
  for (TLabel* heading : {form.UpdateLab, form.CheckLab}) {
    QWidget* w = heading->Widget();
    // The black in the palette becomes visible only when the label fills its background, so both
    // are checked.
    EXPECT_TRUE(w->autoFillBackground());
    EXPECT_EQ(w->palette().color(QPalette::Window), QColor(Qt::black));
    EXPECT_EQ(w->palette().color(QPalette::WindowText), QColor(Qt::white));
    EXPECT_TRUE(w->font().bold());
    EXPECT_EQ(static_cast<QLabel*>(w)->alignment(), Qt::AlignCenter);
  }
  // fixed-pitch read-only memos with a vertical scroll bar, wrapping lines
  for (TMemo* memo : {form.CheckList, form.UpdateList}) {
    auto* edit = static_cast<QTextEdit*>(memo->Widget());
    EXPECT_EQ(edit->font().family().toStdString(), "IPAGothic");
    // A size given in pixels doesn't change with the screen's resolution, which the fixed memo
    // heights depend on.
    EXPECT_EQ(edit->font().pixelSize(), 12);
    EXPECT_TRUE(edit->isReadOnly());
    EXPECT_EQ(edit->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
    EXPECT_EQ(edit->lineWrapMode(), QTextEdit::WidgetWidth);
  }
  // no tab stops on the buttons and memos; the panel takes no focus
  for (TWinControl* c : std::initializer_list<TWinControl*>{
           form.ExecuteBtn, form.CloseBtn, form.InBtn, form.CheckList, form.UpdateList})
    EXPECT_NE(c->Widget()->focusPolicy() & Qt::TabFocus, Qt::TabFocus);
  EXPECT_EQ(form.IndirGrp->Widget()->focusPolicy(), Qt::NoFocus);
  EXPECT_TRUE(static_cast<QPushButton*>(form.ExecuteBtn->Widget())->isDefault());
  EXPECT_FALSE(static_cast<QPushButton*>(form.CloseBtn->Widget())->isDefault());
  EXPECT_EQ(static_cast<QPushButton*>(form.InBtn->Widget())->iconSize(), QSize(30, 30));
}

TEST_F(MainFormTest, TabOrder) {
  TMainForm& form = Create(nullptr);
  form.Show();
  // These widgets take no focus by Tab, but Qt's focus chain still holds them, so their order can
  // be read from it.
  const std::vector<QWidget*> order = {form.ExecuteBtn->Widget(), form.CloseBtn->Widget(),
                                       form.IndirGrp->Widget(),   form.InBtn->Widget(),
                                       form.CheckList->Widget(),  form.UpdateList->Widget()};
  std::vector<QWidget*> chain;
  QWidget* w = order.front();
  // The chain is a ring through all widgets of the window, labels and inner parts included, so
  // others are skipped. The test for the end comes after the first step because the walk starts at
  // the widget it ends on.
  do {
    if (std::find(order.begin(), order.end(), w) != order.end()) chain.push_back(w);
    w = w->nextInFocusChain();
  } while (w != order.front());
  EXPECT_EQ(chain, order);
}

// The summary's eight lines are seen whole without scrolling, descenders
// included.
TEST_F(MainFormTest, SummaryShowsItsEightLinesWhole) {
  TMainForm& form = CreatePassing();
  form.Show();
  auto* edit = static_cast<QTextEdit*>(form.UpdateList->Widget());
  // Each memo line is one text block, and a line that wraps is still one block. The eighth has
  // index 7.
  ASSERT_EQ(edit->document()->blockCount(), 8);
  const QTextBlock eighth = edit->document()->findBlockByNumber(7);
  QRectF line = edit->document()->documentLayout()->blockBoundingRect(eighth);
  // Block positions count from the top of the document. Subtracting the scroll position turns them
  // into viewport positions, which is what the rectangle below is compared with.
  line.translate(0, -edit->verticalScrollBar()->value());
  // Takes the font's full height if the laid out block is lower, so that the parts of letters
  // below the baseline must fit as well.
  line.setHeight(std::max<qreal>(line.height(), QFontMetrics(edit->font()).height()));
  EXPECT_TRUE(QRectF(edit->viewport()->rect()).contains(line))
      << line.bottom() << " " << edit->viewport()->height();
  EXPECT_EQ(edit->verticalScrollBar()->maximum(), 0);
  EXPECT_EQ(edit->document()->documentMargin(), 1);  // a classic memo's margin, kept by Clear
}

// Keys as the form library handles them: the memos swallow Enter and Tab,
// a focused button takes Enter, Enter elsewhere presses the default button,
// and Escape closes nothing.
TEST_F(MainFormTest, KeyboardStartsTheUpdateOnlyFromItsButton) {
  TMainForm& form = CreatePassing();
  int executions = 0;
  // Replaces the real handler, so pressing the button only counts and starts no update. The count
  // runs through the whole test: 0 after the memos, 1 after the button itself, 2 after Enter on
  // the window, and unchanged by the folder and close buttons.
  form.ExecuteBtn->OnClick = [&](TObject*) { ++executions; };
  form.Show();
  ASSERT_TRUE(form.ExecuteBtn->Enabled);
  for (TMemo* memo : {form.CheckList, form.UpdateList}) {
    const std::string text = static_cast<QTextEdit*>(memo->Widget())->toPlainText().toStdString();
    memo->Widget()->setFocus();
    for (Qt::Key key : {Qt::Key_Return, Qt::Key_Enter, Qt::Key_Tab, Qt::Key_Escape})
      QTest::keyClick(memo->Widget(), key);
    EXPECT_EQ(executions, 0);
    EXPECT_EQ(form.Widget()->focusWidget(), memo->Widget());  // no other tab stop
    EXPECT_EQ(static_cast<QTextEdit*>(memo->Widget())->toPlainText().toStdString(), text);
    EXPECT_TRUE(form.Showing());
  }
  form.ExecuteBtn->Widget()->setFocus();
  // Exactly one execution is expected: the focused button is also the default one, and a single
  // Enter must not reach it twice.
  QTest::keyClick(form.ExecuteBtn->Widget(), Qt::Key_Return);
  EXPECT_EQ(executions, 1);
  form.InBtn->Widget()->setFocus();  // the folder button opens the dialog
  QTest::keyClick(form.InBtn->Widget(), Qt::Key_Enter);
  EXPECT_EQ(dialogs_->folder_dialogs, 1);
  EXPECT_EQ(executions, 1);
  // Sent to the window itself and not to a button, so it is the default button that answers.
  QTest::keyClick(form.Widget(), Qt::Key_Return);  // no button has the focus
  EXPECT_EQ(executions, 2);
  form.CloseBtn->Widget()->setFocus();
  QTest::keyClick(form.CloseBtn->Widget(), Qt::Key_Return);
  EXPECT_EQ(executions, 2);
  EXPECT_FALSE(form.Showing());
}

TEST_F(MainFormTest, CloseButtonClosesTheWindow) {
  TMainForm& form = CreatePassing();
  form.Show();
  ASSERT_TRUE(form.Showing());
  // Goes through the Qt button, so the link from its click signal to the form's handler is tested
  // too.
  static_cast<QPushButton*>(form.CloseBtn->Widget())->click();
  EXPECT_FALSE(form.Showing());
}

// Pictures of the two main states, for looking at.
TEST_F(MainFormTest, Pictures) {
  // The picture has to be saved before CreatePassing replaces this window.
  TMainForm& broken = Create("ZR_EDITION 2\n");
  broken.Show();
  EXPECT_TRUE(
      QFile::exists(QString::fromStdString(SavePicture(broken, "main_form_broken_update"))));
  TMainForm& valid = CreatePassing();
  valid.Show();
  EXPECT_TRUE(QFile::exists(QString::fromStdString(SavePicture(valid, "main_form_valid_update"))));
  // PICTURES_DIR has to be defined as a string literal, since it is joined with the file name at
  // compile time.
  EXPECT_TRUE(ProgramIcon().save(PICTURES_DIR "/program_icon.png"));
}

}  // namespace

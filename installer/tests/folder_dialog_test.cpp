// The real folder dialog, driven as a user drives it: picking in the tree,
// typing a path, cancelling, choosing a drive.
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QDir>
#include <QFileSystemModel>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QStorageInfo>
#include <QTest>
#include <QTimer>
#include <QTreeView>
#include <filesystem>
#include <functional>
#include <set>

#include "file_fixture.h"
#include "test_support.h"
#include "vcl/dialogs.h"

using file_fixture::ScratchFolder;
using file_fixture::write_file;
using Texts = std::vector<std::string>;

namespace {

struct Parts {
  QDialog& dialog;
  QLineEdit& line;
  QTreeView& tree;
  QComboBox& drives;
  QFileSystemModel& model() { return *static_cast<QFileSystemModel*>(tree.model()); }
  QString Path(const QModelIndex& index) { return QDir::cleanPath(model().filePath(index)); }
  QPushButton& Button(const QString& text) {
    for (QPushButton* button : dialog.findChildren<QPushButton*>())
      if (button->text() == text) return *button;
    throw std::runtime_error("no button " + text.toStdString());
  }
};

// Opens the dialog of Qt's provider at start; `user` acts on it once it is up.
// A dialog left open is cancelled after a while, so a failure cannot hang.
bool RunDialog(const std::string& start, std::string& dir, const std::function<void(Parts&)>& user,
               bool allow_create = false) {
  QTimer::singleShot(0, [&] {
    QPointer<QDialog> dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
    ASSERT_NE(dialog, nullptr);
    QTimer::singleShot(5000, dialog, [dialog] { dialog->reject(); });
    auto* line = dialog->findChild<QLineEdit*>("folder");
    auto* tree = dialog->findChild<QTreeView*>("folders");
    auto* drives = dialog->findChild<QComboBox*>("drives");
    ASSERT_TRUE(line && tree && drives);
    Parts parts{*dialog, *line, *tree, *drives};
    user(parts);
  });
  return MakeQtDialogs()->SelectDirectory(start, allow_create, dir);
}

class FolderDialogTest : public ::testing::Test {
 protected:
  FolderDialogTest() {
    std::filesystem::create_directories(scratch_.at("product/bin"));
    std::filesystem::create_directories(scratch_.at("spare"));
    write_file(scratch_.at("notes.txt"), "a file, not listed");
  }
  // The scratch folder without its trailing '/'.
  QString Top() const { return QString::fromStdString(scratch_.path().string()); }
  ScratchFolder scratch_;
};

TEST_F(FolderDialogTest, OpensAtTheFolderAndPicksInTheTree) {
  std::string dir = "left alone";
  const bool ok = RunDialog(scratch_.folder(), dir, [&](Parts& p) {
    EXPECT_EQ(p.dialog.windowTitle().toStdString(), "ディレクトリの選択");
    Texts labels, buttons;
    for (QLabel* label : p.dialog.findChildren<QLabel*>())
      labels.push_back(label->text().toStdString());
    for (QPushButton* button : p.dialog.findChildren<QPushButton*>())
      buttons.push_back(button->text().toStdString());
    EXPECT_EQ(labels, (Texts{"フォルダ名:", "フォルダ:", "ドライブ:"}));
    EXPECT_EQ(buttons, (Texts{"OK", "キャンセル"}));  // no help, no new folder

    // the line holds the folder, selected, with the focus
    EXPECT_EQ(p.line.text(), Top());
    EXPECT_EQ(p.line.selectedText(), Top());
    EXPECT_EQ(p.dialog.focusWidget(), &p.line);

    // the tree is rooted at the folder's drive, opened down to the folder
    const QPersistentModelIndex current(p.tree.currentIndex());  // rows are sorted as they arrive
    EXPECT_EQ(p.Path(current), Top());
    EXPECT_EQ(p.Path(p.tree.rootIndex()), QStorageInfo(Top()).rootPath());
    for (QModelIndex above = current.parent(); above != p.tree.rootIndex(); above = above.parent())
      EXPECT_TRUE(p.tree.isExpanded(above)) << p.Path(above).toStdString();
    EXPECT_EQ(p.drives.currentData().toString(), QStorageInfo(Top()).rootPath());

    // the folder in view, and its contents: its folders only
    p.tree.expand(current);
    ASSERT_TRUE(QTest::qWaitFor([&] { return p.model().rowCount(current) == 2; }));
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return p.tree.viewport()->rect().contains(p.tree.visualRect(current)); }));
    Texts names;
    for (int row = 0; row < 2; ++row)
      names.push_back(p.model().index(row, 0, current).data().toString().toStdString());
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (Texts{"product", "spare"}));
    p.dialog.grab().save(PICTURES_DIR "/folder_dialog.png");

    // a click on "product" shows it in the line; OK chooses it
    const QModelIndex product = p.model().index(Top() + "/product");
    p.tree.scrollTo(product);
    QTest::mouseClick(p.tree.viewport(), Qt::LeftButton, {}, p.tree.visualRect(product).center());
    EXPECT_EQ(p.line.text(), Top() + "/product");
    p.Button("OK").click();
  });
  EXPECT_TRUE(ok);
  EXPECT_EQ(dir, scratch_.at("product"));
}

TEST_F(FolderDialogTest, ATypedFolderIsChosenWhenItExists) {
  const struct {
    std::string typed, chosen;  // "" chosen: refused, the dialog stays open
    bool allow_create = false;
  } cases[] = {
      {scratch_.at("spare") + "/", scratch_.at("spare")},  // no trailing '/'
      {"product/bin", scratch_.at("product/bin")},         // from the starting folder
      {scratch_.at("product/./bin/.."), scratch_.at("product")},
      {"/", "/"},
      {scratch_.at("missing"), ""},
      {scratch_.at("notes.txt"), ""},
      {"missing/", scratch_.at("missing"), true},  // returned, not created
  };
  for (const auto& c : cases) {
    std::string dir = "left alone";
    bool stayed_open = false;
    const bool ok = RunDialog(
        scratch_.folder(), dir,
        [&](Parts& p) {
          QTest::keyClicks(&p.line, QString::fromStdString(c.typed));  // replaces the selected path
          QTest::keyClick(&p.line, Qt::Key_Return);
          stayed_open = p.dialog.isVisible();
          if (stayed_open) {
            EXPECT_EQ(p.line.selectedText().toStdString(), c.typed);  // to be typed again
            QTest::keyClick(&p.line, Qt::Key_Escape);
          }
        },
        c.allow_create);
    EXPECT_EQ(ok, !c.chosen.empty()) << c.typed;
    EXPECT_EQ(stayed_open, c.chosen.empty()) << c.typed;
    EXPECT_EQ(dir, c.chosen.empty() ? "left alone" : c.chosen) << c.typed;
  }
  EXPECT_FALSE(std::filesystem::exists(scratch_.at("missing")));
}

TEST_F(FolderDialogTest, ADriveMovesTheTreeAndCancelChoosesNothing) {
  std::string dir = "left alone";
  Texts roots;
  const bool ok = RunDialog(scratch_.folder(), dir, [&](Parts& p) {
    for (int i = 0; i < p.drives.count(); ++i)
      roots.push_back(p.drives.itemData(i).toString().toStdString());
    for (int i = p.drives.count() - 1; i >= 0; --i) {  // ends at the first drive, the root
      if (i == p.drives.currentIndex()) continue;
      p.drives.setCurrentIndex(i);
      const QString root = p.drives.itemData(i).toString();
      EXPECT_EQ(p.Path(p.tree.rootIndex()), QDir::cleanPath(root));
      EXPECT_EQ(p.line.text(), root);
    }
    p.Button("キャンセル").click();
  });
  EXPECT_FALSE(ok);
  EXPECT_EQ(dir, "left alone");
  // every mounted file system once, the root first, those on a device next
  ASSERT_FALSE(roots.empty());
  EXPECT_EQ(roots.front(), "/");
  std::vector<int> kinds;
  for (const std::string& root : roots)
    kinds.push_back(root == "/"                                                               ? 0
                    : QStorageInfo(QString::fromStdString(root)).device().startsWith("/dev/") ? 1
                                                                                              : 2);
  EXPECT_TRUE(std::is_sorted(kinds.begin(), kinds.end()));
  EXPECT_EQ(std::set<std::string>(roots.begin(), roots.end()).size(), roots.size());
}

}  // namespace

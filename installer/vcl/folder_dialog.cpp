/*
 * Runs a modal folder chooser in which a text line, a folder tree and a drive list are kept in
 * step. Picking a drive re-roots the tree and writes its root into the line; moving in the tree
 * writes the current folder there. The line alone decides the result: OK turns its text into an
 * absolute path, and the dialog closes only if that path is accepted. The constructor shows the
 * starting folder before it connects the signals, so that this setup does not trigger the handlers
 * meant for the user's moves.
 */
#include "folder_dialog.h"

#include <QComboBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QDir>
#include <QEvent>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QStorageInfo>
#include <QTreeView>
#include <QVBoxLayout>
#include <algorithm>
#include <vector>

#include "forms.h"

namespace {

// A file system backed by a device (a disk, a partition) comes before the
// ones held in memory or by the container; the root file system is always
// listed, first.
std::vector<QStorageInfo> Drives() {
  std::vector<QStorageInfo> drives;
  for (const QStorageInfo& volume : QStorageInfo::mountedVolumes())
    if (volume.isValid() && volume.isReady()) drives.push_back(volume);
  const QStorageInfo root = QStorageInfo::root();
  if (std::none_of(drives.begin(), drives.end(),
                   [&](const QStorageInfo& d) { return d.rootPath() == root.rootPath(); }))
    drives.push_back(root);
  // For example "/" ranks 0, "/home" on "/dev/sda2" ranks 1 and "/run" on "tmpfs" ranks 2; equal
  // ranks are ordered by path.
  const auto rank = [](const QStorageInfo& d) {
    return d.rootPath() == "/" ? 0 : d.device().startsWith("/dev/") ? 1 : 2;
  };
  std::stable_sort(drives.begin(), drives.end(), [&](const QStorageInfo& a, const QStorageInfo& b) {
    const int ra = rank(a), rb = rank(b);
    return ra != rb ? ra < rb : a.rootPath() < b.rootPath();
  });
  return drives;
}

QString DriveText(const QStorageInfo& drive) {
  return drive.name().isEmpty() ? drive.rootPath() : drive.rootPath() + " [" + drive.name() + "]";
}

class FolderDialog : public QDialog {
 public:
  FolderDialog(QWidget* parent, const QString& start, bool allow_create)
      : QDialog(parent),
        start_(QDir::cleanPath(QDir(start).absolutePath())),
        allow_create_(allow_create) {
    setWindowTitle("ディレクトリの選択");
    setFont(ToQFont(TFont{}));
    resize(320, 380);

    line_ = new QLineEdit(this);
    line_->setObjectName("folder");
    model_ = new QFileSystemModel(this);
    model_->setFilter(QDir::AllDirs | QDir::NoDotAndDotDot);  // folders only
    model_->setReadOnly(true);                                // no renaming, no new folders
    tree_ = new QTreeView(this);
    tree_->setObjectName("folders");
    tree_->setModel(model_);
    tree_->setHeaderHidden(true);
    tree_->setSortingEnabled(true);
    tree_->sortByColumn(0, Qt::AscendingOrder);
    for (int column = 1; column < model_->columnCount(); ++column) tree_->hideColumn(column);
    drives_ = new QComboBox(this);
    drives_->setObjectName("drives");
    // The bare root path goes along as item data, because the shown text may carry a volume name,
    // as in "/mnt/usb [BACKUP]". The lookup by findData and the drive handler both need the path
    // alone.
    for (const QStorageInfo& drive : Drives()) drives_->addItem(DriveText(drive), drive.rootPath());
    auto* buttons = new QDialogButtonBox(this);
    QPushButton* ok = buttons->addButton("OK", QDialogButtonBox::AcceptRole);
    buttons->addButton("キャンセル", QDialogButtonBox::RejectRole);
    ok->setDefault(true);  // Enter in the line or the tree chooses

    auto* layout = new QVBoxLayout(this);
    const auto labelled = [&](const char* text, QWidget* widget) {
      auto* label = new QLabel(text, this);
      label->setBuddy(widget);
      layout->addWidget(label);
      layout->addWidget(widget);
    };
    labelled("フォルダ名:", line_);
    labelled("フォルダ:", tree_);
    labelled("ドライブ:", drives_);
    layout->addWidget(buttons);

    // The drive of the starting folder, its tree opened down to it.
    const QStorageInfo holder(start_);
    // Falls back to the root file system when no volume is found for the starting folder, for
    // instance because it does not exist.
    const QString drive = holder.isValid() ? holder.rootPath() : QStorageInfo::root().rootPath();
    int index = drives_->findData(drive);
    // Drives() leaves out volumes that are not ready, so the holder may be missing from the list;
    // it is added so that the box can show it.
    if (index < 0) {
      drives_->addItem(drive, drive);
      index = drives_->count() - 1;
    }
    drives_->setCurrentIndex(index);
    ShowDrive(drive);
    ShowFolder(start_);
    // Set here and not through the tree, so the line shows the starting folder even when
    // ShowFolder finds no such folder.
    line_->setText(start_);
    line_->selectAll();  // typing replaces it
    line_->setFocus();

    // The folders on the way to the starting one are read in the background
    // and sorted as they arrive: it is brought back into view each time,
    // until the user moves about in the tree.
    const auto follow = [this] {
      if (following_) tree_->scrollTo(tree_->currentIndex(), QAbstractItemView::PositionAtCenter);
    };
    connect(model_, &QFileSystemModel::directoryLoaded, this, follow);
    connect(model_, &QAbstractItemModel::layoutChanged, this, follow);
    // The scroll bar gets its own mouse events, which the filters below do not see.
    // actionTriggered comes from the user's actions and not from scrollTo, so following does not
    // switch itself off.
    connect(tree_->verticalScrollBar(), &QAbstractSlider::actionTriggered, this,
            [this] { following_ = false; });
    // Both are watched: keys go to the tree itself, mouse presses and the wheel to its viewport.
    tree_->installEventFilter(this);
    tree_->viewport()->installEventFilter(this);
    connect(tree_->selectionModel(), &QItemSelectionModel::currentChanged, this,
            [this](const QModelIndex& current) {
              // ShowDrive clears the current index, which arrives here as an invalid one and must
              // not touch the line.
              if (current.isValid()) line_->setText(QDir::cleanPath(model_->filePath(current)));
            });
    connect(drives_, &QComboBox::currentIndexChanged, this, [this](int i) {
      const QString root = drives_->itemData(i).toString();
      ShowDrive(root);
      // Needed after ShowDrive, which leaves the tree without a current folder and so writes
      // nothing to the line.
      line_->setText(root);
    });
    // Connected to Choose and not to accept, so that an unusable folder can keep the dialog open.
    connect(buttons, &QDialogButtonBox::accepted, this, &FolderDialog::Choose);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  }

  const QString& Chosen() const { return chosen_; }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    const QEvent::Type type = event->type();
    if (type == QEvent::MouseButtonPress || type == QEvent::KeyPress || type == QEvent::Wheel)
      following_ = false;
    // The event is only observed; it still reaches the tree.
    return QDialog::eventFilter(watched, event);
  }

 private:
  void ShowDrive(const QString& root) {
    model_->setRootPath(root);
    tree_->setRootIndex(model_->index(root));
    tree_->setCurrentIndex(QModelIndex());
  }

  void ShowFolder(const QString& path) {
    const QModelIndex folder = model_->index(path);
    if (!folder.isValid()) return;
    // Opens the ancestors from the nearest one up, stopping at the tree's root. With "/" as the
    // drive, "/opt/app/data" expands "/opt/app" and then "/opt"; the folder itself stays closed.
    for (QModelIndex above = folder.parent(); above.isValid() && above != tree_->rootIndex();
         above = above.parent())
      tree_->expand(above);
    tree_->setCurrentIndex(folder);
    tree_->scrollTo(folder);
  }

  // The folder in the line, taken from the starting folder when relative.
  void Choose() {
    if (line_->text().isEmpty()) return;
    // An absolute path is kept and a relative one joined to start_, then "..", "." and a trailing
    // '/' are resolved. From "/opt/app", "../data/" gives "/opt/data".
    const QString path = QDir::cleanPath(QDir(start_).absoluteFilePath(line_->text()));
    if (!allow_create_ && !QFileInfo(path).isDir()) {
      // The dialog stays open with the text selected, ready to be typed over.
      line_->selectAll();
      line_->setFocus();
      return;
    }
    chosen_ = path;
    accept();
  }

  QString start_;
  bool allow_create_;
  bool following_ = true;  // the tree keeps the chosen folder in view
  QString chosen_;
  // Children of the dialog, which deletes them; these pointers own nothing.
  QLineEdit* line_;
  QFileSystemModel* model_;
  QTreeView* tree_;
  QComboBox* drives_;
};

}  // namespace

bool RunFolderDialog(QWidget* parent, const QString& start, bool allow_create, QString& dir) {
  FolderDialog dialog(parent, start, allow_create);
  if (dialog.exec() != QDialog::Accepted) return false;
  // Reached only after OK, so dir keeps its value on cancel.
  dir = dialog.Chosen();
  return true;
}

/*
 * Exercises the string, path, dialog and form layer against real Qt widgets, comparing what the
 * component side holds with what the widget under it shows. Tests that expect a message or a
 * failing handler first create a ScriptedDialogsScope, so the text lands in its recorded lists and
 * no window waits for a user. Calls that block until a window closes need their zero timer queued
 * beforehand, since the timer fires inside the loop of the blocking call. Controls are made with
 * plain new and are destroyed by their form.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QTextEdit>
#include <QApplication>
#include <QDialogButtonBox>
#include <QLibraryInfo>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTextBlock>
#include <QTimer>
#include <filesystem>

#include "file_fixture.h"
#include "test_support.h"
#include "vcl/dialogs.h"
#include "vcl/forms.h"
#include "sysutils.h"

using file_fixture::ScratchFolder;
using file_fixture::write_file;

namespace {

// ------------------------------------------------------------------- numbers

TEST(Numbers, IntToStrAndStrToInt) {
  EXPECT_EQ(IntToStr(0), "0");
  EXPECT_EQ(IntToStr(-7), "-7");
  EXPECT_EQ(IntToStr(1234567), "1234567");
  const struct {
    const char* text;
    int value;
  } good[] = {{"005", 5},
              {"-01", -1},
              {"+12", 12},
              {"123", 123},
              {"2147483647", 2147483647},
              {"-2147483648", INT32_MIN}};
  // Leading zeros do not switch to octal, so "005" is 5, and both ends of the 32-bit range still
  // convert.
  for (const auto& c : good) EXPECT_EQ(StrToInt(c.text), c.value) << c.text;
  // Blanks on either side, a second sign, a hex prefix, full-width digits and 2147483648, one
  // above the largest int, must all be refused; nothing is trimmed or cut off at the first bad
  // character.
  for (const char* bad :
       {"5)", "", "-", "+", " 5", "5 ", "1.0", "+-5", "0x10", "2147483648", "１２"}) {
    try {
      StrToInt(bad);
      // Reached only when StrToInt returned, so a wrongly accepted text fails here while the loop
      // goes on to the next one.
      ADD_FAILURE() << bad;
    } catch (const EConvertError& e) {
      // The message quotes the input unchanged, so even the empty text appears, as a pair of
      // quotes.
      EXPECT_EQ(e.Message, std::string("'") + bad + "' は整数ではありません");
    }
  }
}

// ---------------------------------------------------------------- file names

TEST(FileNames, ExpandAndSplit) {
  char cwd[4096];
  ASSERT_NE(::getcwd(cwd, sizeof cwd), nullptr);
  // Relative paths expand against this folder, to which the expected values add the slash
  // themselves.
  const std::string here = cwd;
  const struct {
    std::string path, full;
  } expand[] = {
      {"/a/b/c", "/a/b/c"},   {"/a/b/", "/a/b/"}, {"/a/./b/../c//d/", "/a/c/d/"},
      {"/a/b/..", "/a/"},     {"/..", "/"},       {"/", "/"},
      {"x/y", here + "/x/y"}, {"", here + "/"},   {"/a/b/c/../../../../e", "/e"},
  };
  // For "/a/./b/../c//d/" the dot and the empty part drop out, ".." takes b away, and the closing
  // slash stays, giving "/a/c/d/". A path ending in ".." comes out with a slash too, and ".." at
  // the root stays at the root.
  for (const auto& c : expand) EXPECT_EQ(ExpandFileName(c.path), c.full) << c.path;

  const struct {
    const char *path, *folder, *name;
  } split[] = {
      {"/opt/pkg/brisolk", "/opt/pkg/", "brisolk"},
      {"/opt/pkg/", "/opt/pkg/", ""},
      {"C:\\pkg\\bin\\a.dll", "C:\\pkg\\bin\\", "a.dll"},
      {"/inst/bin\\pc11\\a.dll", "/inst/bin\\pc11\\", "a.dll"},
      {"name", "", "name"},
  };
  // The cut falls behind the last slash or backslash, whichever comes later, so folder and name
  // joined give the path back. Without a separator the folder is empty.
  for (const auto& c : split) {
    EXPECT_EQ(ExtractFilePath(c.path), c.folder) << c.path;
    EXPECT_EQ(ExtractFileName(c.path), c.name) << c.path;
  }
}

// ------------------------------------------------------------------- dialogs

TEST(Dialogs, MessagesAndFolderChoiceGoThroughTheProvider) {
  ScriptedDialogsScope dialogs;
  ShowMessage("text");
  EXPECT_EQ(dialogs->messages, std::vector<std::string>{"text"});
  EXPECT_EQ(dialogs->titles, std::vector<std::string>{"VELDRIMANO KOSTEV 更新プログラム"});

  // The answers are used up in order: the empty one stands for a cancelled dialog, the second for
  // a chosen folder.
  dialogs->folders = {std::nullopt, "/opt/product"};
  std::string folder = "";
  EXPECT_FALSE(SelectDirectory(folder, 0, 0));
  // A cancelled choice leaves the caller's string as it was, which is why the second dialog starts
  // from "" again.
  EXPECT_EQ(folder, "");
  EXPECT_TRUE(SelectDirectory(folder, 0, 0));
  EXPECT_EQ(folder, "/opt/product");
  EXPECT_EQ(dialogs->starts, (std::vector<std::string>{"", ""}));
}

TEST(Dialogs, HandlerExceptionsAreShownAndGoNoFurther) {
  ScriptedDialogsScope dialogs;
  RunHandler([] { throw EConvertError("'5)' は整数ではありません"); });
  RunHandler([] { throw std::runtime_error("disk"); });
  // A thrown value that is no exception class has no text to show, so it is recorded as an empty
  // string instead of escaping.
  RunHandler([] { throw 42; });
  RunHandler([] {});
  EXPECT_EQ(dialogs->exceptions,
            (std::vector<std::string>{"'5)' は整数ではありません", "disk", ""}));
  // Four handlers ran but only three titles are recorded: one that ends normally shows nothing.
  EXPECT_EQ(dialogs->titles.size(), 3u);
  EXPECT_EQ(dialogs->titles[0], "VELDRIMANO KOSTEV 更新プログラム");
}

// Qt's own texts are Japanese when Qt's translations are installed, and
// English, with the program running on, when their file is missing.
TEST(Dialogs, QtTextsAreJapaneseWhereTheirFileIsInstalled) {
  // Builds a new button box at each call, so the text comes from the translations loaded at that
  // moment.
  const auto cancel_text = [] {
    QDialogButtonBox box(QDialogButtonBox::Cancel);
    return box.button(QDialogButtonBox::Cancel)->text().toStdString();
  };
  // the message box as the user meets it ("OK" reads the same in Japanese)
  std::string seen;
  // Queued before ShowMessage, which blocks in the message box's own event loop; the timer fires
  // there, when the box is the active modal widget. The click at the end lets ShowMessage return.
  QTimer::singleShot(0, [&] {
    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    ASSERT_NE(box, nullptr);
    seen = (box->windowTitle() + "|" + box->text() + "|" + box->button(QMessageBox::Ok)->text())
               .toStdString();
    box->button(QMessageBox::Ok)->click();
  });
  MakeQtDialogs()->ShowMessage("VELDRIMANO KOSTEV 更新プログラム", "再指定してください。");
  EXPECT_EQ(seen, "VELDRIMANO KOSTEV 更新プログラム|再指定してください。|OK");
  EXPECT_EQ(cancel_text(), "キャンセル");  // loaded at start-up

  ScratchFolder empty;
  // A failed load also drops the texts loaded before, so the button falls back to English. The
  // load after it brings the Japanese texts back, which also leaves the shared Application as it
  // was found.
  EXPECT_FALSE(Application->LoadQtTexts(empty.folder()));
  EXPECT_EQ(cancel_text(), "Cancel");
  EXPECT_TRUE(
      Application->LoadQtTexts(QLibraryInfo::path(QLibraryInfo::TranslationsPath).toStdString()));
  EXPECT_EQ(cancel_text(), "キャンセル");
}

// --------------------------------------------------------- forms and controls

TEST(Forms, ButtonClicksRunThroughTheGuard) {
  ScriptedDialogsScope dialogs;
  auto form = std::make_unique<TForm>(Application);
  // The first argument is the owner that destroys the button, the second the parent it is placed
  // in; here the form is both.
  auto* ok = new TBitBtn(form.get(), form.get());
  auto* close = new TBitBtn(form.get(), form.get());
  ok->Kind = bkOK;
  close->Kind = bkClose;
  int clicks = 0;
  // Counts before it throws, so the test can tell a handler that ran and failed from one that
  // never ran.
  ok->OnClick = [&](TObject* sender) {
    EXPECT_EQ(sender, ok);
    ++clicks;
    throw Exception("failed");
  };
  form->Show();
  static_cast<QPushButton*>(ok->Widget())->click();
  EXPECT_EQ(clicks, 1);
  EXPECT_EQ(dialogs->exceptions, std::vector<std::string>{"failed"});
  // The failure ends in the recorded exception and leaves the window open.
  EXPECT_TRUE(form->Showing());

  ok->Enabled = false;  // a disabled button takes no click
  static_cast<QPushButton*>(ok->Widget())->click();
  EXPECT_EQ(clicks, 1);
  EXPECT_FALSE(ok->Widget()->isEnabled());

  // No OnClick is set on this button; its Kind alone closes the form.
  close->Click();
  EXPECT_FALSE(form->Showing());
}

TEST(Forms, OnShowRunsAtEveryShowAndShowModalWaitsForTheClose) {
  ScriptedDialogsScope dialogs;
  auto form = std::make_unique<TForm>(Application);
  int shows = 0;
  form->OnShow = [&](TObject*) {
    // The second show is the modal one, so the exception rises while ShowModal is opening the
    // form. It must be reported and the form must still wait for its close.
    if (++shows == 2) throw Exception("in OnShow");
  };
  form->Show();
  form->Close();
  EXPECT_EQ(shows, 1);
  // Has to be queued first, because ShowModal does not return until the form closes. A plain Close
  // with no button pressed gives mrCancel.
  QTimer::singleShot(0, [&] { form->Close(); });
  EXPECT_EQ(form->ShowModal(), mrCancel);
  EXPECT_EQ(shows, 2);
  EXPECT_FALSE(form->Showing());
  EXPECT_EQ(dialogs->exceptions, std::vector<std::string>{"in OnShow"});
}

TEST(Forms, MemoLinesMirrorIntoTheWidget) {
  auto form = std::make_unique<TForm>(Application);
  auto* memo = new TMemo(form.get(), form.get());
  // The narrow width forces the long line to wrap, so the count of three blocks below proves that
  // wrapping adds no lines.
  memo->SetBounds(0, 0, 100, 50);
  const auto* edit = static_cast<QTextEdit*>(memo->Widget());
  memo->Lines->Add("");
  memo->Lines->Add("一行目 with a long text that wraps at the memo's width");
  memo->Lines->Add("");
  EXPECT_EQ(memo->Lines->Count(), 3);
  EXPECT_EQ((*memo->Lines)[1], "一行目 with a long text that wraps at the memo's width");
  // Three lines are joined by two line ends, so the empty first and last lines show up as the
  // leading and trailing newline.
  EXPECT_EQ(edit->toPlainText().toStdString(),
            "\n一行目 with a long text that wraps at the memo's width\n");
  EXPECT_EQ(edit->document()->blockCount(), 3);
  memo->Clear();
  // The empty widget text below would look the same with one empty line in the memo; only the
  // count tells the two apart.
  EXPECT_EQ(memo->Lines->Count(), 0);
  EXPECT_EQ(edit->toPlainText().toStdString(), "");
  TStringList list;
  list.Add("a");
  list.Add("b");
  memo->Lines->AddStrings(list);
  EXPECT_EQ(LinesOf(*memo->Lines), (std::vector<std::string>{"a", "b"}));
}

TEST(Forms, MemoShowsACarriageReturnInsideALineAsAMark) {
  auto form = std::make_unique<TForm>(Application);
  auto* memo = new TMemo(form.get(), form.get());
  const auto* edit = static_cast<QTextEdit*>(memo->Widget());
  const struct {
    std::string line, shown;
  } cases[] = {
      {"  コピーに成功しました ( a.dll\r )", "  コピーに成功しました ( a.dll\u240D )"},
      {"\r", "\u240D"},
      {"a\r\rb", "a\u240D\u240Db"},
  };
  for (const auto& c : cases) {
    memo->Clear();
    memo->Lines->Add("first");
    // Qt's text editor takes a raw carriage return as a paragraph break, which would split this
    // line in two; the visible mark keeps it whole while Lines holds the real character.
    memo->Lines->Add(c.line);
    EXPECT_EQ(LinesOf(*memo->Lines), (std::vector<std::string>{"first", c.line}));  // the real text
    EXPECT_EQ(edit->document()->blockCount(), 2) << c.shown;  // one line on screen
    EXPECT_EQ(edit->toPlainText().toStdString(), "first\n" + c.shown);
  }
}

// Keys typed into a memo, each a key with its modifiers or a text.
struct Keys {
  Qt::Key key = Qt::Key_unknown;
  Qt::KeyboardModifiers modifiers = Qt::NoModifier;
  // When set, the text is typed and key and modifiers are ignored.
  const char* text = nullptr;
};
constexpr Qt::KeyboardModifiers kCtrl = Qt::ControlModifier, kShift = Qt::ShiftModifier;

// An editable memo takes what is typed as its lines, as any editable memo
// does: Enter starts a new line of the memo's line height, also on an empty
// line, and lines the user did not touch keep their text byte for byte. What
// the program added cannot be undone. A read-only memo takes nothing.
TEST(Forms, MemoLinesAreWhatIsTyped) {
  using Lines = std::vector<std::string>;
  // a CR, bytes that are no UTF-8, a line the editor shows as two paragraphs
  const Lines added = {"first", "a\rb", "\xFF\xFE", "p\u2029q", "last"};
  // Each case starts from the lines in added, and lines is what the memo must hold after the keys.
  // In the two-paragraph case, Up from "last" lands on the paragraph "q", so typing "r" yields "p"
  // and "qr"; left untouched, the same text remains a single line.
  const struct {
    const char* name;
    bool read_only;
    std::vector<Keys> keys;
    Lines lines;
  } cases[] = {
      {"a new line at the end",
       false,
       {{Qt::Key_End, kCtrl}, {Qt::Key_Return}, {.text = "typed"}},
       {"first", "a\rb", "\xFF\xFE", "p\u2029q", "last", "typed"}},
      {"Enter inside a line splits it",
       false,
       {{Qt::Key_Home, kCtrl}, {Qt::Key_Right}, {Qt::Key_Right}, {Qt::Key_Enter}},
       {"fi", "rst", "a\rb", "\xFF\xFE", "p\u2029q", "last"}},
      {"Shift and Ctrl with Enter start a line too",
       false,
       {{Qt::Key_Home, kCtrl}, {Qt::Key_End}, {Qt::Key_Return, kShift}, {Qt::Key_Return, kCtrl}},
       {"first", "", "", "a\rb", "\xFF\xFE", "p\u2029q", "last"}},
      {"a CR stays a CR in an edited line",
       false,
       {{Qt::Key_Home, kCtrl}, {Qt::Key_Down}, {Qt::Key_End}, {.text = "c"}},
       {"first", "a\rbc", "\xFF\xFE", "p\u2029q", "last"}},
      {"deleting a line end joins two lines",
       false,
       {{Qt::Key_Home, kCtrl}, {Qt::Key_End}, {Qt::Key_Delete}},
       {"firsta\rb", "\xFF\xFE", "p\u2029q", "last"}},
      {"an edited line shown as two paragraphs becomes two lines",
       false,
       {{Qt::Key_End, kCtrl}, {Qt::Key_Up}, {Qt::Key_End}, {.text = "r"}},
       {"first", "a\rb", "\xFF\xFE", "p", "qr", "last"}},
      {"Tab types nothing", false, {{Qt::Key_Tab}, {Qt::Key_Backtab}}, added},
      {"everything deleted leaves no line", false, {{Qt::Key_A, kCtrl}, {Qt::Key_Delete}}, {}},
      {"the user's typing is undone, the program's lines are not",
       false,
       {{Qt::Key_End, kCtrl}, {.text = "x"}, {Qt::Key_Z, kCtrl}, {Qt::Key_Z, kCtrl}},
       added},
      {"a read-only memo takes nothing",
       true,
       {{Qt::Key_End, kCtrl}, {Qt::Key_Return}, {Qt::Key_Return, kShift}, {.text = "typed"}},
       added},
  };
  for (const auto& c : cases) {
    // A new form for each case, so no caret position or undo history carries over.
    auto form = std::make_unique<TForm>(Application);
    auto* memo = new TMemo(form.get(), form.get());
    memo->SetBounds(0, 0, 200, 100);
    memo->ReadOnly = c.read_only;
    for (const std::string& line : added) memo->Lines->Add(line);
    form->Show();
    QWidget* edit = memo->Widget();
    edit->setFocus();
    for (const Keys& k : c.keys) {
      if (k.text != nullptr)
        QTest::keyClicks(edit, k.text);
      else
        QTest::keyClick(edit, k.key, k.modifiers);
    }
    EXPECT_EQ(LinesOf(*memo->Lines), c.lines) << c.name;
    // Tab and Backtab must not move the focus off the memo either.
    EXPECT_EQ(form->Widget()->focusWidget(), edit) << c.name;
    const QTextDocument& document = *static_cast<QTextEdit*>(edit)->document();
    // Walks the paragraphs, those created by Enter included; one that missed the memo's format
    // would have another line height type. A document keeps one block even when empty, so this
    // also covers the case with everything deleted.
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next())
      EXPECT_EQ(block.blockFormat().lineHeightType(), QTextBlockFormat::FixedHeight) << c.name;
  }
}

TEST(Forms, OwnersDestroyWhatTheyOwn) {
  struct Counted : TComponent {
    // The counter is held by reference, so it must outlive the objects that count in it.
    Counted(TComponent* owner, int& alive) : TComponent(owner), alive_(alive) { ++alive_; }
    ~Counted() override { --alive_; }
    int& alive_;
  };
  int alive = 0;
  auto* owner = new Counted(nullptr, alive);
  new Counted(owner, alive);
  auto* early = new Counted(owner, alive);
  EXPECT_EQ(alive, 3);
  // If the owner kept the pointer, deleting the owner would destroy this object a second time; the
  // count goes from 3 to 2 to 0.
  delete early;  // leaves its owner's list
  EXPECT_EQ(alive, 2);
  delete owner;
  EXPECT_EQ(alive, 0);

  // a form destroys its controls with their widgets
  auto* form = new TForm(Application);
  auto* panel = new TPanel(form, form);
  // Owned by the form but placed in the panel, so the label can be reached by both routes and must
  // still be destroyed once.
  new TLabel(form, panel);
  // Taken before the delete, as a QPointer turns null by itself when its widget is destroyed,
  // whereas a plain pointer would dangle.
  QPointer<QWidget> label_widget = panel->Controls().front()->Widget();
  delete form;
  EXPECT_TRUE(label_widget.isNull());
}

}  // namespace

/*
 * Checks the result window from outside, first its fixed look and then its keyboard handling. Each
 * test builds its own form, fills the log through `Lines`, and then drives the underlying Qt
 * widgets with clicks and key presses. The form must be shown before it is driven, since the
 * closing checks rely on `Showing()` turning false.
 */
#include <gtest/gtest.h>

#include <QPushButton>
#include <QTest>
#include <QTextEdit>
#include <memory>

#include "test_support.h"

namespace {

TEST(ResultFormLayout, WindowAndControls) {
  auto form = std::make_unique<TResultForm>(Application);
  EXPECT_FALSE(ResultFormFields{*form}.Log().has_value());
  QWidget* window = form->Widget();
  EXPECT_EQ(window->windowTitle().toStdString(), "更新結果リスト");
  EXPECT_EQ(window->size(), QSize(396, 256));
  // Equal minimum and maximum sizes mean the user cannot resize the window.
  EXPECT_EQ(window->minimumSize(), window->maximumSize());
  EXPECT_TRUE(window->windowFlags() & Qt::WindowStaysOnTopHint);
  EXPECT_FALSE(window->windowFlags() & Qt::WindowMinimizeButtonHint);
  EXPECT_EQ(form->ResultList->Widget()->geometry(), QRect(8, 8, 377, 201));
  // The log covers y 8 to 208 and the button 216 to 248, so both fit the height of 256 without
  // overlapping.
  EXPECT_EQ(form->BitBtn1->Widget()->geometry(), QRect(152, 216, 75, 33));
  EXPECT_EQ(form->BitBtn1->Caption, "閉じる");
  const auto* edit = static_cast<QTextEdit*>(form->ResultList->Widget());
  EXPECT_FALSE(edit->isReadOnly());  // the memo's defaults
  EXPECT_EQ(edit->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
  EXPECT_EQ(edit->lineWrapMode(), QTextEdit::WidgetWidth);
  EXPECT_EQ(edit->font().family().toStdString(), "IPAPGothic");
  EXPECT_TRUE(form->ResultList->Widget()->focusPolicy() & Qt::TabFocus);

  form->Show();
  form->ResultList->Lines->Add("###  更新結果  ###");
  form->ResultList->Lines->Add("ディレクトリ更新数 : 1");
  form->ResultList->Lines->Add("  ディレクトリ作成に成功しました ( bin\\new )");
  SavePicture(*form, "result_form");
  static_cast<QPushButton*>(form->BitBtn1->Widget())->click();  // closes its window
  EXPECT_FALSE(form->Showing());
}

// Tab goes from the log to "閉じる" and back, typing nothing, and Escape
// closes nothing; Enter in the log starts a new line, and what is typed
// there becomes its lines; Enter on the button closes.
TEST(ResultFormKeyboard, TabReachesTheCloseButton) {
  auto form = std::make_unique<TResultForm>(Application);
  form->Show();
  form->ResultList->Lines->Add("###  更新結果  ###");
  form->ResultList->Lines->Add("更新に成功しました");
  QWidget* log = form->ResultList->Widget();
  QWidget* close = form->BitBtn1->Widget();
  // Taken after both lines are added, so any later difference comes from the keys.
  const QString text = static_cast<QTextEdit*>(log)->toPlainText();
  log->setFocus();
  const struct {
    Qt::Key key;
    QWidget* focus;
  } steps[] = {
      {Qt::Key_Tab, close},   {Qt::Key_Tab, log},    {Qt::Key_Backtab, close},
      {Qt::Key_Backtab, log}, {Qt::Key_Escape, log},
  };
  for (const auto& step : steps) {
    // Each key goes to whichever widget has the focus, so a step starts where the previous one
    // ended and the order of the table matters.
    QTest::keyClick(form->Widget()->focusWidget(), step.key);
    EXPECT_EQ(form->Widget()->focusWidget(), step.focus) << step.key;
    EXPECT_TRUE(form->Showing()) << step.key;
  }
  EXPECT_EQ(static_cast<QTextEdit*>(log)->toPlainText(), text);

  QTest::keyClick(log, Qt::Key_End, Qt::ControlModifier);
  QTest::keyClick(log, Qt::Key_Return);
  QTest::keyClick(log, Qt::Key_Enter);
  QTest::keyClicks(log, "note");
  EXPECT_EQ(LinesOf(*form->ResultList->Lines),
            (std::vector<std::string>{"###  更新結果  ###", "更新に成功しました", "", "note"}));
  EXPECT_EQ(form->Widget()->focusWidget(), log);
  EXPECT_TRUE(form->Showing());

  QTest::keyClick(close, Qt::Key_Escape);
  EXPECT_TRUE(form->Showing());
  close->setFocus();
  QTest::keyClick(close, Qt::Key_Return);
  EXPECT_FALSE(form->Showing());
}

}  // namespace

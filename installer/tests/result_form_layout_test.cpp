#include <gtest/gtest.h>

#include <QPlainTextEdit>
#include <QPushButton>
#include <memory>

#include "test_support.h"

namespace {

TEST(ResultFormLayout, WindowAndControls) {
  auto form = std::make_unique<TResultForm>(Application);
  EXPECT_EQ(ResultFormFields{*form}.MainFormRef(), nullptr);
  QWidget* window = form->Widget();
  EXPECT_EQ(window->windowTitle().toStdString(), "更新結果リスト");
  EXPECT_EQ(window->size(), QSize(396, 256));
  EXPECT_EQ(window->minimumSize(), window->maximumSize());
  EXPECT_TRUE(window->windowFlags() & Qt::WindowStaysOnTopHint);
  EXPECT_FALSE(window->windowFlags() & Qt::WindowMinimizeButtonHint);
  EXPECT_EQ(form->ResultList->Widget()->geometry(), QRect(8, 8, 377, 201));
  EXPECT_EQ(form->BitBtn1->Widget()->geometry(), QRect(152, 216, 75, 33));
  EXPECT_EQ(form->BitBtn1->Caption, "閉じる");
  const auto* edit = static_cast<QPlainTextEdit*>(form->ResultList->Widget());
  EXPECT_FALSE(edit->isReadOnly());  // the memo's defaults
  EXPECT_EQ(edit->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
  EXPECT_EQ(edit->lineWrapMode(), QPlainTextEdit::WidgetWidth);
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

}  // namespace

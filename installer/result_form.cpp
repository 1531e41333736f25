#include "result_form.h"

#include "main_form.h"

// Lists the update log of the main window and the verdict:
//   ###  更新結果  ###
//   ディレクトリ更新数 : 1
//     ディレクトリ作成に成功しました ( bin\new )
//   ...
//   (empty line)
//   更新に成功しました
void TResultForm::FormShow(TObject* /*Sender*/) {
  ResultList->Clear();
  // Only the execution shows this window, after it has made the logs.
  if (MainFormRef == nullptr || MainFormRef->DirLog == nullptr || MainFormRef->NewLog == nullptr ||
      MainFormRef->UpdLog == nullptr)
    return;
  TStrings& lines = *ResultList->Lines;
  lines.Add("###  更新結果  ###");
  lines.AddStrings(*MainFormRef->DirLog);
  lines.AddStrings(*MainFormRef->NewLog);
  lines.AddStrings(*MainFormRef->UpdLog);
  lines.Add("");
  lines.Add(MainFormRef->FailCount <= 0 ? "更新に成功しました"
                                        : "更新に失敗したファイルがあります");
}

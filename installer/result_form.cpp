#include "result_form.h"

#include <utility>

void TResultForm::ShowLog(UpdateLog log) {
  Log = std::move(log);
  ShowModal();
}

// Lists the update log and the verdict:
//   ###  更新結果  ###
//   ディレクトリ更新数 : 1
//     ディレクトリ作成に成功しました ( bin\new )
//   ...
//   (empty line)
//   更新に成功しました
void TResultForm::FormShow(TObject* /*Sender*/) {
  ResultList->Clear();
  if (!Log) return;  // only the execution shows this window, with its log
  TStrings& lines = *ResultList->Lines;
  lines.Add("###  更新結果  ###");
  lines.AddStrings(Log->DirLog);
  lines.AddStrings(Log->NewLog);
  lines.AddStrings(Log->UpdLog);
  lines.Add("");
  lines.Add(Log->FailCount <= 0 ? "更新に成功しました" : "更新に失敗したファイルがあります");
}

#pragma once
// The result window: every step of the execution and the verdict.

#include <optional>

#include "vcl/forms.h"

// What the result window lists: the three parts of the update log, shown in
// this order, and the number of failed steps.
struct UpdateLog {
  TStringList DirLog;
  TStringList NewLog;
  TStringList UpdLog;
  int FailCount = 0;
};

class TResultForm : public TForm {
 public:  // published
  TMemo* ResultList;
  TBitBtn* BitBtn1;
  void FormShow(TObject* Sender);

 public:
  explicit TResultForm(TComponent* Owner);
  ~TResultForm() override;
  // Shows the window modally, listing `log`; returns when it has been closed.
  void ShowLog(UpdateLog log);

 private:
  friend struct ResultFormFields;
  void CreateControls();

  std::optional<UpdateLog> Log;  // none until the execution shows the window
};

extern TResultForm* ResultForm;

#pragma once
// The result window: every step of the execution and the verdict.

#include "vcl/forms.h"

class TMainForm;

class TResultForm : public TForm {
 public:  // published
  TMemo* ResultList;
  TBitBtn* BitBtn1;
  void FormShow(TObject* Sender);

 public:
  explicit TResultForm(TComponent* Owner);
  ~TResultForm() override;

 private:
  friend class TMainForm;  // the execution sets MainFormRef
  friend struct ResultFormFields;
  void CreateControls();

  TMainForm* MainFormRef = nullptr;  // not owned
};

extern TResultForm* ResultForm;

// The result window's layout, in pixels of the client area.
#include "result_form.h"

// Stays null until its creator assigns it; the execution tests set it before running and clear it
// after deleting the form.
TResultForm* ResultForm = nullptr;

// Each control gets this form as owner, which frees it, so the destructor has nothing to delete.
void TResultForm::CreateControls() {
  Caption = "更新結果リスト";
  ClientWidth = 396;
  ClientHeight = 256;
  BorderStyle = bsDialog;
  FormStyle = fsStayOnTop;
  Position = poMainFormCenter;
  Color = clBtnFace;
  Font = TFont{"ＭＳ Ｐゴシック", -12, 0, clWindowText, SHIFTJIS_CHARSET};
  OnShow = [this](TObject* Sender) { FormShow(Sender); };

  ResultList = new TMemo(this, this);
  ResultList->SetBounds(8, 8, 377, 201);
  ResultList->TabOrder = 0;

  BitBtn1 = new TBitBtn(this, this);
  BitBtn1->SetBounds(152, 216, 75, 33);
  BitBtn1->Caption = "閉じる";
  // No OnClick is needed: this kind closes the window.
  BitBtn1->Kind = bkClose;
  BitBtn1->TabOrder = 1;
}

TResultForm::TResultForm(TComponent* Owner) : TForm(Owner) { CreateControls(); }

TResultForm::~TResultForm() = default;

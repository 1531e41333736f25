// The main window's layout, in pixels of the client area.
#include "glyphs.h"
#include "main_form.h"

// Runs top to bottom, because a control named as a parent must exist first: IndirGrp is made
// before the two labels and the button placed in it, and their bounds count from its corner.
// Neighbouring boxes share one pixel row, as UpdateLab ends at 8 + 17 = 25 and UpdateList starts
// at 24, so move them together.
void TMainForm::CreateControls() {
  Caption = "VELDRIMANO KOSTEV 更新プログラム";
  ClientWidth = 371;
  ClientHeight = 451;
  // A single border without a maximise icon keeps the window at one size, which the fixed
  // coordinates below rely on.
  BorderStyle = bsSingle;
  BorderIcons = biSystemMenu | biMinimize;
  Position = poScreenCenter;
  Color = clBtnFace;
  Font = TFont{"ＭＳ Ｐゴシック", -12, 0, clWindowText, SHIFTJIS_CHARSET};
  // InBtnClick also calls FormShow directly after an accepted pick, so it must bear running more
  // than once per window.
  OnShow = [this](TObject* Sender) { FormShow(Sender); };

  const TFont heading{"ＭＳ Ｐゴシック", -12, fsBold, clWhite, SHIFTJIS_CHARSET};
  // Unlike the proportional form font, this one is fixed-pitch, so text lined up with spaces stays
  // aligned in both memos.
  const TFont fixed{"ＭＳ ゴシック", -12, 0, clWindowText, SHIFTJIS_CHARSET};

  UpdateLab = new TLabel(this, this);
  UpdateLab->SetBounds(8, 8, 353, 17);
  UpdateLab->Caption = "更新プログラムの内容";
  UpdateLab->Alignment = taCenter;
  UpdateLab->Layout = tlCenter;
  UpdateLab->Color = clBlack;
  UpdateLab->Font = heading;

  CheckLab = new TLabel(this, this);
  CheckLab->SetBounds(8, 168, 353, 17);
  CheckLab->Caption = "VELDRIMANO KOSTEVのディレクトリを指定ください";
  CheckLab->Alignment = taCenter;
  CheckLab->Layout = tlCenter;
  CheckLab->Color = clBlack;
  CheckLab->Font = heading;

  Bevel = new TBevel(this, this);
  Bevel->SetBounds(8, 144, 353, 9);

  ExecuteBtn = new TBitBtn(this, this);
  ExecuteBtn->SetBounds(8, 412, 105, 33);
  ExecuteBtn->Kind = bkOK;
  ExecuteBtn->Caption = "更新実行";
  // A click cannot start the update until other code enables the button.
  ExecuteBtn->Enabled = false;
  ExecuteBtn->TabStop = false;
  ExecuteBtn->TabOrder = 0;
  ExecuteBtn->OnClick = [this](TObject* Sender) { ExecuteBtnClick(Sender); };

  CloseBtn = new TBitBtn(this, this);
  CloseBtn->SetBounds(255, 412, 107, 33);
  CloseBtn->Kind = bkClose;
  CloseBtn->Caption = "閉じる";
  CloseBtn->TabStop = false;
  CloseBtn->TabOrder = 1;

  IndirGrp = new TPanel(this, this);
  IndirGrp->SetBounds(8, 184, 353, 49);
  IndirGrp->BevelInner = bvLowered;
  IndirGrp->TabStop = false;
  IndirGrp->TabOrder = 2;

  IndirName = new TLabel(this, IndirGrp);
  IndirName->SetBounds(56, 10, 289, 12);
  IndirName->Caption = "指定ディレクトリ : なし";

  DefLab = new TLabel(this, IndirGrp);
  DefLab->SetBounds(72, 26, 265, 12);
  // Display text only: InBtnClick does not hand this folder to its dialog.
  DefLab->Caption = "（ディフォルト : C:\\vkostev_xx\\）";

  InBtn = new TBitBtn(this, IndirGrp);
  InBtn->SetBounds(8, 8, 33, 33);
  InBtn->Glyph = FolderGlyph();
  InBtn->NumGlyphs = 2;
  InBtn->TabStop = false;
  // Counted within IndirGrp, so it does not clash with the 0 of ExecuteBtn.
  InBtn->TabOrder = 0;
  InBtn->OnClick = [this](TObject* Sender) { InBtnClick(Sender); };

  CheckList = new TMemo(this, this);
  CheckList->SetBounds(8, 232, 353, 169);
  CheckList->ReadOnly = true;
  CheckList->ScrollBars = ssVertical;
  CheckList->Font = fixed;
  CheckList->TabStop = false;
  CheckList->TabOrder = 3;

  UpdateList = new TMemo(this, this);
  UpdateList->SetBounds(8, 24, 353, 105);
  UpdateList->ReadOnly = true;
  UpdateList->ScrollBars = ssVertical;
  UpdateList->Font = fixed;
  UpdateList->TabStop = false;
  UpdateList->TabOrder = 4;
}

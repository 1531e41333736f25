#pragma once
// Windows and controls of the installer, on Qt 6 Widgets. Each control holds
// its own state (caption, enabled, lines, ...) and mirrors it into its widget;
// positions and sizes are pixels relative to the parent's client area.
//
//   auto* label = new TLabel(this, this);   // owner, parent
//   label->SetBounds(8, 8, 353, 17);
//   label->Caption = "text";

#include <QImage>
#include <QPointer>
#include <QWidget>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "property.h"
#include "sysutils.h"

class QApplication;
class QTranslator;
class QDialog;
class QLabel;
class QTextEdit;
class QPushButton;
class QWidget;

using TNotifyEvent = std::function<void(TObject* Sender)>;

// Runs an event handler; an exception it raises is shown with
// Application->ShowException and goes no further.
void RunHandler(const std::function<void()>& handler) noexcept;

enum TColor { clDefault, clBtnFace, clWindow, clWindowText, clBlack, clWhite };
enum TFontStyle : unsigned { fsBold = 1, fsItalic = 2 };
constexpr int SHIFTJIS_CHARSET = 128;

struct TFont {
  std::string Name = "ＭＳ Ｐゴシック";  // "ＭＳ ゴシック" is the fixed-pitch face
  int Height = -12;                      // negative: character height in pixels
  unsigned Style = 0;                    // TFontStyle bits
  TColor Color = clWindowText;
  int Charset = SHIFTJIS_CHARSET;
  bool operator==(const TFont&) const = default;
};

// The Qt font of a form font: the Japanese system faces map to the IPA
// Gothic faces of this platform.
QFont ToQFont(const TFont& font);

// Owns the components created with it as owner, and destroys them, last
// created first, when it is destroyed.
class TComponent : public TObject {
 public:
  explicit TComponent(TComponent* Owner);
  ~TComponent() override;
  TComponent(const TComponent&) = delete;
  TComponent& operator=(const TComponent&) = delete;
  TComponent* Owner() const { return owner_; }

 protected:
  void DestroyComponents();

 private:
  TComponent* owner_;
  std::vector<TComponent*> components_;
};

class TWinControl;
class TForm;

class TControl : public TComponent {
 public:
  TControl(TComponent* Owner, TWinControl* Parent, QWidget* widget);
  ~TControl() override;

  void SetBounds(int ALeft, int ATop, int AWidth, int AHeight);
  int Left() const { return left_; }
  int Top() const { return top_; }
  int Width() const { return width_; }
  int Height() const { return height_; }
  TWinControl* Parent() const { return parent_; }
  TForm* ParentForm() const;
  QWidget* Widget() const { return widget_; }

  TProperty<bool> Enabled;
  TProperty<TFont> Font;    // the parent's font at creation
  TProperty<TColor> Color;  // clDefault: the parent's colour shows through

 protected:
  virtual void Sync();  // mirrors the state into the widget

 private:
  friend class TWinControl;
  TWinControl* parent_;
  QPointer<QWidget> widget_;
  int left_ = 0, top_ = 0, width_ = 0, height_ = 0;
};

// A control that can hold controls and take part in the tab order.
class TWinControl : public TControl {
 public:
  TWinControl(TComponent* Owner, TWinControl* Parent, QWidget* widget);
  ~TWinControl() override;
  const std::vector<TControl*>& Controls() const { return controls_; }

  TProperty<bool> TabStop;
  TProperty<int> TabOrder;  // among the siblings; -1 keeps the creation order

 protected:
  void Sync() override;

 private:
  friend class TControl;
  std::vector<TControl*> controls_;
};

enum TAlignment { taLeftJustify, taCenter, taRightJustify };
enum TTextLayout { tlTop, tlCenter, tlBottom };

// One line of text, never sized to it: what does not fit is cut off at the
// right edge.
class TLabel : public TControl {
 public:
  TLabel(TComponent* Owner, TWinControl* Parent);
  TProperty<std::string> Caption;
  TProperty<TAlignment> Alignment;
  TProperty<TTextLayout> Layout;

 protected:
  void Sync() override;

 private:
  QLabel* label_;
};

enum TScrollStyle { ssNone, ssHorizontal, ssVertical, ssBoth };

class TMemo : public TWinControl {
 public:
  TMemo(TComponent* Owner, TWinControl* Parent);
  ~TMemo() override;
  void Clear() { Lines->Clear(); }

  TStrings* const Lines;  // the memo's lines, one paragraph each
  TProperty<bool> ReadOnly;
  TProperty<TScrollStyle> ScrollBars;
  TProperty<bool> WordWrap;  // long lines wrap at the memo's width

 protected:
  void Sync() override;

 private:
  class MemoLines;
  QTextEdit* edit_;
};

enum TBitBtnKind { bkCustom, bkOK, bkClose };

class TBitBtn : public TWinControl {
 public:
  TBitBtn(TComponent* Owner, TWinControl* Parent);
  // A click: OnClick, then, for bkClose, the closing of the button's form.
  void Click();

  TProperty<std::string> Caption;
  // bkOK: the form's default button (Enter presses it); bkClose: closes its form.
  TProperty<TBitBtnKind> Kind;
  // NumGlyphs images side by side: normal, then greyed for the disabled state.
  // The colour of the lower-left pixel is drawn transparent.
  TProperty<QImage> Glyph;
  TProperty<int> NumGlyphs;
  TNotifyEvent OnClick;

 protected:
  void Sync() override;

 private:
  QPushButton* button_;
};

enum TBevelCut { bvNone, bvLowered, bvRaised };

class TPanel : public TWinControl {
 public:
  TPanel(TComponent* Owner, TWinControl* Parent);
  TProperty<TBevelCut> BevelOuter;
  TProperty<TBevelCut> BevelInner;

 protected:
  void Sync() override;
};

enum TBevelShape { bsBox, bsFrame, bsTopLine, bsBottomLine };
enum TBevelStyle { bsLowered, bsRaised };

class TBevel : public TControl {
 public:
  TBevel(TComponent* Owner, TWinControl* Parent);
  TProperty<TBevelShape> Shape;
  TProperty<TBevelStyle> Style;

 protected:
  void Sync() override;
};

enum TFormBorderStyle { bsSizeable, bsSingle, bsDialog };
enum TBorderIcon : unsigned { biSystemMenu = 1, biMinimize = 2, biMaximize = 4 };
enum TPosition { poDesigned, poScreenCenter, poMainFormCenter };
enum TFormStyle { fsNormal, fsStayOnTop };
constexpr int mrNone = 0, mrOk = 1, mrCancel = 2;

// A top-level window. The form itself is the parent of its controls; its
// client area is ClientWidth x ClientHeight.
class TForm : public TWinControl {
 public:
  explicit TForm(TComponent* Owner);
  ~TForm() override;

  void Show();
  // Shows the form modally and returns when it has been closed.
  int ShowModal();
  void Close();
  bool Showing() const;

  TProperty<std::string> Caption;
  TProperty<int> ClientWidth;
  TProperty<int> ClientHeight;
  TProperty<TFormBorderStyle> BorderStyle;
  TProperty<unsigned> BorderIcons;  // TBorderIcon bits
  TProperty<TPosition> Position;
  TProperty<TFormStyle> FormStyle;
  TNotifyEvent OnShow;  // each time the form is shown

 protected:
  void Sync() override;

 private:
  friend class FormWindow;
  void Place();
  void ApplyTabOrder();
  void Shown();
  void Closed();
  QDialog* window_;
};

class TApplication : public TComponent {
 public:
  // Starts Qt, with Qt's own texts in Japanese; argc and argv must outlive
  // the application.
  TApplication(int& argc, char** argv);
  ~TApplication() override;

  void Initialize() {}
  // Creates a form owned by the application; the first becomes the main form.
  template <class T>
  void CreateForm(T*& Reference) {
    Reference = new T(this);
    if (main_form_ == nullptr) main_form_ = Reference;
  }
  // Shows the main form and runs the message loop until it is closed.
  void Run();
  void ShowException(const Exception& E);
  TForm* MainForm() const { return main_form_; }
  // Replaces Qt's own texts (standard buttons, the memos' menu) with those of
  // the file "qtbase_ja.qm" in folder; without it, false and Qt's English.
  bool LoadQtTexts(const std::string& folder);

  std::string Title;    // caption of the message boxes
  std::string ExeName;  // full path of the program

 private:
  std::unique_ptr<QApplication> qt_;
  std::unique_ptr<QTranslator> qt_texts_;
  TForm* main_form_ = nullptr;
};

extern TApplication* Application;

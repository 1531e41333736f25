#include "forms.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDialog>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QLabel>
#include <QLibraryInfo>
#include <QPainter>
#include <QPushButton>
#include <QRegularExpression>
#include <QScreen>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextBlockFormat>
#include <QTextDocument>
#include <QTextEdit>
#include <QStyle>
#include <QTextOption>
#include <QTranslator>
#include <qdrawutil.h>

#include <algorithm>

#include "dialogs.h"

TApplication* Application = nullptr;

void RunHandler(const std::function<void()>& handler) noexcept {
  // Carries the text out of the catch blocks, so the dialog runs after the exception has been
  // dealt with. An exception of an unknown type leaves it empty.
  std::string message;
  try {
    handler();
    return;
  } catch (const Exception& e) {
    message = e.Message;
  } catch (const std::exception& e) {
    message = e.what();
  } catch (...) {
  }
  // The function is noexcept: an exception leaving the display code would end the program through
  // std::terminate.
  try {
    // Only a TApplication has a Title for the message box; before it exists the caption is empty.
    if (Application != nullptr)
      Application->ShowException(Exception(message));
    else
      CurrentDialogs().ShowException("", message);
  } catch (...) {  // the display failed as well: nothing more can be shown
  }
}

namespace {

// The size is passed along, so a NUL inside the text does not cut it short.
QString ToQt(const std::string& text) {
  return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

// Looks the system colours up in the application's palette, not a widget's, so a colour set on one
// control does not change what these names mean for another.
QColor ToQColor(TColor color) {
  const QPalette palette = QApplication::palette();
  switch (color) {
    case clBtnFace: return palette.color(QPalette::Button);
    case clWindow: return palette.color(QPalette::Base);
    case clWindowText: return palette.color(QPalette::WindowText);
    case clBlack: return Qt::black;
    case clWhite: return Qt::white;
    case clDefault: break;
  }
  return palette.color(QPalette::Window);
}

// Changes two roles of the widget's present palette and keeps the rest. With clDefault the Window
// role is left alone and the automatic fill is switched off, which lets the parent show through.
void SetColours(QWidget* widget, const TFont& font, TColor background,
                QPalette::ColorRole text_role) {
  QPalette palette = widget->palette();
  palette.setColor(text_role, ToQColor(font.Color));
  if (background != clDefault) palette.setColor(QPalette::Window, ToQColor(background));
  widget->setPalette(palette);
  widget->setAutoFillBackground(background != clDefault);
  widget->setFont(ToQFont(font));
}

// A widget that draws itself with a function: bevels and panels.
class PaintedWidget : public QWidget {
 public:
  explicit PaintedWidget(QWidget* parent) : QWidget(parent) {}
  // Takes the palette at each repaint, so a colour change needs no new function. While it is empty
  // nothing is drawn.
  std::function<void(QPainter&, const QRect&, const QPalette&)> paint;

 protected:
  void paintEvent(QPaintEvent*) override {
    if (!paint) return;
    QPainter painter(this);
    paint(painter, rect(), palette());
  }
};

// A label that draws its one line itself. A line of this platform's fonts is
// a pixel or two taller than a label sized for the system face: a top-aligned
// line is lifted so that its descenders (the "_" of a path) stay inside.
class LabelWidget : public QLabel {
 public:
  explicit LabelWidget(QWidget* parent) : QLabel(parent) {}

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    QRect area = rect();
    const int excess = QFontMetrics(font()).height() - area.height();
    // Only the top edge moves, so the area grows upwards. With a 14-pixel font in a label 12 high,
    // excess is 2 and the top becomes -2: the line loses two rows above its letters and none
    // below.
    if (excess > 0 && (alignment() & Qt::AlignTop)) area.setTop(area.top() - excess);
    painter.setPen(
        palette().color(isEnabled() ? QPalette::Active : QPalette::Disabled, foregroundRole()));
    painter.drawText(area, static_cast<int>(alignment()) | Qt::TextSingleLine, text());
  }
};

// A null parent gives a null widget, which makes the new widget a top-level one.
QWidget* ParentWidget(TWinControl* parent) {
  return parent != nullptr ? parent->Widget() : nullptr;
}

}  // namespace

QFont ToQFont(const TFont& font) {
  QString family = ToQt(font.Name);
  if (font.Name == "ＭＳ Ｐゴシック") family = "IPAPGothic";
  if (font.Name == "ＭＳ ゴシック") family = "IPAGothic";
  QFont result(family);
  if (font.Name == "ＭＳ ゴシック") result.setFixedPitch(true);
  // A negative Height is the pixel size itself: -12 gives 12. A positive one counts as a cell
  // height, of which three quarters are used: 16 gives 12. The lower bound of 1 covers 0, a size
  // Qt does not accept.
  result.setPixelSize(font.Height < 0 ? -font.Height : std::max(1, font.Height * 3 / 4));
  result.setBold((font.Style & fsBold) != 0);
  result.setItalic((font.Style & fsItalic) != 0);
  return result;
}

// ---------------------------------------------------------------- TComponent

TComponent::TComponent(TComponent* Owner) : owner_(Owner) {
  if (owner_ != nullptr) owner_->components_.push_back(this);
}

// Destroys the owned components first, then leaves the owner's list, so that a component deleted
// by hand is not deleted again by its owner.
TComponent::~TComponent() {
  DestroyComponents();
  if (owner_ != nullptr) std::erase(owner_->components_, this);
}

// Reads the back of the list afresh on each pass, so a component whose destructor deletes one of
// its siblings does not upset the loop.
void TComponent::DestroyComponents() {
  while (!components_.empty()) {
    TComponent* last = components_.back();
    components_.pop_back();
    // The component is already off the list; with owner_ cleared its destructor does not search
    // the list again.
    last->owner_ = nullptr;
    delete last;
  }
}

// ------------------------------------------------------------------ TControl

TControl::TControl(TComponent* Owner, TWinControl* Parent, QWidget* widget)
    : TComponent(Owner),
      Enabled(true, [this] { Sync(); }),
      Font(Parent != nullptr ? Parent->Font.Get() : TFont{}, [this] { Sync(); }),
      Color(clDefault, [this] { Sync(); }),
      parent_(Parent),
      widget_(widget) {
  // The parent's list keeps creation order, on which ApplyTabOrder relies for controls with equal
  // TabOrder.
  if (parent_ != nullptr) parent_->controls_.push_back(this);
}

TControl::~TControl() {
  if (parent_ != nullptr) std::erase(parent_->controls_, this);
  // Deleting a parent widget makes Qt delete its child widgets too. The QPointer is null by then,
  // so a control that outlives its parent's widget does not delete its own a second time.
  delete widget_.data();
}

void TControl::SetBounds(int ALeft, int ATop, int AWidth, int AHeight) {
  left_ = ALeft;
  top_ = ATop;
  width_ = AWidth;
  height_ = AHeight;
  if (widget_ != nullptr && parent_ != nullptr) widget_->setGeometry(left_, top_, width_, height_);
  Sync();
}

// Climbs to the topmost control, which may be this one. The result is null when that control is
// not a TForm, so callers have to test it.
TForm* TControl::ParentForm() const {
  const TControl* control = this;
  while (control->parent_ != nullptr) control = control->parent_;
  return dynamic_cast<TForm*>(const_cast<TControl*>(control));
}

void TControl::Sync() {
  // The widget can be gone before its control, when Qt has deleted it along with a parent widget.
  if (widget_ == nullptr) return;
  widget_->setEnabled(Enabled);
  SetColours(widget_, Font, Color, QPalette::WindowText);
}

TWinControl::TWinControl(TComponent* Owner, TWinControl* Parent, QWidget* widget)
    : TControl(Owner, Parent, widget),
      TabStop(true, [this] { Sync(); }),
      TabOrder(-1, [this] { Sync(); }) {}

TWinControl::~TWinControl() {
  // Children may live longer than this parent. Clearing their link keeps their destructors from
  // erasing themselves from a list that no longer exists.
  for (TControl* control : controls_) control->parent_ = nullptr;
}

// Sets the focus policy on every call, so a derived class that wants another one, as TPanel and
// TForm do, has to set it after calling this.
void TWinControl::Sync() {
  TControl::Sync();
  // Not a tab stop: still focused by a click, never by the Tab key.
  if (Widget() != nullptr) Widget()->setFocusPolicy(TabStop ? Qt::StrongFocus : Qt::ClickFocus);
}

// -------------------------------------------------------------------- TLabel

TLabel::TLabel(TComponent* Owner, TWinControl* Parent)
    : TControl(Owner, Parent, new LabelWidget(ParentWidget(Parent))),
      Caption(std::string(), [this] { Sync(); }),
      Alignment(taLeftJustify, [this] { Sync(); }),
      Layout(tlTop, [this] { Sync(); }),
      label_(static_cast<QLabel*>(Widget())) {
  label_->setTextFormat(Qt::PlainText);
  label_->setWordWrap(false);
  // Initialising a property does not call its change function, so the starting values reach the
  // widget only through this call.
  Sync();
}

void TLabel::Sync() {
  TControl::Sync();
  label_->setText(ToQt(Caption));
  const Qt::Alignment horizontal = Alignment == taCenter         ? Qt::AlignHCenter
                                   : Alignment == taRightJustify ? Qt::AlignRight
                                                                 : Qt::AlignLeft;
  const Qt::Alignment vertical = Layout == tlCenter   ? Qt::AlignVCenter
                                 : Layout == tlBottom ? Qt::AlignBottom
                                                      : Qt::AlignTop;
  label_->setAlignment(horizontal | vertical);
}

// --------------------------------------------------------------------- TMemo

namespace {

// A memo as the form library draws it: one line per character height (a
// 12-pixel font gives 12-pixel lines, whatever the face's own line spacing)
// and a one-pixel margin inside the frame.
constexpr int kMemoMargin = 1;

QTextBlockFormat MemoLineFormat(const QTextEdit& edit) {
  QTextBlockFormat format;
  format.setLineHeight(edit.font().pixelSize(), QTextBlockFormat::FixedHeight);
  return format;
}

// A memo's editor. Tab moves the focus along the tab order, never typing a
// tab. Enter never reaches the form's default button: an editable memo starts
// a new line with it (with Shift or Ctrl too, always a line of its own), a
// read-only one does nothing.
class MemoWidget : public QTextEdit {
 public:
  explicit MemoWidget(QWidget* parent) : QTextEdit(parent) {
    // Pasted text arrives without its formatting.
    setAcceptRichText(false);
    setTabChangesFocus(true);
    document()->setDocumentMargin(kMemoMargin);
  }

 protected:
  void keyPressEvent(QKeyEvent* event) override {
    switch (event->key()) {
      case Qt::Key_Return:
      case Qt::Key_Enter:
        if (!isReadOnly()) {
          // Always a new paragraph of a memo's line height, also from an
          // empty one, which the editor's own Enter would only reformat.
          QTextCursor cursor = textCursor();
          cursor.insertBlock(MemoLineFormat(*this));
          setTextCursor(cursor);
          ensureCursorVisible();
        }
        event->accept();
        return;
      case Qt::Key_Tab:  // no other tab stop to go to
      case Qt::Key_Backtab: event->accept(); return;
      default: QTextEdit::keyPressEvent(event);
    }
  }
};

// A CR inside a line is shown as a visible mark, not as a break; so the mark
// in the memo's text stands for a CR.
constexpr char16_t kCarriageReturnMark = 0x240D;

QString ShownLine(const std::string& line) {
  return ToQt(line).replace(QChar('\r'), QChar(kCarriageReturnMark));
}

std::string TypedLine(QString shown) {
  return shown.replace(QChar(kCarriageReturnMark), QChar('\r')).toStdString();
}

// The paragraphs a shown line makes: more than one where it holds a character
// that the editor takes as a paragraph's end.
QStringList Paragraphs(const QString& shown) {
  static const QRegularExpression ends(QStringLiteral("[\n\u2029\uFDD0\uFDD1]"));
  return shown.split(ends);
}

}  // namespace

// The lines of a memo: held here, mirrored into the editor as paragraphs.
// What the user types into an editable memo becomes its lines: the lines
// whose paragraphs are as they were keep their text, and every paragraph in
// between is a line as it now reads.
class TMemo::MemoLines : public TStrings {
 public:
  explicit MemoLines(QTextEdit* edit) : edit_(edit) {
    typed_ = QObject::connect(edit->document(), &QTextDocument::contentsChanged, edit,
                              [this] { TakeTypedText(); });
  }
  ~MemoLines() override { QObject::disconnect(typed_); }
  MemoLines(const MemoLines&) = delete;
  MemoLines& operator=(const MemoLines&) = delete;

  // One paragraph per line, empty ones included; the view stays where it
  // is, so a filled memo shows its first lines. What the program adds cannot
  // be undone by the user.
  void Add(const std::string& line) override {
    const OwnEdit own(*this);
    lines_.push_back(line);
    QTextCursor end(edit_->document());
    end.movePosition(QTextCursor::End);
    if (lines_.size() == 1)
      end.setBlockFormat(MemoLineFormat(*edit_));
    else
      end.insertBlock(MemoLineFormat(*edit_));
    end.insertText(ShownLine(line));
  }
  void Clear() override {
    const OwnEdit own(*this);
    lines_.clear();
    edit_->clear();
  }
  int Count() const override { return static_cast<int>(lines_.size()); }
  const std::string& Get(int index) const override { return lines_.at(static_cast<size_t>(index)); }

  // Marks a change of the editor that the program makes, not the user.
  class OwnEdit {
   public:
    explicit OwnEdit(MemoLines& lines) : lines_(lines), was_(lines.own_edit_) {
      lines_.own_edit_ = true;
      lines_.edit_->document()->setUndoRedoEnabled(false);
    }
    ~OwnEdit() {
      lines_.edit_->document()->setUndoRedoEnabled(true);
      lines_.own_edit_ = was_;
    }
    OwnEdit(const OwnEdit&) = delete;
    OwnEdit& operator=(const OwnEdit&) = delete;

   private:
    MemoLines& lines_;
    bool was_;
  };

 private:
  void TakeTypedText() {
    if (own_edit_) return;
    QStringList now;  // an empty editor holds no line
    if (!edit_->document()->isEmpty())
      for (QTextBlock block = edit_->document()->begin(); block.isValid(); block = block.next())
        now.append(block.text());
    QStringList before;
    std::vector<qsizetype> first_paragraph;  // of each line
    for (const std::string& line : lines_) {
      first_paragraph.push_back(before.size());
      before.append(Paragraphs(ShownLine(line)));
    }
    first_paragraph.push_back(before.size());
    // An empty editor shows no line and one empty line alike.
    if (now == before || (now.isEmpty() && before == QStringList{QString()})) return;

    // The paragraphs alike at the front and at the back.
    const qsizetype both = std::min(now.size(), before.size());
    qsizetype front = 0, back = 0;
    while (front < both && now[front] == before[front]) ++front;
    while (back < both - front && now[now.size() - 1 - back] == before[before.size() - 1 - back])
      ++back;
    // The lines all of whose paragraphs are alike stay as they are.
    size_t kept_front = 0, kept_back = 0;
    while (kept_front < lines_.size() && first_paragraph[kept_front + 1] <= front) ++kept_front;
    while (kept_back < lines_.size() - kept_front &&
           first_paragraph[lines_.size() - 1 - kept_back] >= before.size() - back)
      ++kept_back;

    std::vector<std::string> lines(lines_.begin(), lines_.begin() + kept_front);
    const qsizetype typed_end =
        now.size() - (before.size() - first_paragraph[lines_.size() - kept_back]);
    for (qsizetype i = first_paragraph[kept_front]; i < typed_end; ++i)
      lines.push_back(TypedLine(now[i]));
    lines.insert(lines.end(), lines_.end() - static_cast<std::ptrdiff_t>(kept_back), lines_.end());
    lines_ = std::move(lines);
  }

  QTextEdit* edit_;
  std::vector<std::string> lines_;
  QMetaObject::Connection typed_;
  bool own_edit_ = false;
};

// Lines is declared before edit_ and therefore initialised before it, which is why it gets the
// editor from Widget() and not from edit_.
TMemo::TMemo(TComponent* Owner, TWinControl* Parent)
    : TWinControl(Owner, Parent, new MemoWidget(ParentWidget(Parent))),
      Lines(new MemoLines(static_cast<QTextEdit*>(Widget()))),
      ReadOnly(false, [this] { Sync(); }),
      ScrollBars(ssNone, [this] { Sync(); }),
      WordWrap(true, [this] { Sync(); }),
      edit_(static_cast<QTextEdit*>(Widget())) {
  // Assigning calls Sync at once, which uses edit_ and the other properties. It has to stay in the
  // body, where all members are initialised; the TForm constructor sets its colour in the same
  // way.
  Color = clWindow;
  Sync();
}

// Runs before ~TControl deletes the editor, so the line list never holds a pointer to a dead
// widget.
TMemo::~TMemo() { delete Lines; }

void TMemo::Sync() {
  const MemoLines::OwnEdit own(*static_cast<MemoLines*>(Lines));  // a new font relays the text
  TWinControl::Sync();
  QPalette palette = edit_->palette();
  palette.setColor(QPalette::Text, ToQColor(Font.Get().Color));
  palette.setColor(QPalette::Base, ToQColor(Color));
  edit_->setPalette(palette);
  edit_->setAutoFillBackground(false);
  edit_->setReadOnly(ReadOnly);
  const bool vertical = ScrollBars == ssVertical || ScrollBars == ssBoth;
  const bool horizontal = ScrollBars == ssHorizontal || ScrollBars == ssBoth;
  edit_->setVerticalScrollBarPolicy(vertical ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAlwaysOff);
  edit_->setHorizontalScrollBarPolicy(horizontal ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAlwaysOff);
  edit_->setLineWrapMode(WordWrap ? QTextEdit::WidgetWidth : QTextEdit::NoWrap);
  edit_->setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
  QTextCursor all(edit_->document());  // the font may have changed
  all.select(QTextCursor::Document);
  all.mergeBlockFormat(MemoLineFormat(*edit_));
}

// ------------------------------------------------------------------- TBitBtn

namespace {

// Enter on a focused button presses that button, not the form's default one.
class ButtonWidget : public QPushButton {
 public:
  explicit ButtonWidget(QWidget* parent) : QPushButton(parent) {}

 protected:
  void keyPressEvent(QKeyEvent* event) override {
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
      // Goes the same way as a mouse click: the clicked signal leads to TBitBtn::Click.
      click();
      return;
    }
    QPushButton::keyPressEvent(event);
  }
};

}  // namespace

TBitBtn::TBitBtn(TComponent* Owner, TWinControl* Parent)
    : TWinControl(Owner, Parent, new ButtonWidget(ParentWidget(Parent))),
      Caption(std::string(), [this] { Sync(); }),
      Kind(bkCustom, [this] { Sync(); }),
      Glyph(QImage(), [this] { Sync(); }),
      NumGlyphs(1, [this] { Sync(); }),
      button_(static_cast<QPushButton*>(Widget())) {
  // In a dialog a push button is auto-default from the start and would take over the default role
  // when focused. This leaves the role to bkOK buttons.
  button_->setAutoDefault(false);
  // The connection ends with the sending button, which this control deletes in its destructor, so
  // the captured pointer is not used after that.
  QObject::connect(button_, &QPushButton::clicked, [this] { Click(); });
  Sync();
}

// The handler and the closing share one RunHandler call: if OnClick throws, the message is shown
// and the form of a bkClose button stays open.
void TBitBtn::Click() {
  RunHandler([this] {
    if (OnClick) OnClick(this);
    if (Kind == bkClose) {
      if (TForm* form = ParentForm()) form->Close();
    }
  });
}

namespace {

// The colour of the lower-left pixel becomes transparent.
QPixmap GlyphImage(const QImage& strip, int index, int count) {
  // Needs count to be at least 1 and no greater than the strip's width, which Sync checks. Columns
  // left over by the division are dropped: 33 pixels for 2 images give 16 each.
  const int width = strip.width() / count;
  QImage image =
      strip.copy(index * width, 0, width, strip.height()).convertToFormat(QImage::Format_ARGB32);
  // Read from the cut-out image, so each image of a strip has its own transparent colour. It is
  // read before the loop, which overwrites that very pixel.
  const QRgb key = image.pixel(0, image.height() - 1);
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x)
      if (image.pixel(x, y) == key) image.setPixel(x, y, qRgba(0, 0, 0, 0));
  return QPixmap::fromImage(image);
}

}  // namespace

void TBitBtn::Sync() {
  TWinControl::Sync();
  button_->setText(ToQt(Caption));
  button_->setDefault(Kind == bkOK);
  QIcon icon;
  const QImage& glyph = Glyph;
  // A NumGlyphs of 0 or less counts as 1, which keeps the divisions below valid.
  const int count = std::max(1, NumGlyphs.Get());
  // A usable glyph takes precedence over the standard icon of the Kind. A 32x16 strip with
  // NumGlyphs 2 gives columns 0 to 15 as the normal icon, 16 to 31 as the disabled one, and an
  // icon size of 16x16. Images after the second are not used.
  if (!glyph.isNull() && glyph.width() >= count) {
    icon.addPixmap(GlyphImage(glyph, 0, count), QIcon::Normal);
    if (count > 1) icon.addPixmap(GlyphImage(glyph, 1, count), QIcon::Disabled);
    button_->setIconSize(QSize(glyph.width() / count, glyph.height()));
  } else if (Kind == bkOK) {
    icon = button_->style()->standardIcon(QStyle::SP_DialogOkButton);
  } else if (Kind == bkClose) {
    icon = button_->style()->standardIcon(QStyle::SP_DialogCloseButton);
  }
  // Set even when empty, so that removing the glyph of a bkCustom button also removes its old
  // icon.
  button_->setIcon(icon);
}

// -------------------------------------------------------------------- TPanel

namespace {

// Draws one edge and shrinks the caller's rectangle, so the next cut lands inside it: 100x20
// becomes 98x18. With bvNone the rectangle stays as it is and the next cut takes the outer place.
void DrawCut(QPainter& painter, QRect& rect, const QPalette& palette, TBevelCut cut) {
  if (cut == bvNone) return;
  qDrawShadeRect(&painter, rect, palette, cut == bvLowered, 1);
  rect.adjust(1, 1, -1, -1);
}

}  // namespace

TPanel::TPanel(TComponent* Owner, TWinControl* Parent)
    : TWinControl(Owner, Parent, new PaintedWidget(ParentWidget(Parent))),
      BevelOuter(bvRaised, [this] { Sync(); }),
      BevelInner(bvNone, [this] { Sync(); }) {
  Sync();
}

void TPanel::Sync() {
  TWinControl::Sync();
  // Has to follow TWinControl::Sync, which sets a focus policy from TabStop on each call.
  Widget()->setFocusPolicy(Qt::NoFocus);  // a panel takes no focus
  // The function holds copies of the cuts, so a later change shows only because Sync builds a new
  // function and asks for a repaint.
  static_cast<PaintedWidget*>(Widget())->paint =
      [outer = BevelOuter.Get(), inner = BevelInner.Get()](QPainter& painter, const QRect& area,
                                                           const QPalette& palette) {
        QRect rect = area;
        DrawCut(painter, rect, palette, outer);
        DrawCut(painter, rect, palette, inner);
      };
  // Qt does not notice that the function was replaced; without this the old edges would stay until
  // some other repaint.
  Widget()->update();
}

// -------------------------------------------------------------------- TBevel

TBevel::TBevel(TComponent* Owner, TWinControl* Parent)
    : TControl(Owner, Parent, new PaintedWidget(ParentWidget(Parent))),
      Shape(bsBox, [this] { Sync(); }),
      Style(bsLowered, [this] { Sync(); }) {
  Sync();
}

void TBevel::Sync() {
  TControl::Sync();
  static_cast<PaintedWidget*>(Widget())->paint = [shape = Shape.Get(), sunken = Style == bsLowered](
                                                     QPainter& painter, const QRect& rect,
                                                     const QPalette& palette) {
    switch (shape) {
      case bsBox: qDrawShadeRect(&painter, rect, palette, sunken, 1); break;
      // The last argument is the width of a middle line, which a frame has between its light and
      // dark lines and a box has not.
      case bsFrame: qDrawShadeRect(&painter, rect, palette, sunken, 1, 1); break;
      case bsTopLine:
        qDrawShadeLine(&painter, rect.left(), rect.top(), rect.right(), rect.top(), palette, sunken,
                       1);
        break;
      case bsBottomLine:
        qDrawShadeLine(&painter, rect.left(), rect.bottom() - 1, rect.right(), rect.bottom() - 1,
                       palette, sunken, 1);
        break;
    }
  };
  Widget()->update();
}

// --------------------------------------------------------------------- TForm

class FormWindow : public QDialog {
 public:
  explicit FormWindow(TForm* form) : form_(form) {}

 protected:
  void showEvent(QShowEvent* event) override {
    QDialog::showEvent(event);
    if (!event->spontaneous()) form_->Shown();  // not on a restore from the task bar
  }
  void closeEvent(QCloseEvent* event) override {
    QDialog::closeEvent(event);
    // The base class may refuse the close by ignoring the event; the form then stays open and the
    // application keeps running.
    if (event->isAccepted()) form_->Closed();
  }
  void keyPressEvent(QKeyEvent* event) override {
    if (event->key() == Qt::Key_Escape) return;  // Esc closes no form
    QDialog::keyPressEvent(event);
  }

 private:
  TForm* form_;
};

TForm::TForm(TComponent* Owner)
    : TWinControl(Owner, nullptr, new FormWindow(this)),
      Caption(std::string(), [this] { Sync(); }),
      ClientWidth(300, [this] { Sync(); }),
      ClientHeight(200, [this] { Sync(); }),
      BorderStyle(bsSizeable, [this] { Sync(); }),
      BorderIcons(biSystemMenu | biMinimize | biMaximize, [this] { Sync(); }),
      Position(poDesigned, [this] { Sync(); }),
      FormStyle(fsNormal, [this] { Sync(); }),
      window_(static_cast<QDialog*>(Widget())) {
  Color = clBtnFace;
  Sync();
}

// Destroys the controls while the window and the controls_ list they remove themselves from still
// exist. Left to ~TComponent, this would come after both were gone.
TForm::~TForm() { DestroyComponents(); }

void TForm::Sync() {
  TWinControl::Sync();
  window_->setFocusPolicy(Qt::NoFocus);  // the Tab key visits its controls only
  window_->setWindowTitle(ToQt(Caption));
  // CustomizeWindowHint switches off the default title-bar hints, so every button has to be
  // requested below.
  Qt::WindowFlags flags = (BorderStyle == bsDialog ? Qt::Dialog : Qt::Window) |
                          Qt::CustomizeWindowHint | Qt::WindowTitleHint;
  const unsigned icons = BorderIcons;
  // Without biSystemMenu the other two bits have no effect. With all three set, a bsDialog form
  // gets only the close button, bsSingle adds minimise and bsSizeable adds maximise.
  if (icons & biSystemMenu) {
    flags |= Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint;
    if (BorderStyle != bsDialog && (icons & biMinimize)) flags |= Qt::WindowMinimizeButtonHint;
    if (BorderStyle == bsSizeable && (icons & biMaximize)) flags |= Qt::WindowMaximizeButtonHint;
  }
  if (FormStyle == fsStayOnTop) flags |= Qt::WindowStaysOnTopHint;
  // setWindowFlags hides a visible window, and showing it again raises OnShow once more. Comparing
  // first spares changes such as a new caption from that.
  if (window_->windowFlags() != flags) {
    const bool visible = window_->isVisible();
    window_->setWindowFlags(flags);
    if (visible) window_->show();
  }
  if (BorderStyle == bsSizeable) {
    // Lifts the limits that setFixedSize leaves behind when the border style was a fixed one
    // before.
    window_->setMinimumSize(0, 0);
    window_->setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
    window_->resize(ClientWidth, ClientHeight);
  } else {
    window_->setFixedSize(ClientWidth, ClientHeight);
  }
}

bool TForm::Showing() const { return window_->isVisible(); }

void TForm::Show() {
  // Comes before show(), so the window appears at its final position.
  Place();
  window_->show();
  window_->raise();
  window_->activateWindow();
}

int TForm::ShowModal() {
  Place();
  window_->setWindowModality(Qt::ApplicationModal);
  // Blocks in an event loop of its own until the dialog is finished. Anything but an accepted
  // dialog, closing by the title bar included, gives mrCancel.
  const int result = window_->exec();
  // Undone so that a later Show() of the same form does not block the other windows.
  window_->setWindowModality(Qt::NonModal);
  return result == QDialog::Accepted ? mrOk : mrCancel;
}

void TForm::Close() { window_->close(); }

void TForm::Place() {
  // Worked out at each showing, by which time the controls exist and have their TabOrder.
  ApplyTabOrder();
  // Stays invalid for poDesigned, or when there is no screen, and the window is then not moved.
  QRect area;
  if (Position == poScreenCenter && QGuiApplication::primaryScreen() != nullptr)
    area = QGuiApplication::primaryScreen()->availableGeometry();
  const TForm* main = Application != nullptr ? Application->MainForm() : nullptr;
  // Centring on the main form needs another form than this one that is visible; otherwise the
  // screen serves instead.
  if (Position == poMainFormCenter && main != nullptr && main != this && main->Showing())
    area = main->window_->frameGeometry();
  else if (Position == poMainFormCenter && QGuiApplication::primaryScreen() != nullptr)
    area = QGuiApplication::primaryScreen()->availableGeometry();
  // In a 1920x1080 area at the origin the centre is (959, 539), so a 400x300 form goes to (759,
  // 389). Only the client size counts, without the title bar.
  if (area.isValid()) window_->move(area.center() - QPoint(ClientWidth / 2, ClientHeight / 2));
}

// The Tab key visits the controls of each parent in TabOrder, a parent's
// controls right after the parent.
void TForm::ApplyTabOrder() {
  std::vector<QWidget*> chain;
  std::function<void(const TWinControl&)> visit = [&](const TWinControl& parent) {
    std::vector<TWinControl*> children;
    for (TControl* control : parent.Controls())
      if (auto* child = dynamic_cast<TWinControl*>(control)) children.push_back(child);
    std::stable_sort(children.begin(), children.end(),
                     [](const TWinControl* a, const TWinControl* b) {
                       // As unsigned, -1 becomes the largest value: 2, -1, 0, -1 sorts to 0, 2,
                       // -1, -1, and the stable sort keeps the two equal ones in creation order.
                       const unsigned ka = static_cast<unsigned>(a->TabOrder.Get()),
                                      kb = static_cast<unsigned>(b->TabOrder.Get());
                       return ka < kb;  // -1 sorts last, in creation order
                     });
    // Goes depth first: a panel P holding x and y, followed by a button B, gives the chain P, x,
    // y, B.
    for (TWinControl* child : children) {
      chain.push_back(child->Widget());
      visit(*child);
    }
  };
  visit(*this);
  // Links neighbours from front to back, each call placing the second widget after one already in
  // place. A chain of fewer than two needs no call.
  for (size_t i = 1; i < chain.size(); ++i) QWidget::setTabOrder(chain[i - 1], chain[i]);
}

void TForm::Shown() {
  if (OnShow) RunHandler([this] { OnShow(this); });
}

void TForm::Closed() {
  // Ends the event loop that Run() is waiting in. The closing of any other form leaves it running.
  if (Application != nullptr && Application->MainForm() == this) QCoreApplication::quit();
}

// -------------------------------------------------------------- TApplication

TApplication::TApplication(int& argc, char** argv)
    : TComponent(nullptr), qt_(new QApplication(argc, argv)) {
  qt_->setQuitOnLastWindowClosed(false);  // the main form's closing ends Run
  ExeName = QCoreApplication::applicationFilePath().toUtf8().toStdString();
  Application = this;
  // A missing translation file is no error here: the result is ignored and Qt's texts stay
  // English.
  LoadQtTexts(QLibraryInfo::path(QLibraryInfo::TranslationsPath).toStdString());
}

bool TApplication::LoadQtTexts(const std::string& folder) {
  // Done before loading, so a failed load also leaves Qt in English and not with the former texts.
  qt_texts_.reset();  // a translator leaves the application as it is destroyed
  auto texts = std::make_unique<QTranslator>();
  if (!texts->load("qtbase_ja", ToQt(folder))) return false;
  QCoreApplication::installTranslator(texts.get());
  // Qt does not own an installed translator, so it is kept here. Moving the pointer leaves the
  // object at the address that was installed.
  qt_texts_ = std::move(texts);
  return true;
}

TApplication::~TApplication() {
  // The forms hold widgets, which have to go before the QApplication. The member qt_ is destroyed
  // right after this body, so waiting for ~TComponent would be too late.
  DestroyComponents();
  if (Application == this) Application = nullptr;
}

void TApplication::Run() {
  // With no form created there is nothing whose closing could end the loop, so it is not started.
  if (main_form_ == nullptr) return;
  main_form_->Show();
  qt_->exec();
}

void TApplication::ShowException(const Exception& E) {
  CurrentDialogs().ShowException(Title, E.Message);
}

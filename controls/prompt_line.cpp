/*
 * Draws a question line and routes the keys and clicks that answer it to the host's callbacks. Two
 * answer controls exist side by side, and mode_ decides which one is shown, read and written.
 * Their key presses pass through eventFilter to AnswerKeyPress, which switches the mode, accepts,
 * cancels or lets the key through. The two buttons reach the same FireAccept and FireCancel by way
 * of OnClick. The line does not hide itself or clear the answer afterwards.
 */
#include "controls/prompt_line.h"

#include <QComboBox>
#include <QEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPalette>
#include <algorithm>

#include "platform/text.h"
#include "platform/vkeys.h"

namespace krv {

namespace {

constexpr int GlyphSize = 16;

// The image has no alpha channel, so the background is filled with the key colour that
// TPromptButton::Paint leaves out when it copies the glyph.
QImage NewGlyph() {
    QImage img(GlyphSize, GlyphSize, QImage::Format_RGB32);
    img.fill(ToQColor(Tprompt::GlyphKey));
    return img;
}

// A check mark, three pixels thick: a short stroke down to the right, then a
// long one up to the right.
QImage DrawCheckMark() {
    QImage img = NewGlyph();
    TCanvas c(&img);
    c.SetPen({clGreen, 1, TPenStyle::Solid, TPenMode::Copy});
    for (int t = 0; t < 3; ++t) {
        c.Line(2, 7 + t, 6, 11 + t);
        c.Line(6, 11 + t, 14, 3 + t);
    }
    return img;
}

// A cross of two strokes, two pixels thick.
QImage DrawCross() {
    QImage img = NewGlyph();
    TCanvas c(&img);
    c.SetPen({clRed, 1, TPenStyle::Solid, TPenMode::Copy});
    for (int t = 0; t < 2; ++t) {
        c.Line(3 + t, 3, 13 + t, 13);
        c.Line(12 + t, 3, 2 + t, 13);
    }
    return img;
}

// One ring of edge lines; r shrinks to what lies inside it.
void Frame3D(TCanvas& c, TRect& r, TColor topLeft, TColor bottomRight) {
    if (r.IsEmpty())
        return;
    c.FillRect({r.left, r.top, r.right, r.top + 1}, topLeft);
    c.FillRect({r.left, r.top, r.left + 1, r.bottom}, topLeft);
    // Painted after the top and left lines, so the top right and bottom left corners take the
    // bottomRight colour.
    c.FillRect({r.left, r.bottom - 1, r.right, r.bottom}, bottomRight);
    c.FillRect({r.right - 1, r.top, r.right, r.bottom}, bottomRight);
    r = r.Inflated(-1, -1);
}

void Bevel(TCanvas& c, TRect& r, TBevelCut cut) {
    if (cut == TBevelCut::Raised)
        Frame3D(c, r, clWhite, clGray);
    else if (cut == TBevelCut::Lowered)
        Frame3D(c, r, clGray, clWhite);
}

void SetWidgetColors(QWidget* w, TColor base, TColor text) {
    QPalette p = w->palette();
    p.setColor(QPalette::Base, ToQColor(base));
    p.setColor(QPalette::Text, ToQColor(text));
    w->setPalette(p);
}

} // namespace

// ---------------------------------------------------------------- button

TPromptButton::TPromptButton(const QImage& glyph, QWidget* parent) : TCustomControl(parent), glyph_(glyph) {}

void TPromptButton::Paint(TCanvas& c) {
    TRect r = ClientRect();
    c.FillRect(r, clBtnFace);
    if (down_) {
        Frame3D(c, r, clBlack, clWhite);
        Frame3D(c, r, clGray, clBtnFace);
    } else {
        Frame3D(c, r, clWhite, clBlack);
        Frame3D(c, r, clBtnFace, clGray);
    }
    const int shift = down_ ? 1 : 0;
    // A pressed glyph moves one pixel down and right along with the sunken edge. In a 24 x 23
    // button a 16 x 16 glyph sits at (4, 3), or at (5, 4) while pressed.
    const int x = (width() - glyph_.width()) / 2 + shift;
    const int y = (height() - glyph_.height()) / 2 + shift;
    // The two frames have shrunk r to the inner face; clipping to it keeps a large glyph off the
    // edges.
    c.IntersectClipRect(r);
    c.TransparentBlt({x, y, x + glyph_.width(), y + glyph_.height()}, glyph_,
                     {0, 0, glyph_.width(), glyph_.height()}, Tprompt::GlyphKey);
}

void TPromptButton::SetDown(bool on) {
    if (down_ == on)
        return;
    down_ = on;
    Repaint();
}

void TPromptButton::MouseDown(TMouseButton b, TShiftState, int, int) {
    if (b != TMouseButton::Left)
        return;
    pressed_ = true;
    SetDown(true);
}

// Dragging off the button raises it and dragging back sinks it again, while pressed_ remembers
// that the press began here.
void TPromptButton::MouseMove(TShiftState, int x, int y) {
    if (pressed_)
        SetDown(ClientRect().Contains(x, y));
}

void TPromptButton::MouseUp(TMouseButton b, TShiftState, int x, int y) {
    if (b != TMouseButton::Left || !pressed_)
        return;
    // The state is reset before OnClick, so the handler finds the button already raised and may
    // hide the whole line.
    pressed_ = false;
    SetDown(false);
    if (ClientRect().Contains(x, y) && OnClick)
        OnClick();
}

// ---------------------------------------------------------------- prompt line

const QImage& Tprompt::Glyph(int id) {
    // Built on the first call and shared by later ones. An id other than 142 yields the check
    // mark.
    static const QImage check = DrawCheckMark();
    static const QImage cross = DrawCross();
    return id == 142 ? cross : check;
}

Tprompt::Tprompt(QWidget* owner) : TCustomControl(owner) {
    resize(200, 24);
    edit_ = new QLineEdit(this);
    edit_->setMaxLength(MaxText);
    // Matches the initial mode_ of false, in which the list is the control shown.
    edit_->hide();
    combo_ = new QComboBox(this);
    combo_->setEditable(true);
    combo_->setFrame(false);
    // Return in an editable combo box would otherwise add the typed answer to the list.
    combo_->setInsertPolicy(QComboBox::NoInsert);
    combo_->lineEdit()->setMaxLength(MaxText);
    for (QWidget* w : {static_cast<QWidget*>(edit_), static_cast<QWidget*>(combo_)})
        w->setGeometry(width() - AnswerWidth, 0, AnswerWidth, height() - 2);
    // Both answer controls share one key handler; the list's keys may arrive
    // at the box itself or at its edit.
    edit_->installEventFilter(this);
    combo_->installEventFilter(this);
    combo_->lineEdit()->installEventFilter(this);

    accept_ = new TPromptButton(Glyph(141), this);
    accept_->OnClick = [this] { FireAccept(); };
    cancel_ = new TPromptButton(Glyph(142), this);
    cancel_->OnClick = [this] { FireCancel(); };
    ApplyChildLook();
    LayoutChildren();
}

Tprompt::~Tprompt() {
    // The children outlive this part of the object; their last events must not reach it.
    edit_->removeEventFilter(this);
    combo_->removeEventFilter(this);
    combo_->lineEdit()->removeEventFilter(this);
}

void Tprompt::FireAccept() {
    if (Onaccept)
        Onaccept(*this);
}

void Tprompt::FireCancel() {
    if (Oncancel)
        Oncancel(*this);
}

void Tprompt::SetCaption(const std::string& s) { caption_ = s.substr(0, MaxCaption); }

std::string Tprompt::Text() const {
    const QString t = mode_ ? edit_->text() : combo_->currentText();
    return FromQString(t).substr(0, MaxText);
}

// Writes just the control now shown, and SetMode does not carry text across, so the mode has to be
// set first.
void Tprompt::SetText(const std::string& s) {
    const QString t = ToQString(std::string_view(s).substr(0, MaxText));
    if (mode_)
        edit_->setText(t);
    else
        combo_->setEditText(t);
}

void Tprompt::SetMode(bool on) {
    if (mode_ == on)
        return;
    mode_ = on;
    QWidget* shown = on ? static_cast<QWidget*>(edit_) : combo_;
    QWidget* hidden = on ? static_cast<QWidget*>(combo_) : edit_;
    // A hidden control cannot keep the focus: the answer keeps it, so that
    // typing goes on in the control now shown.
    const bool answering = hidden->hasFocus();
    // The order matters: the new control must be visible before it can take the focus, and the old
    // one is hidden last so that the focus does not stray to another widget in between.
    shown->setVisible(true);
    if (answering)
        shown->setFocus(Qt::OtherFocusReason);
    hidden->setVisible(false);
    Repaint();
}

std::vector<std::string> Tprompt::Items() const {
    std::vector<std::string> items;
    for (int i = 0; i < combo_->count(); ++i)
        items.push_back(FromQString(combo_->itemText(i)));
    return items;
}

void Tprompt::SetItems(const std::vector<std::string>& items) {
    // Refilling also replaces the text in the list's edit, since Qt makes the first item added to
    // an empty box the current one. An answer to offer must therefore be set after the items.
    combo_->clear();
    for (const std::string& s : items)
        combo_->addItem(ToQString(s));
}

void Tprompt::SetEcolor(TColor c) {
    ecolor_ = c;
    ApplyChildLook();
}

void Tprompt::SetColor(TColor c) {
    color_ = c;
    Invalidate();
}

void Tprompt::SetBevelouter(TBevelCut b) {
    bevelOuter_ = b;
    Invalidate();
}

void Tprompt::SetFont(const TFont& f) {
    font_ = f;
    ApplyChildLook();
    Invalidate();
}

void Tprompt::SetFontColor(TColor c) {
    fontColor_ = c;
    Invalidate();
}

void Tprompt::ApplyChildLook() {
    const QFont f = MakeQFont(font_);
    edit_->setFont(f);
    combo_->setFont(f);
    SetWidgetColors(edit_, ecolor_, clBlack);
    QPalette p = combo_->palette();
    p.setColor(QPalette::Text, ToQColor(clBlack));
    combo_->setPalette(p);
}

void Tprompt::FocusAnswer() {
    if (mode_) {
        // The edit is selected by eventFilter when its focus arrives, not here. The flag stays
        // set, so later focus changes select the text as well.
        autoSelect_ = true;
        edit_->setFocus(Qt::OtherFocusReason);
    } else {
        combo_->setFocus(Qt::OtherFocusReason);
        combo_->lineEdit()->selectAll();
    }
}

void Tprompt::Resized() { LayoutChildren(); }

void Tprompt::showEvent(QShowEvent* e) {
    Invalidate();
    TCustomControl::showEvent(e);
}

void Tprompt::LayoutChildren() {
    const int h = height() - 1;
    // For a line of 200 x 24, h is 23 and x is 151: accept starts at 151, cancel at 175, and the
    // 128 pixel wide answer at 22.
    const int x = width() - 3 - 2 * h;
    accept_->SetBounds(x, 1, h + 1, h);
    cancel_->SetBounds(x + h + 1, 1, h + 1, h);
    // The answer controls keep their size and move with the buttons.
    for (QWidget* w : {static_cast<QWidget*>(edit_), static_cast<QWidget*>(combo_)})
        w->move(x - 1 - edit_->width(), w->y());
}

void Tprompt::Paint(TCanvas& c) {
    TRect r = ClientRect();
    // Bevel shrinks r past the ring it draws, so the fill below leaves the ring intact; with None
    // the fill covers everything.
    Bevel(c, r, bevelOuter_);
    c.FillRect(r, color_);
    c.SaveDC();
    c.SetFont(font_);
    c.SetTextColor(fontColor_);
    c.SetBkMode(TBkMode::Transparent);
    c.SetTextAlign(TA_LEFT | TA_TOP);
    // The height is measured after SetFont, so the question is centred for its own font.
    c.TextOut(0, (height() - c.TextHeight()) / 2, caption_);
    c.RestoreDC();
}

// A key set to 0 has been used up and does not reach the answer control. This is why an asterisk
// switches the mode and cannot be typed into an answer.
void Tprompt::AnswerKeyPress(char& key) {
    switch (key) {
    case '*':
        SetMode(!mode_);
        key = 0;
        break;
    case char(VK_RETURN):
        FireAccept();
        key = 0;
        break;
    case char(VK_ESCAPE):
        key = 0;
        FireCancel();
        break;
    default: break;
    }
}

bool Tprompt::eventFilter(QObject* watched, QEvent* e) {
    if (watched == edit_ && e->type() == QEvent::FocusIn && autoSelect_)
        edit_->selectAll();
    if (e->type() != QEvent::KeyPress)
        return TCustomControl::eventFilter(watched, e);
    const TKeyStroke k = TranslateKeyPress(*static_cast<QKeyEvent*>(e));
    // Keys that yield no character, for which ch is negative, go on to the control untouched.
    if (k.ch < 0)
        return false;
    char key = char(k.ch);
    AnswerKeyPress(key);
    return key == 0;
}

} // namespace krv

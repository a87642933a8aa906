/*
 * Draws a column of text rows and turns keys and the mouse into one current row, inside a small
 * frameless dialog that returns the choice. Arrow keys, accelerators and clicks go through MoveTo,
 * which sets the index first, so OnChange fires, and then redraws just the rows affected. Enter,
 * an accelerator or a mouse release on a row calls OnEnterkey, whose handler reads the choice from
 * ItemIndex. Painting and hit-testing share FirstRowOffset and RowHeight, so a change to either
 * moves both.
 */
#include "controls/list_menu.h"

#include <QApplication>
#include <QFrame>
#include <QLabel>
#include <QMouseEvent>
#include <QRubberBand>
#include <QVBoxLayout>
#include <cctype>

#include "controls/edges.h"
#include "platform/text.h"

namespace krv {

namespace {

constexpr TColor ActiveTitle = clNavy, ActiveTitleText = clWhite;
constexpr TColor InactiveTitle = clGray, InactiveTitleText = clSilver;
constexpr TColor Highlight = clNavy;

// Brings a row number into 0 to n - 1, going round at either end: with n = 5, 5 gives 0 and -1
// gives 4. The added n is needed because % keeps the sign of a negative i. n must not be 0.
int Wrap(int i, int n) { return ((i % n) + n) % n; }

} // namespace

ttabmenu::ttabmenu(QWidget* owner) : TCustomControl(owner) {
    setFocusPolicy(Qt::StrongFocus);
    resize(120, RowHeight + margin_ + 1 + 4);
}

void ttabmenu::SetItems(const std::vector<std::string>& items) {
    items_ = items;
    Invalidate();
}

// Takes the index unchecked and draws nothing: MoveTo and TMmenu::showEvent see to the redraw.
// OnChange runs before the tooltip is set, and an index without an entry in Hints keeps the
// previous tooltip.
void ttabmenu::SetItemIndex(int i) {
    if (i == itemIndex_)
        return;
    itemIndex_ = i;
    if (OnChange)
        OnChange(*this);
    if (i >= 0 && i < int(Hints.size()))
        setToolTip(ToQString(Hints[size_t(i)]));
}

void ttabmenu::SetCaption(const std::string& s) {
    caption_ = s;
    Invalidate();
}

void ttabmenu::SetMargin(int m) {
    if (m == margin_)
        return;
    margin_ = m;
    Invalidate();
}

void ttabmenu::SetBackcolor(TColor c) {
    backColor_ = c;
    Invalidate();
}

void ttabmenu::SetBorder(bool on) {
    border_ = on;
    Invalidate();
}

void ttabmenu::SetBarfocus(bool on) {
    barFocus_ = on;
    Repaint();
}

void ttabmenu::SetNoblue(bool on) {
    noBlue_ = on;
    Repaint();
}

int ttabmenu::TitleHeight() {
    if (caption_.empty())
        return 0;
    return QFontMetrics(MakeQFont(font_)).height() + 5;
}

int ttabmenu::FirstRowOffset() { return margin_ + TitleHeight() + 1; }

int ttabmenu::Maxwidth() {
    const QFontMetrics fm(MakeQFont(font_));
    int w = fm.horizontalAdvance(ToQString(caption_));
    for (const std::string& s : items_) {
        QString t = ToQString(s);
        t.remove(QLatin1Char('&'));
        w = std::max(w, fm.horizontalAdvance(t));
    }
    return w + 32;
}

int ttabmenu::Maxheight() { return int(items_.size()) * RowHeight + FirstRowOffset() + 32; }

int ttabmenu::RowAt(int y) {
    const int off = FirstRowOffset();
    // Needed before the division, which rounds towards zero: with an offset of 9, y = 5 would
    // otherwise give row 0. From there on, y 9 to 28 is row 0 and 29 starts row 1.
    if (y < off)
        return -1;
    const int k = (y - off) / RowHeight;
    return k < int(items_.size()) ? k : -1;
}

// One pixel lower than RowHeight, which leaves a line between rows: at offset 9, row 1 runs from
// 29 to 48, bottom excluded. RowAt still counts that line to the row above it.
TRect ttabmenu::RowBox(int i) {
    const int top = i * RowHeight + FirstRowOffset();
    return {4, top, width() - (barFocus_ ? 3 : 0), top + RowHeight - 1};
}

// Marks go by row number, not by text, and stay when SetItems replaces the rows. Rows from index
// 21 on cannot be marked, and a row already marked causes no repaint.
void ttabmenu::MarkItem(int i) {
    if (i < 0 || i >= int(items_.size()) || i >= MarkCount || marks_[size_t(i)])
        return;
    marks_[size_t(i)] = true;
    Repaint();
}

void ttabmenu::ClearMarks() { marks_.fill(false); }

// Keeps one character for each row, so that a position in accels_ is also the row number KeyPress
// moves to. "E&xit" gives 'X'; a row with no '&', or with its first one at the very end, gets '!'
// to hold its place.
void ttabmenu::BuildAccels() {
    accels_.clear();
    for (const std::string& s : items_) {
        const size_t amp = s.find('&');
        accels_ += amp == std::string::npos || amp + 1 >= s.size()
                       ? '!'
                       : char(std::toupper(static_cast<unsigned char>(s[amp + 1])));
    }
}

// A style picks three colours: left and top, bottom, right. Styles 0 and 5 frame the whole menu, 2
// and 3 the current row, 1 and 4 the other rows.
void ttabmenu::Frame(TCanvas& c, const TRect& r0, int style) {
    static constexpr TColor colours[6][3] = {
        {clGray, clWhite, clWhite},   {clSilver, clSilver, clWhite},   {clWhite, clGray, clSilver},
        {clWhite, clGray, clSilver}, {clSilver, clSilver, clSilver}, {clWhite, clGray, clSilver},
    };
    // Right and bottom are exclusive, so the lines sit one pixel in; style 5 goes in by two to
    // free the last column and row for its black edge.
    const int in = style == 5 ? 2 : 1;
    const TRect r{r0.left, r0.top, r0.right - in, r0.bottom - in};
    VLine(c, r.left, r.top, r.bottom + 1, colours[style][0]);
    HLine(c, r.left, r.right, r.top, colours[style][0]);
    HLine(c, r.left, r.right + 1, r.bottom, colours[style][1]);
    VLine(c, r.right, r.top, r.bottom, colours[style][2]);
    if (style == 5) {
        HLine(c, r0.left, r0.right, r0.bottom - 1, clBlack);
        VLine(c, r0.right - 1, r0.top, r0.bottom, clBlack);
    }
}

void ttabmenu::Paint(TCanvas& c) {
    c.FillRect(ClientRect(), backColor_);
    const TRect outer{1, 1, width(), height()};
    if (border_)
        Frame(c, outer, barFocus_ ? 5 : 0);
    const TRect area = outer.Inflated(-1, -1);
    c.FillRect(area, backColor_);
    c.SetFont(font_);
    if (!caption_.empty()) {
        const TRect bar = TRect{area.left, area.top, area.right, area.top + TitleHeight()}.Inflated(-1, -1);
        const bool active = hasFocus();
        c.FillRect(bar, active ? ActiveTitle : InactiveTitle);
        c.SetTextColor(active ? ActiveTitleText : InactiveTitleText);
        c.SetBkMode(TBkMode::Transparent);
        const int w = c.TextWidth(caption_);
        c.TextOut(bar.left + (bar.Width() - w) / 2, bar.top + 2, caption_);
    }
    BuildAccels();
    for (int i = 0; i < int(items_.size()); ++i)
        DrawRow(c, i);
}

void ttabmenu::DrawRow(TCanvas& c, int i) {
    if (i < 0 || i >= int(items_.size()))
        return;
    TRect box = RowBox(i);
    TColor fill = backColor_, text = clBlack;
    if (i == itemIndex_) {
        // With barFocus_ the current row stays lit even while the focus is elsewhere; otherwise it
        // follows hasFocus, which is why FocusIn and FocusOut repaint.
        const bool lit = hasFocus() || barFocus_;
        fill = lit && !noBlue_ ? Highlight : backColor_;
        if (border_)
            Frame(c, box, lit ? 3 : 2);
        if (!noBlue_)
            text = clWhite;
    } else {
        // Clears the box first, since MoveTo redraws a row that was current a moment ago without
        // repainting the whole menu.
        c.FillRect({box.left, box.top, box.right - 1, box.bottom}, backColor_);
        Frame(c, box, barFocus_ ? 4 : 1);
    }
    if (noBlue_)
        text = Marked(i) ? clBlue : clBlack;
    TRect in = box.Inflated(-1, -1);
    if (!barFocus_)
        in.right -= 2;
    c.FillRect(in, fill);
    in = in.Inflated(-2, -2);
    c.SetFont(font_);
    c.SetTextColor(text);
    c.SetBkMode(TBkMode::Transparent);
    if (Marked(i))
        c.TextOut(in.left, in.top, std::string_view("+"));
    c.DrawText({in.left + 6, in.top, in.right, in.bottom + 2}, items_[size_t(i)].substr(0, MaxRowText),
               DT_LEFT | DT_SINGLELINE);
}

void ttabmenu::MoveTo(int r) {
    const int n = int(items_.size());
    if (n == 0)
        return;
    // Kept because SetItemIndex overwrites it and the row left behind must be redrawn too. It may
    // be -1, which DrawRow ignores.
    const int old = itemIndex_;
    SetItemIndex(Wrap(r, n));
    auto c = GetCanvas();
    DrawRow(*c, itemIndex_);
    if (old != itemIndex_)
        DrawRow(*c, old);
}

void ttabmenu::KeyDown(int& key, TShiftState shift) {
    const int n = int(items_.size());
    // Enter and Esc come before the test for rows, so both still reach their handlers in an empty
    // menu.
    switch (key) {
    case VK_RETURN:
        key = 0;
        if (OnEnterkey)
            OnEnterkey(*this);
        return;
    case VK_ESCAPE:
        if (OnEsckey)
            OnEsckey(*this);
        return;
    default: break;
    }
    if (n == 0)
        return;
    switch (key) {
    case VK_SPACE:
    case VK_DOWN: MoveTo(itemIndex_ + 1); return;
    case VK_UP: MoveTo(n + itemIndex_ - 1); return;
    case VK_HOME: MoveTo(0); return;
    case VK_END: MoveTo(n - 1); return;
    default: break;
    }
    (void)shift;
}

void ttabmenu::KeyPress(char& ch) {
    if (items_.empty())
        return;
    BuildAccels();
    const size_t p = accels_.find(char(std::toupper(static_cast<unsigned char>(ch))));
    if (p == std::string::npos)
        return;
    // The row becomes current before OnEnterkey, as the handler reads ItemIndex. Where two rows
    // share a letter, the search stops at the first.
    MoveTo(int(p));
    ch = 0;
    if (OnEnterkey)
        OnEnterkey(*this);
}

void ttabmenu::MouseDown(TMouseButton b, TShiftState, int, int y) {
    if (b != TMouseButton::Left)
        return;
    setFocus(Qt::MouseFocusReason);
    if (pressed_)
        return;
    pressed_ = true;
    const int r = RowAt(y);
    if (r >= 0)
        MoveTo(r);
}

void ttabmenu::MouseMove(TShiftState, int, int y) {
    if (!pressed_ && !Float)
        return;
    const int r = RowAt(y);
    if (r >= 0 && r != itemIndex_)
        MoveTo(r);
}

void ttabmenu::MouseUp(TMouseButton b, TShiftState, int, int y) {
    if (b != TMouseButton::Left || !pressed_)
        return;
    // Cleared before the callback, which may close the dialog. Releasing off the rows ends the
    // press without choosing.
    pressed_ = false;
    if (RowAt(y) >= 0 && OnEnterkey)
        OnEnterkey(*this);
}

void ttabmenu::FocusIn() {
    Repaint();
    if (OnEnter)
        OnEnter(*this);
}

void ttabmenu::FocusOut() {
    Repaint();
    if (OnExit)
        OnExit(*this);
}

// ---------------------------------------------------------------- TMmenu

TMmenu::TMmenu(QWidget* parent) : QDialog(parent, Qt::Dialog | Qt::FramelessWindowHint) {
    setWindowTitle(QStringLiteral("Macro Menu"));
    auto* panel = new QFrame(this);
    panel->setFrameShape(QFrame::Box);
    panel->setLineWidth(1);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(panel);
    auto* column = new QVBoxLayout(panel);
    column->setContentsMargins(1, 1, 1, 1);
    column->setSpacing(0);
    auto* title = new QLabel(QStringLiteral("Menu"), panel);
    title->setAlignment(Qt::AlignCenter);
    title->setFixedHeight(17);
    title->setAutoFillBackground(true);
    QPalette p = title->palette();
    p.setColor(QPalette::Window, ToQColor(clNavy));
    p.setColor(QPalette::WindowText, ToQColor(clWhite));
    title->setPalette(p);
    QFont f = title->font();
    f.setBold(true);
    title->setFont(f);
    title->installEventFilter(this);
    Title = title;
    column->addWidget(title);
    ttabmenu1 = new ttabmenu(panel);
    ttabmenu1->SetBarfocus(true);
    ttabmenu1->SetBorder(false);
    column->addWidget(ttabmenu1, 1);
    // With 3 rows the results are 1 to 3 for a choice and 4 for Esc.
    ttabmenu1->OnEnterkey = [this](ttabmenu& m) { done(m.ItemIndex() + 1); };
    ttabmenu1->OnEsckey = [this](ttabmenu& m) { done(int(m.Items().size()) + 1); };
}

void TMmenu::showEvent(QShowEvent* e) {
    const int mw = ttabmenu1->Maxwidth();
    resize(mw < 100 ? 108 : mw + 8, ttabmenu1->Maxheight() + (frameGeometry().height() - height()) + 8);
    ttabmenu1->SetItemIndex(0);
    // SetItemIndex returns early when the index is 0 already, and does not repaint in either case,
    // so the redraw is asked for here.
    ttabmenu1->Invalidate();
    QDialog::showEvent(e);
    ttabmenu1->setFocus(Qt::OtherFocusReason);
}

// The dialog has no system title bar, so the label stands in: a left press shows a rubber band at
// the window's outline, moves shift the band, and the release moves the window itself.
bool TMmenu::eventFilter(QObject* watched, QEvent* e) {
    if (watched != Title)
        return QDialog::eventFilter(watched, e);
    // Every event of the title passes here: only a mouse event is read as one.
    switch (e->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick: {
        const auto* m = static_cast<QMouseEvent*>(e);
        if (m->button() != Qt::LeftButton)
            return false;
        dragging_ = true;
        dragStart_ = m->globalPosition().toPoint();
        dragRect_ = frameGeometry();
        if (!band_)
            band_ = new QRubberBand(QRubberBand::Rectangle);
        band_->setGeometry(dragRect_);
        band_->show();
        return true;
    }
    case QEvent::MouseMove:
        if (dragging_)
            band_->setGeometry(
                dragRect_.translated(static_cast<QMouseEvent*>(e)->globalPosition().toPoint() - dragStart_));
        return dragging_;
    case QEvent::MouseButtonRelease:
        if (!dragging_)
            return false;
        // Reset before processEvents, so that events handled there do not find the drag still on.
        dragging_ = false;
        band_->hide();
        move(pos() + (static_cast<QMouseEvent*>(e)->globalPosition().toPoint() - dragStart_));
        QApplication::processEvents();
        return true;
    default: return false;
    }
}

} // namespace krv

/*
 * Draws a vertical column of macro buttons between two arrow zones and reacts to the mouse. Paint,
 * ButtonBox and HitTest share VisibleCount and Margin, so drawing and clicking agree. MouseDown
 * turns the pointer position into itemIndex_: a button number, -1 for the upper zone or -2 below
 * the buttons. The repeat timer, the pressed face and MouseUp then act on that value. DefineButton
 * changes item lines and the glyph strip in memory; the strip reaches its file when SaveGlyphStrip
 * is called.
 */
#include "controls/macro_toolbar.h"

#include <QApplication>
#include <QBuffer>
#include <QFile>
#include <QImageReader>
#include <QPlainTextEdit>
#include <QLineEdit>
#include <QRubberBand>
#include <QToolTip>

#include "controls/edges.h"
#include "controls/macro_button_dialog.h"
#include "controls/safe_file.h"
#include "platform/regular_file.h"
#include "platform/text.h"

namespace krv {

// ---------------------------------------------------------------- lines

TToolbarItem SplitToolbarItem(const std::string& line) {
    // Without a bar the whole line is both name and macro. With one bar the rest serves as hint
    // and macro, so "A|B" gives name A, hint B and macro B. Bars after the second stay in the
    // macro.
    TToolbarItem it;
    const size_t a = line.find('|');
    if (a == std::string::npos) {
        it.Name = line;
        it.Macro = line;
        return it;
    }
    it.Name = line.substr(0, a);
    const size_t b = line.find('|', a + 1);
    if (b == std::string::npos) {
        it.Hint = line.substr(a + 1);
        it.Macro = it.Hint;
        return it;
    }
    it.Hint = line.substr(a + 1, b - a - 1);
    it.Macro = line.substr(b + 1);
    return it;
}

// Unlike SplitToolbarItem it copies no field into another: "A|B" gives name A, an empty hint and
// macro B. Otherwise Ok in the dialog would store the copies as if they had been typed.
TToolbarItem SplitForDialog(const std::string& line) {
    TToolbarItem it;
    // The blank of a button without a definition is no name to edit.
    if (line == UndefinedItem)
        return it;
    const size_t a = line.find('|');
    if (a == std::string::npos) {
        it.Name = line;
        return it;
    }
    it.Name = line.substr(0, a);
    const std::string rest = line.substr(a + 1);
    const size_t b = rest.find('|');
    if (b == std::string::npos) {
        it.Macro = rest;
        return it;
    }
    it.Hint = rest.substr(0, b);
    it.Macro = rest.substr(b + 1);
    return it;
}

std::string CheckToolbarDefinition(const TToolbarItem& item) {
    if (item.Name.find('|') != std::string::npos)
        return "The button's name cannot contain \"|\".";
    if (item.Hint.find('|') != std::string::npos)
        return "The button's hint cannot contain \"|\".";
    // The 2 counts the bars DefineButton puts between the fields. The macro itself may hold bars,
    // since both splitters stop at the second one.
    const size_t len = item.Name.size() + item.Hint.size() + item.Macro.size() + 2;
    if (len > size_t(tbarmenu::MaxLine))
        return "The button's name, hint and macro take " + std::to_string(len) +
               " characters; a button holds at most 255. Shorten the macro.";
    return std::string();
}

// ---------------------------------------------------------------- toolbar

tbarmenu::tbarmenu(QWidget* owner, const std::string& stripPath) : TCustomControl(owner), stripPath_(stripPath) {
    resize(20, 4 * barHeight_ + InitialMargin + 4);
    LoadStrip();
    RunDefineDialog = [](TBardlg& d) { return d.exec(); };
}

tbarmenu::~tbarmenu() = default;

void tbarmenu::LoadStrip() {
    strip_ = QImage(GlyphSize, GlyphSize * GlyphCount, QImage::Format_RGB32);
    // The plain face goes in first, so the early returns below still leave a complete strip. A
    // missing file is no error and leaves stripError_ empty.
    strip_.fill(ToQColor(clBtnFace));
    if (stripPath_.empty() || !QFile::exists(QString::fromStdString(stripPath_)))
        return;
    QFile file;
    if (!OpenRegularFile(stripPath_, file)) {
        stripError_ = "Cannot read the button glyphs in " + stripPath_ + ": it is not a readable regular file";
        return;
    }
    QImageReader reader(&file);
    const QImage img = reader.read();
    if (img.isNull()) {
        // A damaged strip gives empty faces; it is rewritten whole at exit.
        stripError_ = "Cannot read the button glyphs in " + stripPath_ + ": " + FromQString(reader.errorString());
        return;
    }
    // Whatever its size, the file is stretched onto the whole strip.
    TCanvas c(&strip_);
    c.StretchBlt({0, 0, strip_.width(), strip_.height()}, img.convertToFormat(QImage::Format_RGB32),
                 {0, 0, img.width(), img.height()});
}

bool tbarmenu::SaveGlyphStrip(std::string& error) const {
    QByteArray bytes;
    QBuffer buf(&bytes);
    buf.open(QIODevice::WriteOnly);
    // Encoding goes to memory first, so a failure here leaves the file untouched.
    if (!strip_.save(&buf, "BMP")) {
        error = "Cannot encode the button glyphs.";
        return false;
    }
    return WriteFileWhole(stripPath_, bytes, error);
}

void tbarmenu::SetItems(const std::vector<std::string>& items) {
    items_.clear();
    for (const std::string& s : items)
        items_.push_back(s.substr(0, MaxLine));
    Repaint();
}

void tbarmenu::SetBarheight(int h) {
    // At least 1, because VisibleCount and HitTest divide by it.
    barHeight_ = std::max(1, h);
    Repaint();
}

void tbarmenu::SetBorder(int b) {
    border_ = std::max(0, b);
    Repaint();
}

void tbarmenu::SetMargin(int m) {
    (void)m; // taken from the size at the next paint
    Invalidate();
}

void tbarmenu::SetBackcolor(TColor c) {
    backColor_ = c;
    Invalidate();
}

void tbarmenu::SetItemIndex(int i) {
    if (i == itemIndex_)
        return;
    // Stored before the call, so a handler reads the new index.
    itemIndex_ = i;
    if (OnChange)
        OnChange(*this);
}

// One bar height is held back for the two arrow zones. At height 92, border 0 and bar height 20, h
// is 93 and (93 - 20) / 20 gives 3 buttons; Margin is then (93 - 60) / 2 = 16.
int tbarmenu::VisibleCount() const {
    const int h = height() - 2 * border_ + 1;
    return std::max(0, (h - barHeight_) / barHeight_);
}

int tbarmenu::Margin() const {
    const int h = height() - 2 * border_ + 1;
    return (h - VisibleCount() * barHeight_) / 2;
}

TRect tbarmenu::ButtonBox(int i) const {
    const int top = (i - first_) * barHeight_ + Margin();
    return {1, top, width() - 1, top + barHeight_ - 1};
}

// With margin 16 and three bars of 20, y = 15 gives -1, y = 40 gives first_ + 1 and y = 76 gives
// -2. The result can lie past the end of items_, so callers check it before indexing.
int tbarmenu::HitTest(int y) const {
    const int margin = Margin();
    if (y < margin)
        return -1;
    const int k = (y - margin) / barHeight_;
    return k < VisibleCount() ? first_ + k : -2;
}

QString tbarmenu::HintAt(int y) const {
    const int i = HitTest(y);
    if (i < 0 || i >= int(items_.size()))
        return QString::fromLatin1(Unassigned);
    // If the cut at 80 drops the second bar, the one-bar rule applies and what is left after the
    // first bar becomes the hint.
    const std::string hint = SplitToolbarItem(items_[size_t(i)].substr(0, 80)).Hint;
    if (hint.empty() || hint == " ")
        return QString::fromLatin1(Unassigned);
    return ToQString(hint);
}

void tbarmenu::DrawZone(TCanvas& c, const TRect& zone, bool up) {
    if (zone.IsEmpty())
        return;
    c.FillRect(zone, backColor_);
    EdgeLines(c, {zone.left, zone.top, zone.right - 1, zone.bottom - 1}, clWhite, clGray);
    HLine(c, zone.left, zone.right, zone.bottom - 1, clBlack);
    VLine(c, zone.right - 1, zone.top - 1, zone.bottom, clBlack);
    const TRect in = zone.Inflated(-3, -3);
    const int cx = (in.left + in.right) / 2, cy = (in.top + in.bottom) / 2;
    c.SetPen({clSilver, 1, TPenStyle::Solid, TPenMode::Copy});
    c.SetBrush(TBrush::Solid(clBlack));
    if (up)
        c.Polygon({{cx - 5, cy + 3}, {cx, cy - 2}, {cx + 5, cy + 3}});
    else
        c.Polygon({{cx - 5, cy - 2}, {cx, cy + 3}, {cx + 5, cy - 2}});
}

void tbarmenu::DrawButton(TCanvas& c, int i, bool pressed) {
    if (i < first_ || i >= first_ + VisibleCount())
        return;
    const TRect box = ButtonBox(i);
    DrawButtonFrame(c, box, pressed);
    if (i < GlyphCount)
        c.StretchBlt(box.Inflated(-1, -1), strip_, {0, GlyphSize * i, GlyphSize, GlyphSize * i + GlyphSize});
    // Painting can therefore lengthen Items() without a call to SetItems.
    if (i >= int(items_.size())) {
        // Every shown button gets a line, saved with the others.
        while (int(items_.size()) <= i)
            items_.push_back(UndefinedItem);
        return;
    }
    const std::string name = SplitToolbarItem(items_[size_t(i)].substr(0, 30)).Name.substr(0, 2);
    c.SetTextColor(clBlack);
    c.SetBkMode(TBkMode::Transparent);
    c.DrawText(box.Inflated(-3, -3), name, DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
}

void tbarmenu::Paint(TCanvas& c) {
    const int margin = Margin(), visible = VisibleCount();
    const TRect client = ClientRect();
    c.FillRect(client, backColor_);
    OutlineRect(c, client, clBlack);
    const TRect r = client.Inflated(-border_, -border_);
    const int h = r.Height() + 1;
    const int spare = h - visible * barHeight_;
    const TRect top = TRect{0, -1, width(), spare / 2}.Inflated(-1, -1);
    DrawZone(c, top, true);
    // The lower zone takes the odd pixel: at height 92 spare is 33, margin 16 and s2 17, so this
    // zone starts at y = 93 - 17 = 76, right below the third button.
    const int s2 = spare - margin;
    TRect bottom = top.Offset(0, h - s2);
    bottom.bottom = bottom.top + s2 - 1;
    DrawZone(c, bottom, false);
    for (int k = 0; (k + 1) * barHeight_ <= h - margin - s2; ++k)
        DrawButton(c, first_ + k, false);
}

void tbarmenu::ScrollStep() {
    // The index left by MouseDown gives the direction. first_ stops at 0 and at limit, which for
    // height 92 is 52 - 92 / 22 = 48; at either end nothing is repainted.
    if (itemIndex_ == -2) {
        const int limit = 52 - height() / 22;
        if (first_ + 1 > limit) {
            first_ = limit;
            return;
        }
        ++first_;
        Repaint();
    } else if (itemIndex_ == -1) {
        if (first_ - 1 < 0) {
            first_ = 0;
            return;
        }
        --first_;
        Repaint();
    }
}

void tbarmenu::DrawPressed(bool pressed) {
    auto c = GetCanvas();
    DrawButton(*c, itemIndex_, pressed);
}

void tbarmenu::MouseDown(TMouseButton b, TShiftState, int, int y) {
    SetItemIndex(HitTest(y));
    if (b == TMouseButton::Right && itemIndex_ >= 0) {
        DefineButton(itemIndex_);
        return;
    }
    // A zone press scrolls once now, again after RepeatDelay, then at the shorter RepeatInterval,
    // which the timer callback sets on its first tick.
    if (itemIndex_ < 0) {
        pressed_ = repeating_ = true;
        if (!timer_) {
            timer_ = std::make_unique<TTimer>();
            timer_->OnTimer = [this] {
                timer_->SetInterval(RepeatInterval);
                if (pressed_) {
                    try {
                        ScrollStep();
                    } catch (...) {
                        // A timer left running would repeat the failure at each tick, so it stops
                        // before the exception goes on.
                        timer_->Stop();
                        throw;
                    }
                }
            };
        }
        timer_->Start(RepeatDelay);
        ScrollStep();
        return;
    }
    // A second mouse button pressed while the first is held must not start another press.
    if (pressed_)
        return;
    grabMouse();
    pressed_ = true;
    const int top = (itemIndex_ - first_) * barHeight_ + Margin();
    pressedRect_ = {0, top, width(), top + barHeight_};
    DrawPressed(true);
}

void tbarmenu::MouseMove(TShiftState, int x, int y) {
    if (pressed_) {
        if (itemIndex_ >= 0)
            DrawPressed(pressedRect_.Contains(x, y));
        return;
    }
    const QString hint = HintAt(y);
    if (hint != toolTip()) {
        // A tip already on screen keeps its old text, so it is shown again below when the pointer
        // reaches another button.
        setToolTip(hint);
        if (QToolTip::isVisible())
            QToolTip::showText(mapToGlobal(QPoint(x, y)), hint, this);
    }
}

void tbarmenu::MouseUp(TMouseButton, TShiftState, int x, int y) {
    if (repeating_) {
        timer_->Stop();
        repeating_ = false;
    }
    if (QWidget::mouseGrabber() == this)
        releaseMouse();
    if (!pressed_)
        return;
    // The press is over and the mouse released before Onpick runs, so the handler finds the
    // toolbar idle. A release outside the pressed button picks nothing.
    pressed_ = false;
    if (itemIndex_ >= 0)
        DrawPressed(false);
    if (!pressedRect_.Contains(x, y) || itemIndex_ < 0 || !Onpick || itemIndex_ >= int(items_.size()))
        return;
    const std::string& line = items_[size_t(itemIndex_)];
    // The macro handed over belongs to a copy made by the split, so it stays valid even if the
    // handler replaces the items.
    if (!line.empty())
        Onpick(*this, SplitToolbarItem(line).Macro);
}

void tbarmenu::ExplodeRect(const QRect& from, const QRect& to) {
    QRubberBand band(QRubberBand::Rectangle);
    // Steps 0 to 20 blend the rectangles in twentieths and step 21 hides the band. A left edge
    // going from 100 to 300 is at (100 * 15 + 300 * 5) / 20 = 150 in step 5.
    for (int i = 0; i <= 21; ++i) {
        const QRect r(QPoint((from.left() * (20 - i) + to.left() * i) / 20, (from.top() * (20 - i) + to.top() * i) / 20),
                      QPoint((from.right() * (20 - i) + to.right() * i) / 20,
                             (from.bottom() * (20 - i) + to.bottom() * i) / 20));
        if (i < 21) {
            band.setGeometry(r);
            band.show();
            // The loop handles no events, so the band must be painted at once to be seen.
            band.repaint();
        } else {
            band.hide();
        }
        const uint32_t start = GetTickCount();
        // Spins and so blocks the thread. The unsigned difference stays right when the tick count
        // wraps, and a delay of 0 skips the wait.
        while (ExplodeDelay > 0 && GetTickCount() - start <= uint32_t(ExplodeDelay)) {
        }
    }
}

void tbarmenu::DefineButton(int i) {
    QImage glyph(GlyphSize, GlyphSize, QImage::Format_RGB32);
    glyph.fill(ToQColor(clBtnFace));
    // A copy, so cancelling the dialog leaves the strip as it was.
    if (i < GlyphCount)
        glyph = strip_.copy(0, GlyphSize * i, GlyphSize, GlyphSize);
    TBardlg dlg(this);
    ExplodeRect(QRect(mapToGlobal(QPoint(0, 0)), size()), QRect(dlg.mapToGlobal(QPoint(0, 0)), dlg.size()));
    const std::string line = i < int(items_.size()) ? items_[size_t(i)] : std::string();
    const TToolbarItem it = SplitForDialog(line);
    dlg.Edit1->setText(ToQString(it.Name));
    dlg.Edit2->setText(ToQString(it.Hint));
    dlg.Memo1->clear();
    dlg.Memo1->appendPlainText(ToQString(it.Macro));
    dlg.SetGlyph(glyph);
    if (RunDefineDialog(dlg) == 1) {
        const TToolbarItem def = dlg.Definition();
        while (int(items_.size()) <= i)
            items_.push_back(UndefinedItem);
        // Both bars are written even around an empty hint, so "A||m" reads back the same through
        // either splitter.
        items_[size_t(i)] = def.Name + "|" + def.Hint + "|" + def.Macro;
        // Buttons past the strip keep their plain face.
        if (i < GlyphCount) {
            TCanvas c(&strip_);
            const TRect cell{0, GlyphSize * i, GlyphSize, GlyphSize * i + GlyphSize};
            c.FillRect(cell, clBtnFace);
            const QImage& g = dlg.Glyph();
            const int w = std::min(GlyphSize, g.width()), h = std::min(GlyphSize, g.height());
            // A smaller glyph is centred, an odd remainder going to the left and top: 15 pixels
            // give (20 - 15 + 1) / 2 = 3. A larger one keeps its upper left 20 by 20 pixels.
            const int dx = w < GlyphSize ? (GlyphSize - w + 1) / 2 : 0;
            const int dy = h < GlyphSize ? (GlyphSize - h + 1) / 2 : 0;
            c.SetClipRect(cell);
            c.BitBlt({dx, cell.top + dy, dx + w, cell.top + dy + h}, g.convertToFormat(QImage::Format_RGB32), 0, 0);
        }
        Repaint();
    }
    QApplication::processEvents();
}

} // namespace krv

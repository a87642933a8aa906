/*
 * Shows pictures in a combo box whose items hold only a blank: the item number alone picks the
 * cell of the glyph. The list rows, through the delegate, and the closed box, through paintEvent,
 * share DrawItem and so look alike. The item height is derived from the glyph in SetRows and
 * Loaded but not in SetGlyph, so the glyph has to be set before them.
 */
#include "controls/bitmap_combo.h"

#include <QAbstractItemView>
#include <QPainter>
#include <QStyledItemDelegate>
#include <QStylePainter>

#include "controls/edges.h"

namespace krv {

namespace {

class TBmpComboDelegate : public QStyledItemDelegate {
public:
    explicit TBmpComboDelegate(TBmpCombo* box) : QStyledItemDelegate(box), box_(box) {}

    QSize sizeHint(const QStyleOptionViewItem&, const QModelIndex&) const override {
        return {box_->width(), box_->ItemHeight()};
    }

    void paint(QPainter* p, const QStyleOptionViewItem& opt, const QModelIndex& index) const override {
        QImage img(opt.rect.size(), QImage::Format_RGB32);
        {
            // The inner block ends the canvas before the image is handed to the painter.
            TCanvas c(&img);
            box_->DrawItem(c, index.row(), {0, 0, img.width(), img.height()}, opt.state & QStyle::State_Selected,
                           opt.state & QStyle::State_HasFocus);
        }
        p->drawImage(opt.rect.topLeft(), img);
    }

private:
    TBmpCombo* box_;
};

} // namespace

// The 1 x 1 glyph stands for "no picture": DrawItem stops after the background when the width is 1
// or less.
TBmpCombo::TBmpCombo(QWidget* owner) : QComboBox(owner), glyph_(1, 1, QImage::Format_RGB32) {
    glyph_.fill(Qt::white);
    setItemDelegate(new TBmpComboDelegate(this));
}

void TBmpCombo::SetGlyph(const QImage& g) {
    glyph_ = g.isNull() ? QImage(1, 1, QImage::Format_RGB32) : g.convertToFormat(QImage::Format_RGB32);
    update();
}

// Clearing the list drops the current selection, so a host selects its item after setting rows and
// columns.
void TBmpCombo::Rebuild() {
    count_ = rows_ * cols_;
    clear();
    for (int i = 0; i < count_; ++i)
        addItem(QStringLiteral(" "));
}

void TBmpCombo::SetRows(int n) {
    rows_ = std::max(1, n);
    Rebuild();
    const int q = glyph_.height() / rows_;
    // Two spare pixels around a cell, and never under 16: a cell 20 high gives 22, one 10 high
    // gives 16.
    itemHeight_ = q >= 14 ? q + 2 : 16;
    update();
}

void TBmpCombo::SetCols(int n) {
    n = std::max(1, n);
    // An unchanged column count keeps the list and its selection, whereas SetRows rebuilds even
    // then.
    if (n == cols_)
        return;
    cols_ = n;
    Rebuild();
    update();
}

void TBmpCombo::Loaded() {
    const int q = glyph_.height() / rows_;
    // Replaces the height from SetRows with one of at least 24; a later SetRows would bring the
    // smaller minimum back.
    itemHeight_ = q >= 22 ? q + 2 : 24;
    setMinimumHeight(itemHeight_);
}

void TBmpCombo::DrawItem(TCanvas& c, int i, const TRect& r, bool selected, bool focused) const {
    c.FillRect(r, selected || focused ? clGray : clWhite);
    if (glyph_.width() <= 1 || i < 0)
        return;
    const int cw = glyph_.width() / cols_, ch = glyph_.height() / rows_;
    // Cells are numbered along the rows: with 4 columns, item 5 is column 1 of row 1.
    TRect s{(i % cols_) * cw, (i / cols_) * ch, 0, 0};
    s.right = s.left + cw;
    s.bottom = s.top + ch;
    TRect d = r;
    // The picture is never scaled. A narrower cell is centred in r; a wider one loses the same
    // amount on both sides, so a 32-pixel cell in a 24-pixel item starts 4 pixels in. The height
    // is treated the same way.
    if (cw < r.Width()) {
        d.left = r.left + (r.Width() - cw) / 2;
        d.right = d.left + cw;
    } else {
        s.left += (cw - r.Width()) / 2;
        s.right = s.left + r.Width();
    }
    if (ch < r.Height()) {
        d.top = r.top + (r.Height() - ch) / 2;
        d.bottom = d.top + ch;
    } else {
        s.top += (ch - r.Height()) / 2;
        s.bottom = s.top + r.Height();
    }
    // Silver pixels of the glyph are left out, so the background filled above shows through.
    c.TransparentBlt(d, glyph_, s, clSilver);
    if (!selected)
        return;
    const TRect f = r.Inflated(-1, -1);
    EdgeLines(c, f, clWhite, clGray);
    const TRect in = f.Inflated(-1, -1);
    OutlineRect(c, in, clBlack);
    if (focused)
        c.DrawFocusRect(in.Inflated(-1, -1));
}

void TBmpCombo::paintEvent(QPaintEvent*) {
    QStylePainter p(this);
    QStyleOptionComboBox opt;
    initStyleOption(&opt);
    opt.currentText.clear();
    p.drawComplexControl(QStyle::CC_ComboBox, opt);
    const QRect field = style()->subControlRect(QStyle::CC_ComboBox, &opt, QStyle::SC_ComboBoxEditField, this);
    // An empty field would give a null image with nothing to draw on.
    if (field.isEmpty())
        return;
    QImage img(field.size(), QImage::Format_RGB32);
    {
        TCanvas c(&img);
        DrawItem(c, currentIndex(), {0, 0, img.width(), img.height()}, currentIndex() >= 0, hasFocus());
    }
    p.drawImage(field.topLeft(), img);
}

} // namespace krv

/*
 * Keeps a caption and a chosen index in the box, and a list widget in a separate popup. A press on
 * the box runs DropDown, which sizes and opens the popup; a release over the list reaches
 * eventFilter, which calls Choose to take the current row, close the popup and notify the host.
 * Moving the pointer changes only the list's current row, so itemIndex_ remains the real choice
 * until then.
 */
#include "controls/drop_down_list.h"

#include <QApplication>
#include <QListWidget>
#include <QMouseEvent>
#include <QScrollBar>
#include <algorithm>

#include "controls/edges.h"

namespace krv {

TCbox::TCbox(QWidget* owner) : TCustomControl(owner) {
    resize(100, 20);
    popup_ = new tmlist(this);
    list_ = new QListWidget(popup_);
    list_->setFrameShape(QFrame::NoFrame);
    list_->setMouseTracking(true);
    list_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    list_->setUniformItemSizes(true);
    // An item view receives its mouse events on the viewport, so the filter has to sit there and
    // not on the list.
    list_->viewport()->installEventFilter(this);
    QPalette p = list_->palette();
    p.setColor(QPalette::Base, ToQColor(clSilver));
    list_->setPalette(p);
    QObject::connect(list_, &QListWidget::itemEntered, list_, [this](QListWidgetItem* it) { list_->setCurrentItem(it); });
}

// The popup and the list are children and outlive this destructor's body, so both ways back into
// the box are cut first.
TCbox::~TCbox() {
    list_->viewport()->removeEventFilter(this);
    popup_->OnClosed = nullptr;
}

void TCbox::FillList() {
    list_->clear();
    for (const QString& s : items_)
        list_->addItem(s);
}

// Widths are measured in the font held at this moment; SetFont does not measure again. When the
// index no longer fits it becomes -1, but the caption stays.
void TCbox::SetItems(const std::vector<QString>& items) {
    items_ = items;
    FillList();
    const QFontMetrics fm(MakeQFont(font_));
    for (const QString& s : items_)
        widest_ = std::max(widest_, fm.horizontalAdvance(s));
    if (itemIndex_ >= int(items_.size()))
        itemIndex_ = -1;
}

// An index outside the items selects nothing and keeps the old caption. Asking for the index
// already held returns at once, so a text given to SetCaption stays.
void TCbox::SetItemindex(int i) {
    if (i == itemIndex_)
        return;
    itemIndex_ = i >= 0 && i < int(items_.size()) ? i : -1;
    list_->setCurrentRow(itemIndex_);
    if (itemIndex_ >= 0)
        caption_ = items_[size_t(itemIndex_)];
    Invalidate();
}

void TCbox::SetCaption(const QString& s) {
    caption_ = s;
    Invalidate();
}

void TCbox::SetColor(TColor c) {
    color_ = c;
    Invalidate();
}

void TCbox::SetFont(const TFont& f) {
    font_ = f;
    Invalidate();
}

void TCbox::Paint(TCanvas& c) {
    DrawFlatBoxFace(c, ClientRect(), color_, pressed_);
    c.SetFont(font_);
    c.SetTextColor(clBlack);
    c.SetBkMode(TBkMode::Transparent);
    c.TextOut(8, 4, caption_);
}

void TCbox::DropDown() {
    // The row height, row count and scroll allowance are taken once, at the first opening. Thirty
    // items give 20 rows and an allowance of 20; five items give 5 rows and none.
    if (firstDrop_) {
        firstDrop_ = false;
        QFont f = list_->font();
        f.setFamily(MakeQFont(font_).family());
        list_->setFont(f);
        const int n = int(items_.size());
        const int rows = std::min(n, MaxRows);
        allowance_ = n > MaxRows ? ScrollAllowance : 0;
        const int itemHeight = n > 0 ? list_->sizeHintForRow(0) : QFontMetrics(f).height();
        popupHeight_ = itemHeight * rows + 4;
    }
    // At least as wide as the box: with a widest text of 130 and an allowance of 20, a 100-pixel
    // box opens a 150-pixel list.
    const int w = width() < widest_ + allowance_ ? widest_ + allowance_ : width();
    list_->setGeometry(0, 0, w, popupHeight_);
    list_->setVerticalScrollBarPolicy(allowance_ ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAlwaysOff);
    // Undoes the row left by the pointer if the list was last closed without a choice.
    list_->setCurrentRow(itemIndex_);
    popup_->DropAbove(w, popupHeight_);
    list_->setFocus(Qt::PopupFocusReason);
}

void TCbox::Choose() {
    const int row = list_->currentRow();
    if (row < 0)
        return;
    itemIndex_ = row;
    caption_ = list_->item(row)->text();
    popup_->hide();
    if (QWidget* p = parentWidget())
        p->setFocus(Qt::OtherFocusReason);
    Repaint();
    // Lets the new caption and the closed popup appear before the handlers run. onclick comes
    // before Onchange, and both run even when the same row is chosen again.
    QApplication::processEvents();
    if (onclick)
        onclick(*this);
    if (Onchange)
        Onchange(*this);
}

void TCbox::MouseDown(TMouseButton, TShiftState, int, int) {
    pressed_ = true;
    Repaint();
    if (popup_->isVisible()) {
        popup_->hide();
        return;
    }
    DropDown();
}

void TCbox::MouseUp(TMouseButton, TShiftState, int, int) {
    pressed_ = false;
    Repaint();
}


bool TCbox::eventFilter(QObject* watched, QEvent* e) {
    if (watched == list_->viewport()) {
        if (e->type() == QEvent::MouseButtonRelease) {
            auto* m = static_cast<QMouseEvent*>(e);
            if (m->button() == Qt::LeftButton && list_->viewport()->rect().contains(m->position().toPoint())) {
                // A release below the last item finds no item and chooses the current row.
                if (QListWidgetItem* it = list_->itemAt(m->position().toPoint()))
                    list_->setCurrentItem(it);
                Choose();
                return true;
            }
        }
    }
    return TCustomControl::eventFilter(watched, e);
}

} // namespace krv

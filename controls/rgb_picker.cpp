/*
 * Keeps one colour in step across three sliders, three number fields, a palette and a preview. The
 * sliders are the hub: a typed number, a palette choice and SetColor move them, and each move
 * comes back through SliderChanged, which updates the field, the preview and the palette.
 * ShowPreview reports colours through Onchange, whether code or the user caused them. UserChange
 * reports typing, keys in a field and palette clicks through Onclick, unless ignore_ is set.
 */
#include "controls/rgb_picker.h"

#include <QFrame>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QSignalBlocker>
#include <QSlider>
#include <algorithm>

#include "controls/edges.h"
#include "controls/number_text.h"
#include "controls/palette_box.h"
#include "platform/text.h"

namespace krv {

namespace {

constexpr int RowTops[3] = {62, 84, 106};
constexpr const char* RowLabels[3] = {"&R", "&G", "&B"};

int Part(TColor c, int row) { return row == 0 ? ColorRed(c) : row == 1 ? ColorGreen(c) : ColorBlue(c); }

// A child widget fills no background of its own unless autoFillBackground is set; the palette
// entry alone would not show.
void Fill(QWidget* w, TColor c) {
    QPalette p = w->palette();
    p.setColor(QPalette::Window, ToQColor(c));
    w->setPalette(p);
    w->setAutoFillBackground(true);
}

} // namespace

Tcformat::Tcformat(QWidget* owner) : QWidget(owner) {
    resize(200, 147);
    Fill(this, clBtnFace);
    frame_ = new QFrame(this);
    frame_->setFrameShape(QFrame::Box);
    frame_->setFrameShadow(QFrame::Sunken);
    CaptionLabel = new QLabel(this);
    CaptionLabel->move(12, 0);
    Fill(CaptionLabel, clBtnFace);
    SetCaptionColor(clGray);
    Inner = new QWidget(this);
    Inner->setGeometry(4, margin_, 190, 135);
    Palette = new Tclrbox(Inner);
    Palette->setGeometry(12, 0, 170, 58);
    for (int row = 0; row < 3; ++row) {
        const int y = RowTops[row];
        auto* slider = new QSlider(Qt::Horizontal, Inner);
        slider->setRange(0, 255);
        slider->setPageStep(4);
        slider->setGeometry(20, y, 81, 18);
        auto* field = new QLineEdit(QStringLiteral("0"), Inner);
        field->setGeometry(103, y - 2, 37, 21);
        auto* label = new QLabel(QString::fromLatin1(RowLabels[row]), Inner);
        label->move(8, y - 2);
        label->setBuddy(field);
        Sliders[size_t(row)] = slider;
        Fields[size_t(row)] = field;
        connect(slider, &QSlider::valueChanged, this, [this, row](int v) { SliderChanged(row, v); });
        connect(field, &QLineEdit::textEdited, this, [this, row] { FieldChanged(row); });
        field->installEventFilter(this);
    }
    Preview = new QFrame(Inner);
    Preview->setFrameShape(QFrame::Box);
    Preview->setLineWidth(1);
    Preview->setGeometry(144, 64, 41, 57);
    Fill(Preview, clBlack);
    Palette->Onchange = [this](Tclrbox&) { PaletteChanged(); };
    Palette->onclick = [this](Tclrbox&) { UserChange(*Palette); };
    frame_->lower();
}

void Tcformat::resizeEvent(QResizeEvent* e) {
    QWidget::resizeEvent(e);
    // The frame starts 6 pixels down, so its top line runs behind the caption, whose filled
    // background interrupts it.
    frame_->setGeometry(0, 6, width(), height() - 6);
}

TColor Tcformat::Color() const {
    return RGBColor(Sliders[0]->value(), Sliders[1]->value(), Sliders[2]->value());
}

// The test uses stored_, which SliderChanged keeps current. Each setValue that moves a slider runs
// SliderChanged at once, while later rows still hold their old parts: going from black to (10, 20,
// 30), the first step passes (10, 0, 0) to Onchange.
void Tcformat::SetColor(TColor c) {
    if (c == stored_)
        return;
    stored_ = c;
    ShowPreview(c);
    for (int row = 0; row < 3; ++row)
        Sliders[size_t(row)]->setValue(Part(c, row));
    Palette->Setvalue(c);
}

std::string Tcformat::Caption() const { return FromQString(CaptionLabel->text()); }

void Tcformat::SetCaption(const std::string& s) {
    CaptionLabel->setText(ToQString(s));
    CaptionLabel->adjustSize();
}

void Tcformat::SetMargin(int m) {
    if (m == margin_)
        return;
    margin_ = m;
    Inner->move(4, m);
}

void Tcformat::SetIgnore(bool on) {
    ignore_ = on;
    if (on)
        SetCaptionColor(clBlack);
}

void Tcformat::SetCaptionColor(TColor c) {
    QPalette p = CaptionLabel->palette();
    p.setColor(QPalette::WindowText, ToQColor(c));
    CaptionLabel->setPalette(p);
}

// preview_ is set before Onchange, so a handler can read the new colour from PreviewColor().
// Color() may still give the old one there, since SetColor and PaletteChanged call this before
// they move the sliders.
void Tcformat::ShowPreview(TColor c) {
    preview_ = c;
    Fill(Preview, c);
    if (Onchange)
        Onchange(*this);
}

void Tcformat::SliderChanged(int row, int pos) {
    {
        const QSignalBlocker quiet(Fields[size_t(row)]);
        Fields[size_t(row)]->setText(QString::number(pos));
    }
    const TColor c = Color();
    ShowPreview(c);
    // Stored before the palette is told: if Setvalue leads to PaletteChanged, the nested slider
    // moves store the snapped colour, and a later assignment here would put the older one back.
    stored_ = c;
    Palette->Setvalue(c);
}

void Tcformat::PaletteChanged() {
    const TColor c = Palette->value();
    ShowPreview(c);
    for (int row = 0; row < 3; ++row)
        Sliders[size_t(row)]->setValue(Part(c, row));
}

void Tcformat::FieldChanged(int row) {
    QLineEdit* f = Fields[size_t(row)];
    QSlider* slider = Sliders[size_t(row)];
    slider->setValue(std::clamp(LeadingInteger(FromQString(f->text())), 0, 255));
    // The field shows the part it holds: what it could not take (a sign,
    // letters, a number beyond 255) goes, even when the slider did not move.
    const QString held = QString::number(slider->value());
    if (f->text() != held) {
        const QSignalBlocker quiet(f);
        f->setText(held);
    }
    UserChange(*f);
}

void Tcformat::UserChange(QWidget& sender) {
    if (ignore_)
        return;
    SetCaptionColor(clBlue);
    if (Onclick)
        Onclick(sender);
}

void Tcformat::keyPressEvent(QKeyEvent* e) {
    if ((e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) && OnEnterKey) {
        OnEnterKey(*this);
        return;
    }
    QWidget::keyPressEvent(e);
}

bool Tcformat::eventFilter(QObject* watched, QEvent* e) {
    if (e->type() != QEvent::KeyPress)
        return QWidget::eventFilter(watched, e);
    const auto it = std::find(Fields.begin(), Fields.end(), watched);
    if (it == Fields.end())
        return QWidget::eventFilter(watched, e);
    const int row = int(it - Fields.begin());
    const int k = static_cast<QKeyEvent*>(e)->key();
    if (k == Qt::Key_Return || k == Qt::Key_Enter) {
        // Focus moves to the picker itself, so the next Enter reaches keyPressEvent and
        // OnEnterKey.
        setFocus(Qt::OtherFocusReason);
        UserChange(**it);
        return true;
    }
    if (k == Qt::Key_Down || k == Qt::Key_Up) {
        // Adding 2 modulo 3 steps back one row without going negative: Up from row 0 gives row 2.
        Fields[size_t((row + (k == Qt::Key_Down ? 1 : 2)) % 3)]->setFocus(Qt::TabFocusReason);
        UserChange(**it);
        return true;
    }
    // Runs before the field handles the key, so an Onclick handler still sees the old text; false
    // then lets the field take the key.
    UserChange(**it);
    return false;
}

} // namespace krv

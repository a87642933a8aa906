/*
 * Lets the user put together a font from a name, a size, style buttons and a colour, and shows the
 * result in a sample. The two text fields are the source for name and size; the lists only follow
 * or fill them. Clicks, picks, style changes and leaving a field all lead to Apply, which rebuilds
 * the sample's font and then calls onchange. Two flags hold back this chain: quiet_ while code
 * writes into a field, and ignore_ while the host wants no onchange.
 */
#include "controls/font_picker.h"

#include <QFocusEvent>
#include <QFontDatabase>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPainter>
#include <QStyledItemDelegate>
#include <algorithm>

#include "controls/edges.h"
#include "controls/number_text.h"
#include "controls/option_buttons.h"
#include "controls/palette_box.h"
#include "platform/beep.h"
#include "platform/text.h"

namespace krv {

namespace {

constexpr int SizeItems[] = {6, 8, 10, 12, 14, 18, 24, 32, 48, 72};
constexpr TColor SelectedFill = RGBColor(0, 128, 0);
constexpr int ScreenPixelsPerInch = 96;

bool LessNoCase(const QString& a, const QString& b) { return a.compare(b, Qt::CaseInsensitive) < 0; }

// Entries of the font list: white, or green for the selected one; a small
// "TT" before a scalable font; the name 20 pixels in.
class TFontItemDelegate : public QStyledItemDelegate {
public:
    TFontItemDelegate(QObject* parent, int height) : QStyledItemDelegate(parent), height_(height) {}

    QSize sizeHint(const QStyleOptionViewItem&, const QModelIndex&) const override { return {100, height_}; }

    void paint(QPainter* p, const QStyleOptionViewItem& opt, const QModelIndex& index) const override {
        const bool selected = opt.state & QStyle::State_Selected;
        const QRect r = opt.rect;
        p->fillRect(r, ToQColor(selected ? SelectedFill : clWhite));
        p->setFont(opt.font);
        // The mark is two overlapping letters, a grey one and a black one set 4 pixels right and 2
        // down.
        if (index.data(Qt::UserRole).toInt() == Tfontmenu::TrueTypeMark) {
            p->setPen(ToQColor(clGray));
            p->drawText(QRect(r.left(), r.top(), 12, r.height()), Qt::AlignLeft | Qt::AlignTop, QStringLiteral("T"));
            p->setPen(ToQColor(clBlack));
            p->drawText(QRect(r.left() + 4, r.top() + 2, 12, r.height()), Qt::AlignLeft | Qt::AlignTop,
                        QStringLiteral("T"));
        }
        p->setPen(ToQColor(selected ? clWhite : clBlack));
        p->drawText(QRect(r.left() + 20, r.top(), r.width() - 20, r.height()), Qt::AlignLeft | Qt::AlignVCenter,
                    index.data(Qt::DisplayRole).toString().left(39));
    }

private:
    int height_;
};

// The buddy gets the focus when the letter after & in the label is pressed with Alt.
QLabel* MakeLabel(QWidget* owner, const char* text, int x, int y, QWidget* buddy) {
    auto* l = new QLabel(QString::fromLatin1(text), owner);
    l->move(x, y);
    l->setBuddy(buddy);
    return l;
}

} // namespace

// Families private to the system are left out, and being scalable is what counts as trueType here.
std::vector<TFontFamily> ScreenFonts() {
    std::vector<TFontFamily> out;
    for (const QString& f : QFontDatabase::families())
        if (!QFontDatabase::isPrivateFamily(f))
            out.push_back({f, QFontDatabase::isScalable(f)});
    std::sort(out.begin(), out.end(), [](const TFontFamily& a, const TFontFamily& b) { return LessNoCase(a.name, b.name); });
    return out;
}

// Compares without regard to case and only up to MaxName characters, so of two faces that differ
// only beyond that the first is found. Gives -1 when none matches.
int FindFontName(const std::vector<std::string>& faces, const std::string& name) {
    const QString want = ToQString(name).left(Tfontmenu::MaxName);
    for (size_t i = 0; i < faces.size(); ++i)
        if (ToQString(faces[i]).left(Tfontmenu::MaxName).compare(want, Qt::CaseInsensitive) == 0)
            return int(i);
    return -1;
}

// ---------------------------------------------------------------- colour grid

Tcolorpanel::Tcolorpanel(QWidget* owner) : TCustomControl(owner) {}

void Tcolorpanel::SetSelected(int i) {
    // Kept within 0 to 15 because Paint passes it to CellRect unchecked.
    selected_ = std::clamp(i, 0, 15);
    Repaint();
}

void Tcolorpanel::SetGridShown(bool on) {
    shown_ = on;
    Repaint();
}

void Tcolorpanel::SetChangedFrame(bool on) {
    changed_ = on;
    Repaint();
}

// The extra pixel on the right and bottom makes neighbours share one border line, and the
// remainder of the division is split between the margins. At 44 x 48 a cell is 10 x 11 and the
// margins are 2, so cell 5 is {12, 13, 23, 25}.
TRect Tcolorpanel::CellRect(int idx) const {
    const int cw = (width() - 4) / 4, ch = (height() - 4) / 4;
    const int ox = ((width() - 4) % 4 + 4) / 2, oy = ((height() - 4) % 4 + 4) / 2;
    const int i = idx / 4, j = idx % 4;
    return {j * cw + ox, i * ch + oy, (j + 1) * cw + ox + 1, (i + 1) * ch + oy + 1};
}

// Positions outside the grid go to the nearest edge cell, so a drag may leave the control. The
// lower limit of 1 prevents a division by zero in a tiny control. At 44 x 48 the point (15, 20)
// gives column 1, row 1, which is cell 5.
int Tcolorpanel::HitTest(int x, int y) const {
    const int cw = std::max(1, (width() - 2) / 4), ch = std::max(1, (height() - 2) / 4);
    const int col = std::clamp(x / cw, 0, 3), row = std::clamp(y / ch, 0, 3);
    return std::min(15, col + 4 * row);
}

void Tcolorpanel::Paint(TCanvas& c) {
    c.FillRect(ClientRect(), clBtnFace);
    if (changed_)
        OutlineRect(c, {1, 1, width(), height()}, clBlue);
    if (!shown_)
        return;
    for (int i = 0; i < 16; ++i)
        OutlinedRect(c, CellRect(i), clBlack, StandardColors[size_t(i)]);
    // Marked after all cells are drawn, since a neighbour's outline would otherwise cover the
    // shared border.
    const TRect s = CellRect(selected_);
    OutlineRect(c, s, clWhite);
    OutlineRect(c, s.Inflated(-1, -1), clBlack);
}

void Tcolorpanel::MouseDown(TMouseButton b, TShiftState, int x, int y) {
    if (b != TMouseButton::Left)
        return;
    MessageBeep(BeepDefault);
    // The grid only reports the cell; the selection moves when the owner calls SetSelected, as
    // Tfontmenu does in Apply. A press reports even the cell already selected.
    if (OnPick)
        OnPick(HitTest(x, y));
    tracking_ = true;
    changed_ = true;
    Repaint();
}

void Tcolorpanel::MouseMove(TShiftState, int x, int y) {
    if (!tracking_)
        return;
    const int i = HitTest(x, y);
    // A drag reports a cell only when it differs from the selected one, so small movements do not
    // run Apply again.
    if (i != selected_ && OnPick) {
        OnPick(i);
        Repaint();
    }
}

void Tcolorpanel::MouseUp(TMouseButton, TShiftState, int, int) { tracking_ = false; }

void TFontSample::Paint(TCanvas& c) {
    const TRect r = ClientRect();
    c.FillRect(r, backColor);
    EdgeLines(c, r, clGray, clWhite);
    // Saving and restoring the state keeps the clip to this text, which may be larger than the
    // sample and must not run over the edges.
    c.SaveDC();
    c.IntersectClipRect(r.Inflated(-1, -1));
    c.SetFont(font);
    c.SetTextColor(textColor);
    c.SetBkMode(TBkMode::Transparent);
    c.DrawText(r, caption, DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
    c.RestoreDC();
}

// ---------------------------------------------------------------- picker

Tfontmenu::Tfontmenu(QWidget* owner) : Tfontmenu(owner, ScreenFonts()) {}

// Build comes first because it creates the list that FillFontList fills.
Tfontmenu::Tfontmenu(QWidget* owner, const std::vector<TFontFamily>& families) : QWidget(owner) {
    Build();
    FillFontList(families);
}

void Tfontmenu::Build() {
    resize(246, 260);
    setFocusPolicy(Qt::StrongFocus);
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, ToQColor(clBtnFace));
    setPalette(pal);
    NameField = new QLineEdit(this);
    NameField->setGeometry(4, 16, 153, 17);
    FontList = new QListWidget(this);
    FontList->setGeometry(4, 36, 153, 96);
    FontList->setUniformItemSizes(true);
    // Row height follows the picker's own font, not the faces listed.
    FontList->setItemDelegate(new TFontItemDelegate(FontList, QFontMetrics(font()).height() + 2));
    NameLabel = MakeLabel(this, "&Name", 4, 0, NameField);
    SizeField = new QLineEdit(this);
    SizeField->setGeometry(164, 16, 44, 17);
    SizeList = new QListWidget(this);
    SizeList->setGeometry(164, 36, 44, 61);
    for (int s : SizeItems)
        SizeList->addItem(QString::number(s));
    SizeLabel = MakeLabel(this, "&Size", 164, 0, SizeField);
    Styles = new TBmpBut(this);
    Styles->SetToggle(true);
    Styles->SetCols(2);
    Styles->SetRows(2);
    Styles->SetBw(16);
    Styles->SetBh(14);
    // In the order of the mask bits that Setnewfont and Apply use: 1 bold, 2 italic, 4 underline.
    Styles->SetItems({"&B", "&I", "&U"});
    Styles->move(166, 36 + 61 + 4);
    sample_ = new TFontSample(this);
    sample_->setGeometry(4, 36 + 96 + 8, 153, 50);
    sample_->caption = "ABC123";
    ColorGrid = new Tcolorpanel(this);
    ColorGrid->setGeometry(164, 36 + 96 + 8, 44, 48);
    ColorGrid->OnPick = [this](int i) { Apply(i); };
    Styles->Onchange = [this](TBmpBut&) { Apply(); };
    for (QLineEdit* f : {NameField, SizeField}) {
        f->installEventFilter(this);
        // textChanged also fires when code sets the text, so quiet_ is what tells typing from
        // filling.
        connect(f, &QLineEdit::textChanged, this, [this, f] {
            if (!quiet_)
                FieldTyped(f);
        });
    }
    // Only clicks are connected, so rows set from code do not come back through ListClicked.
    connect(FontList, &QListWidget::itemClicked, this, [this] { ListClicked(FontList); });
    connect(SizeList, &QListWidget::itemClicked, this, [this] { ListClicked(SizeList); });
}

// Sorts pointers to avoid copying the families, and equal names keep their given order. names_ is
// filled in step with the list, so an index found in names_ is also a row of FontList; the two
// must be changed together.
void Tfontmenu::FillFontList(const std::vector<TFontFamily>& families) {
    FontList->setUpdatesEnabled(false);
    FontList->clear();
    names_.clear();
    std::vector<const TFontFamily*> sorted;
    sorted.reserve(families.size());
    for (const TFontFamily& f : families)
        sorted.push_back(&f);
    std::stable_sort(sorted.begin(), sorted.end(),
                     [](const TFontFamily* a, const TFontFamily* b) { return LessNoCase(a->name, b->name); });
    for (const TFontFamily* f : sorted) {
        auto* it = new QListWidgetItem(f->name);
        it->setData(Qt::UserRole, int(f->trueType ? TrueTypeMark : OtherMark));
        FontList->addItem(it);
        names_.push_back(FromQString(f->name));
    }
    FontList->setUpdatesEnabled(true);
}

QString Tfontmenu::EntryName(int i) const {
    const QListWidgetItem* it = FontList->item(i);
    return it ? it->text() : QString();
}

bool Tfontmenu::EntryTrueType(int i) const {
    const QListWidgetItem* it = FontList->item(i);
    return it && it->data(Qt::UserRole).toInt() == TrueTypeMark;
}

// Read from the field and not the list, so sizes missing from SizeItems can be typed.
int Tfontmenu::fontsize() const { return LeadingInteger(FromQString(SizeField->text())); }

int Tfontmenu::Fontindex() const { return FontList->currentRow(); }

void Tfontmenu::SetLabelColor(QLabel* l, TColor c) {
    QPalette p = l->palette();
    p.setColor(QPalette::WindowText, ToQColor(c));
    l->setPalette(p);
}

// Loads a font into the fields, lists and style buttons, then runs Apply. That calls onchange as a
// user's change would, unless SetIgnore(true) came first.
void Tfontmenu::Setnewfont(const TFont& f) {
    // The whole font is copied first, so the members that Apply does not set keep the values of f.
    sample_->font = f;
    const int found = FindFontName(names_, FromQString(f.name));
    quiet_ = true;
    FontList->setCurrentRow(found);
    if (found < 0)
        FontList->clearSelection();
    // A face the list lacks is still the font's: a field left as it was
    // would hand the previous font's name to the next Apply.
    NameField->setText(found < 0 ? f.name : FontList->item(found)->text());
    // The height without its sign goes into the size field, and Apply reads that number as points:
    // a height of 12 shows 12 and gives the sample a height of 16.
    const int h = std::abs(f.height);
    const auto hit = SizeList->findItems(QString::number(h), Qt::MatchExactly);
    SizeList->setCurrentRow(hit.isEmpty() ? -1 : SizeList->row(hit.front()));
    if (hit.isEmpty())
        SizeList->clearSelection();
    SizeField->setText(QString::number(h));
    quiet_ = false;
    Styles->SetMask((f.weight >= 700 ? 1 : 0) | (f.italic ? 2 : 0) | (f.underline ? 4 : 0));
    Apply();
}

// Rebuilds the sample from the fields and buttons. A negative colour leaves the colour alone; any
// other must be 0 to 15, as it indexes StandardColors.
void Tfontmenu::Apply(int colour) {
    // A typed name takes the list's spelling, so that every lookup finds it.
    const int entry = FindFontName(names_, FromQString(NameField->text()));
    sample_->font.name = entry < 0 ? NameField->text() : FontList->item(entry)->text();
    // A size of n points: a character cell of n x 96 / 72 pixels.
    const int n = std::clamp(fontsize(), 0, 32767);
    // Adding 36 rounds to the nearest pixel: 10 points give (960 + 36) / 72 = 13. The limit on n
    // also keeps the product well within an int.
    sample_->font.height = (n * ScreenPixelsPerInch + 36) / 72;
    if (colour >= 0) {
        if (sample_->caption.empty() || !chicklet_)
            sample_->caption = "ABC123";
        // With chicklet_ off the pick is still remembered and marked in the grid, but the sample
        // keeps its text colour.
        if (chicklet_)
            sample_->textColor = StandardColors[size_t(colour)];
        ColorGrid->SetSelected(colour);
        foreColor_ = colour;
    }
    const int32_t mask = Styles->Mask();
    sample_->font.weight = mask & 1 ? 700 : 400;
    sample_->font.italic = mask & 2;
    sample_->font.underline = mask & 4;
    sample_->Repaint();
    // Comes last so that the handler finds the sample and the colour already up to date.
    if (!ignore_ && onchange)
        onchange(*this);
}

void Tfontmenu::SetSample(const std::string& s) {
    sample_->caption = s.substr(0, 255);
    sample_->Repaint();
}

void Tfontmenu::SetBackColor(TColor c) {
    sample_->backColor = c;
    sample_->Repaint();
}

// Sets the colour from code: an index outside 0 to 15 is ignored, and onchange is not called.
void Tfontmenu::SetForecolor(int i) {
    if (i < 0 || i > 15)
        return;
    foreColor_ = i;
    sample_->textColor = chicklet_ ? StandardColors[size_t(i)] : clBlack;
    ColorGrid->SetSelected(i);
    sample_->Repaint();
}

void Tfontmenu::SetChicklet(bool on) {
    // Even without a change the grid is told again, which brings its shown state in line with
    // chicklet_.
    if (on == chicklet_) {
        ColorGrid->SetGridShown(on);
        return;
    }
    chicklet_ = on;
    // Turning it off resets the sample's text and colour but keeps foreColor_. Turning it on does
    // not recolour the sample; that waits for SetForecolor or a pick.
    if (!on) {
        sample_->caption = "ABC123";
        sample_->textColor = clBlack;
        sample_->Repaint();
    }
    ColorGrid->SetGridShown(on);
}

// Turning it on also removes the marks of a user's change: the blue labels set by ListClicked and
// the blue frame set by a press in the grid. Turning it off leaves them as they are.
void Tfontmenu::SetIgnore(bool on) {
    ignore_ = on;
    if (on) {
        SetLabelColor(NameLabel, clBlack);
        SetLabelColor(SizeLabel, clBlack);
        ColorGrid->SetChangedFrame(false);
    }
}

// Moves the list to the entry that matches the typed text and leaves the sample alone until the
// field loses the focus. Text without a match leaves the list where it was: while 12 is typed, "1"
// finds nothing and "12" then selects row 3.
void Tfontmenu::FieldTyped(QLineEdit* field) {
    const QString t = field->text();
    QListWidget* list = field == NameField ? FontList : SizeList;
    int i = -1;
    if (field == NameField) {
        i = FindFontName(names_, FromQString(t));
    } else if (const auto hit = list->findItems(t, Qt::MatchExactly); !hit.isEmpty()) {
        i = list->row(hit.front());
    }
    if (i < 0)
        return;
    list->setCurrentRow(i);
    list->scrollToItem(list->item(i), QAbstractItemView::PositionAtTop);
}

void Tfontmenu::ListClicked(QListWidget* list) {
    QListWidgetItem* it = list->currentItem();
    if (!it)
        return;
    const bool fonts = list == FontList;
    SetLabelColor(fonts ? NameLabel : SizeLabel, clBlue);
    QLineEdit* field = fonts ? NameField : SizeField;
    quiet_ = true;
    // The text is written before the focus moves, because leaving the other field runs Apply at
    // once and it has to read the new value.
    field->setText(it->text());
    quiet_ = false;
    if (field->isVisible() && field->isEnabled())
        field->setFocus(Qt::OtherFocusReason);
    Apply();
}

bool Tfontmenu::eventFilter(QObject* watched, QEvent* e) {
    auto* field = qobject_cast<QLineEdit*>(watched);
    if (!field || (field != NameField && field != SizeField))
        return QWidget::eventFilter(watched, e);
    switch (e->type()) {
    // Kept for Escape, which can bring back the text the field had on entry.
    case QEvent::FocusIn: remembered_ = field->text(); break;
    case QEvent::FocusOut: Apply(); break;
    case QEvent::KeyPress: {
        const int k = static_cast<QKeyEvent*>(e)->key();
        if (k == Qt::Key_Escape) {
            // Escape works in two steps. If a field held 10 on entry and 14 was typed, the first
            // press empties it; the second puts 10 back and moves the focus to the picker, so that
            // FocusOut applies it.
            if (!field->text().isEmpty()) {
                field->clear();
            } else {
                field->setText(remembered_);
                setFocus(Qt::OtherFocusReason);
            }
            return true;
        }
        if (k == Qt::Key_Return || k == Qt::Key_Enter) {
            // Moving the focus away is what applies the text, through FocusOut. The key is
            // consumed so that it does not also press the dialog's default button.
            setFocus(Qt::OtherFocusReason);
            return true;
        }
        break;
    }
    default: break;
    }
    return QWidget::eventFilter(watched, e);
}

} // namespace krv

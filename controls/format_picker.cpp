/*
 * Builds a one-byte cell-format code from a grid of buttons and sets the buttons from such a code.
 * Format combines the chosen item with the digits field or an option list, and SetFormat splits a
 * code back into the same parts. A change in one of the four lists runs ItemClick, which cuts the
 * digits to the item's limit, shows the panel that belongs to the item and then calls Onclick.
 * Enter in the format list can move the focus to that panel, and Esc in an option list moves it
 * back.
 */
#include "controls/format_picker.h"

#include <QFocusEvent>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <algorithm>
#include <array>

#include "controls/labelled_entry.h"
#include "controls/option_buttons.h"

namespace krv {

namespace {

// Positions match the buttons of DateList, whose captions are not numbered in sequence: the second
// button reads 4) and stands for 0x79. Reordering those captions means reordering this table with
// them.
constexpr std::array<uint8_t, 5> DateCodes = {0x72, 0x79, 0x73, 0x7A, 0x74};
constexpr std::array<uint8_t, 4> TimeCodes = {0x77, 0x78, 0x7B, 0x7C};

bool HasDigits(int item) {
    return item == TWformat::Fixed || item == TWformat::Scientific || item == TWformat::Eng ||
           item == TWformat::Currency || item == TWformat::Comma || item == TWformat::Percent;
}

TBmpBut* OptionList(QWidget* owner, const char* caption, int cols, int rows, int bw, int bh,
                    const std::vector<std::string>& items, int x, int y) {
    auto* b = new TBmpBut(owner);
    b->SetGroupon(true);
    b->SetCaption(caption);
    b->SetCols(cols);
    b->SetRows(rows);
    b->SetBw(bw);
    b->SetBh(bh);
    b->SetItems(items);
    b->move(x, y);
    return b;
}

// A negative index counts as the first entry, which keeps Format from indexing its tables below
// zero.
int OptionItem(const TBmpBut* list) { return std::max(0, list->Itemindex()); }

// The position found doubles as the button index in the matching list. With -1 SetFormat goes on
// to the next table: 0x78 is not in DateCodes but is at 1 in TimeCodes.
int IndexOf(const auto& codes, uint8_t c) {
    const auto it = std::find(codes.begin(), codes.end(), c);
    return it == codes.end() ? -1 : int(it - codes.begin());
}

} // namespace

TWformat::TWformat(QWidget* owner) : QWidget(owner) {
    resize(200, 224);
    setFocusPolicy(Qt::StrongFocus);
    // The captions follow the order of the Item enum, because the button index is compared with
    // those values directly.
    FormatList = OptionList(this, " &Format ", 3, 5, 48, 13,
                            {"&Fixed", "&Scientific", "&Eng", "Fr&ac", "&Currency", "Co&mma", "&General", "&+/- ",
                             "&Percent", "&Date", "&Time", "&Hidden", "Te&xt", "&Label", "&Reset"},
                            1, 0);
    // The option lists and the two group boxes below share the place at (1, 110), so no two of
    // them may be visible together.
    DateList = OptionList(this, " Date Options ", 2, 3, 74, 13,
                          {"&1) d-mon-y", "&4) M/D/Y", "&2) d-mon", "&5) D/M/Y", "&3) mon-y"}, 1, 110);
    DateList->SetAlignment(talign::ta_left);
    DateList->SetItemindex(1);
    DenomList = OptionList(this, " Denominators ", 3, 3, 48, 13,
                           {"&1) Whole", "&2) 2", "&3) 4", "&4) 8", "&5) 16", "&6) 32", "&7) 64", "&8)128"}, 1, 110);
    DenomList->SetAlignment(talign::ta_left);
    DenomList->SetItemindex(0);
    TimeList = OptionList(this, " Times ", 2, 2, 74, 13,
                          {"&1) 11:59:59am", "&2) 11:59am", "&3) 23:59:59", "&4) 23:59"}, 1, 110);
    TimeList->SetAlignment(talign::ta_left);
    TimeList->SetItemindex(0);
    auto* digits = new QGroupBox(this);
    digits->setGeometry(1, 110, 168, 45);
    DigitsGroup = digits;
    Digits = new TPEdit(digits);
    Digits->SetCaption("D&igits:");
    Digits->SetMargin(48);
    Digits->Int = true;
    Digits->SetButton(true);
    // Comes after SetButton because both set the cursor and the last call wins: the spin keeps the
    // plain arrow.
    Digits->SetUpdn(true);
    Digits->Inc = 1;
    Digits->MaxVal = 15;
    // Room for two digits beside the caption and the spin.
    Digits->setGeometry(8, 16, 112, Digits->height());
    auto* note = new QGroupBox(this);
    note->setGeometry(1, 110, 168, 45);
    NoteGroup = note;
    auto* noteLabel = new QLabel(QStringLiteral("UnDef"), note);
    noteLabel->move(12, 12);
    note->setFocusPolicy(Qt::StrongFocus);
    Note = noteLabel;
    for (QWidget* w : {static_cast<QWidget*>(DateList), static_cast<QWidget*>(DenomList),
                       static_cast<QWidget*>(TimeList), DigitsGroup, NoteGroup})
        w->hide();
    // The handlers are attached after the lists have their starting items, so that set-up cannot
    // reach ItemClick or a half-built picker.
    for (TBmpBut* b : {FormatList, DateList, DenomList, TimeList}) {
        b->Onchange = [this](TBmpBut& s) { ItemClick(s); };
        b->OnEscKey = [this](TBmpBut&) { EscKey(); };
    }
    for (TBmpBut* b : {DateList, DenomList, TimeList})
        b->OnEnterKey = [this](TBmpBut&) {
            if (OnEnterKey)
                OnEnterKey(*this);
        };
    FormatList->OnEnterKey = [this](TBmpBut&) { FormatEnter(); };
    Digits->OnClick = [this](TPEdit& s) {
        // A click takes the whole number, so that what is typed replaces it.
        Digits->Edit()->selectAll();
        ItemClick(s);
    };
    // OnMod follows the field's text, so typing, spin steps and SetVali all end in the same limit.
    Digits->OnMod = [this](TPEdit&) { ClampDigits(); };
    setFocusProxy(FormatList);
}

// Currency, percent and comma keep their decimals in bits 0-2: bit 3 would
// make a fraction, or a code that shows fewer decimals than asked, and no tag.
int TWformat::MaxDigits(int item) { return item == Currency || item == Percent || item == Comma ? 7 : 15; }

// The high nibble gives the kind and the low nibble the digits or a sub-code: Scientific with 3
// digits is 0x13. The clamp keeps a large number from spilling into the kind bits.
uint8_t TWformat::Format() const {
    const int item = FormatList->Itemindex();
    const int digits = std::clamp(Digits->Vali(), 0, MaxDigits(item));
    switch (item) {
    case Fixed: return uint8_t(0x00 | digits);
    case Scientific: return uint8_t(0x10 | digits);
    case Eng: return uint8_t(0x50 | digits);
    // Frac shares 0x20 with Currency and is told apart by bit 3. The fourth denominator button,
    // index 3, gives 0x20 | 11 = 0x2B.
    case Frac: return uint8_t(0x20 | (8 + std::min(OptionItem(DenomList), 7)));
    case Currency: return uint8_t(0x20 | digits);
    case Comma: return uint8_t(0x40 | digits);
    case General: return 0x71;
    case PlusMinus: return 0x70;
    case Percent: return uint8_t(0x30 | digits);
    case Date: return DateCodes[size_t(std::min(OptionItem(DateList), 4))];
    case Time: return TimeCodes[size_t(std::min(OptionItem(TimeList), 3))];
    case Hidden: return 0x76;
    case Text: return 0x75;
    case Label: return 0x7E;
    case Reset: return 0x7F;
    default: return 0x7F;
    }
}

void TWformat::SetFormat(uint8_t c) {
    if (c == remembered_)
        return;
    remembered_ = c;
    // The top bit is dropped here, so 0x82 is read as 0x02: Fixed with two digits.
    const int kind = (c >> 4) & 7, d = c & 15;
    int item = General;
    TBmpBut* option = nullptr;
    int optionItem = -1;
    switch (kind) {
    case 0: item = Fixed; break;
    case 1: item = Scientific; break;
    case 2:
        item = d >= 8 ? Frac : Currency;
        if (d >= 8) {
            option = DenomList;
            optionItem = d - 8;
        }
        break;
    case 3: item = Percent; break;
    case 4: item = Comma; break;
    case 5: item = Eng; break;
    case 6: item = General; break;
    default: {
        // Kind 7 has no digits; its low nibble selects a special format. A code that matches none
        // of the tests, such as 0x71, keeps the General set above.
        const uint8_t code = uint8_t(0x70 | d);
        // 0x7D is accepted as a second code for PlusMinus, so Format gives it back as 0x70.
        if (code == 0x70 || code == 0x7D)
            item = PlusMinus;
        else if (code == 0x76)
            item = Hidden;
        else if (code == 0x75)
            item = Text;
        else if (code == 0x7E)
            item = Label;
        else if (int i = IndexOf(DateCodes, code); i >= 0) {
            item = Date;
            option = DateList;
            optionItem = i;
        } else if (int t = IndexOf(TimeCodes, code); t >= 0) {
            item = Time;
            option = TimeList;
            optionItem = t;
        }
        break;
    }
    }
    if (option)
        option->SetItemindex(optionItem);
    // The item first: the digits are held to what it takes.
    FormatList->SetItemindex(item);
    // The limit serves as a bit mask because it is 7 or 15: Percent code 0x3A sets 2 digits, not
    // 10.
    if (HasDigits(item) || item == Frac)
        Digits->SetVali(item == Frac ? d - 8 : d & MaxDigits(item));
    update();
}

void TWformat::SetSticky(bool on) {
    sticky_ = on;
    for (TBmpBut* b : {FormatList, DateList, TimeList})
        b->SetSticky(on);
    // Forgetting the last code lets SetFormat apply that same code again instead of returning
    // early.
    remembered_ = NoFormat;
    update();
}

// The field shows the digits the format takes: a number beyond them is
// cut to the largest, as reading the format would.
void TWformat::ClampDigits() {
    const int item = FormatList->Itemindex();
    // An empty field is left alone, so that the user can clear it before typing a new number.
    if (!HasDigits(item) || Digits->Text().empty())
        return;
    // SetVali changes the text and so runs this method again through OnMod. With Currency, "12"
    // becomes "7"; the nested call finds the text equal to the held value and stops.
    const int held = std::clamp(Digits->Vali(), 0, MaxDigits(item));
    if (std::to_string(held) != Digits->Text())
        Digits->SetVali(held);
}

void TWformat::ItemClick(QWidget& sender) {
    const int i = FormatList->Itemindex();
    // The new item may take fewer digits than the last one: 12 under Fixed becomes 7 on a change
    // to Comma.
    ClampDigits();
    DigitsGroup->setVisible(HasDigits(i));
    DateList->setVisible(i == Date);
    TimeList->setVisible(i == Time);
    DenomList->setVisible(i == Frac);
    for (TBmpBut* b : {DateList, TimeList, DenomList})
        b->SetSticky(true);
    const char* note = nullptr;
    switch (i) {
    case General: note = "Remove Trailing Zeros"; break;
    case PlusMinus: note = "Show a Bar"; break;
    case Hidden: note = "Hide Cell Contents"; break;
    case Text: note = "Display Contents as Text"; break;
    case Label: note = "All Data Converted to Labels"; break;
    case Reset: note = "Reset to Global Format"; break;
    default: break;
    }
    if (note) {
        // Note is declared as a plain QWidget, but the constructor puts a QLabel there, which this
        // cast relies on.
        static_cast<QLabel*>(Note)->setText(QString::fromLatin1(note));
        static_cast<QLabel*>(Note)->adjustSize();
    }
    NoteGroup->setVisible(note != nullptr);
    if (Onclick)
        Onclick(sender);
}

// Text, Label and Reset have no target, so Enter leaves the focus in the format list for them.
void TWformat::FormatEnter() {
    const int i = FormatList->Itemindex();
    QWidget* to = nullptr;
    if (HasDigits(i))
        to = Digits;
    else if (i == Date)
        to = DateList;
    else if (i == Time)
        to = TimeList;
    else if (i == Frac)
        to = DenomList;
    else if (i == General || i == PlusMinus || i == Hidden)
        to = NoteGroup;
    if (to)
        to->setFocus(Qt::OtherFocusReason);
}

void TWformat::EscKey() { FormatList->setFocus(Qt::OtherFocusReason); }

void TWformat::focusInEvent(QFocusEvent* e) {
    QWidget::focusInEvent(e);
    FormatList->setFocus(e->reason());
}

// Key presses that a focused child ignores, such as those on the note box, travel up to this
// parent, which gives the note the same Esc and Enter as the option lists.
void TWformat::keyPressEvent(QKeyEvent* e) {
    if (e->key() == Qt::Key_Escape) {
        EscKey();
        return;
    }
    if ((e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) && OnEnterKey) {
        OnEnterKey(*this);
        return;
    }
    QWidget::keyPressEvent(e);
}

} // namespace krv

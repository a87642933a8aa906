/*
 * Runs a modal form that edits a sheet range as a table of records, with headings in the range's
 * first row and record n in row Range.row1 + n. SetupFields turns the headings into entry fields,
 * lays out the window, loads record 1 and counts the records. From then on Current picks the row
 * that LoadRecord reads and SaveRecord writes. The browse buttons store pending edits before they
 * change Current. The changed flag of each field, together with Modified, decides what is written,
 * and loading_ keeps the form's own text changes from counting as edits.
 */
#include "dialogs/data_form.h"

#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <algorithm>
#include <functional>
#include <utility>

#include "controls/dialog_buttons.h"
#include "controls/labelled_entry.h"
#include "data/tool_host.h"
#include "data/tool_state.h"
#include "dialogs/range_dialog.h"
#include "engine/store/cell_walk.h"
#include "engine/formula/formula_printer.h"
#include "engine/host/engine_host.h"
#include "engine/store/cell_store.h"
#include "engine/sheet/cell_entry.h"
#include "engine/values/text_routines.h"
#include "engine/values/value_format.h"
#include "platform/vkeys.h"
#include "sheetview/grid.h"

namespace krv {

namespace {

constexpr int FieldMargin = 72, FieldStep = 24, MinButtonPanel = 128;
// The button column: four browse buttons, the record label, the clone box, three more buttons.
constexpr int ButtonColumnHeight = 8 + 4 * 28 + 36 + 40 + 3 * 28 + 8;

bool IsPrefix(char c) { return c == '\'' || c == '"' || c == '^'; }

// Strips one leading prefix character at most, so 'Name becomes Name and ''Name becomes 'Name.
std::string WithoutPrefix(std::string s) {
    if (!s.empty() && IsPrefix(s[0])) s.erase(0, 1);
    return s;
}

// Without an active grid the width is estimated at 8 pixels a character, so 9 characters give 72.
int ColumnPixels(int col) {
    const TGrid* g = ActiveGrid();
    return g ? g->ColWidth(col) : ColumnWidthChars(col) * 8;
}

} // namespace

TFdlg::TFdlg(QWidget* parent) : QDialog(parent) {
    setWindowTitle(QStringLiteral("Data Form"));
    ScrollBox = new QScrollArea(this);
    FieldPanel = new QWidget;
    ScrollBox->setWidget(FieldPanel);
    auto button = [this](const char* caption, std::function<void()> click) {
        QPushButton* b = DialogButton(this, caption, std::move(click));
        // Push buttons in a QDialog are auto-default unless told otherwise, and Enter in a field
        // would then click one of them.
        b->setAutoDefault(false);
        return b;
    };
    Next = button("&Next", [this] { Button2Click(); });
    Prev = button("&Prev", [this] { Button3Click(); });
    Top = button("&Top", [this] { Button4Click(); });
    Bot = button("&Bot", [this] { Button5Click(); });
    RecordLabel = new QLabel(this);
    Clone = new QCheckBox(QStringLiteral("Clone Last Record"), this);
    Cancel = button("&Cancel", [this] { Button1Click(); });
    Add = button("&Add", [this] { BtAddClick(); });
    Update = button("&Update", [this] { btupClick(); });
    Update->setEnabled(false);
}

void TFdlg::SetupFields(const TRangeRec& range) {
    Range = Normalised(range);
    Fields.clear();
    int widest = 0, y = 8;
    for (int col = Range.col1; col <= Range.col2 && int(Fields.size()) < MaxFormFields; ++col) {
        const PoolRef head = FindCell(Range.row1, col);
        // A column gets a field only if its heading cell exists, has FmtProtectedBit set and is
        // not formatted as hidden. Skipped columns leave no gap and do not count towards
        // MaxFormFields.
        if (!head || !(Cell(head)->format & FmtProtectedBit) || (Cell(head)->format & 0x7F) == FmtHidden) continue;
        FormField f;
        f.col = col;
        std::string text;
        CellContentsText(head, text);
        f.name = WithoutPrefix(text);
        f.format = Cell(head)->format;
        const int pixels = ColumnPixels(col);
        // A column of zero width still gets an entry in Fields, but its edit stays null, so code
        // that walks Fields must test edit before using it.
        if (pixels > 0) {
            auto* e = new TPEdit(FieldPanel);
            e->setObjectName(QStringLiteral("P%1").arg(col));
            e->SetCaption(f.name + ": ");
            e->SetButton(true);
            e->SetEllipse(true);
            e->SetMargin(FieldMargin);
            e->SetMaxlength(TPEdit::MaxText);
            e->setGeometry(8, y, pixels + FieldMargin, 24);
            widest = std::max(widest, 8 + pixels + FieldMargin);
            f.edit = e;
        }
        y += FieldStep; // a hidden column keeps its place as a gap
        Fields.push_back(f);
    }
    for (size_t i = 0; i < Fields.size(); ++i)
        if (TPEdit* e = Fields[i].edit) {
            // The handler finds its field by index, so Fields must keep its order and size while
            // the entry fields exist.
            e->OnMod = [this, i](TPEdit&) { FieldChange(Fields[i]); };
            e->OnKeyDown = [this](TPEdit&, int& key, TShiftState) { FieldKeyPress(key); };
        }
    FieldPanel->resize(widest + 8, y + 8);
    // The button column is at least as wide as "Clone Last Record" needs.
    const int panel = std::max(MinButtonPanel, Clone->sizeHint().width() + 8);
    // The 40 extra pixels leave room beside the fields for a scroll bar. With a panel of 128 and a
    // 64-pixel column, widest is 144 and w is 312, so the scroll box gets 184 for a field panel of
    // 152.
    const int w = panel + widest + 40;
    // The height follows the fields between two limits: 3 fields give y = 80 and ask for 120,
    // which the button column raises to 288, while 20 fields ask for 528 and are cut to 480 and
    // scroll.
    const int h = std::max(ButtonColumnHeight, std::min(y + 40, 480));
    resize(w, h);
    ScrollBox->setGeometry(0, 0, w - panel, h);
    int by = 8;
    for (QPushButton* b : {Next, Prev, Top, Bot}) {
        b->setGeometry(w - panel + 8, by, panel - 16, 24);
        by += 28;
    }
    RecordLabel->setGeometry(w - panel + 4, by, panel - 8, 32);
    RecordLabel->setWordWrap(true);
    by += 36;
    Clone->setGeometry(w - panel + 4, by, panel - 4, 32);
    by += 40;
    for (QPushButton* b : {Cancel, Add, Update}) {
        b->setGeometry(w - panel + 8, by, panel - 16, 24);
        by += 28;
    }
    Current = 1;
    LoadRecord();
    CountRecords();
}

// Counts down from the heading to the first row where no field's column holds text, so a blank row
// ends the table even if more data follows. Range.row2 is not consulted, which lets appended
// records count too. With the heading in row 5 and rows 6 to 8 filled, the loop stops at n = 4 and
// Count is 3.
void TFdlg::CountRecords() {
    int n = 1;
    for (; Range.row1 + n < MaxRows; ++n) {
        const int row = Range.row1 + n;
        const CellsIn cells = CellsOfRow(row, Range.col1, Range.col2);
        const bool inRange = cells.begin() != cells.end();
        bool filled = false;
        std::string s;
        for (const FormField& f : Fields) {
            if (const PoolRef p = FindCell(row, f.col)) {
                CellContentsText(p, s);
                if (!s.empty()) filled = true;
            }
        }
        if (!inRange || !filled) break;
    }
    Count = n - 1;
    ShowRecordLabel();
}

void TFdlg::ShowRecordLabel() {
    RecordLabel->setText(QStringLiteral("Record:%1 of %2").arg(Current).arg(Count));
}

void TFdlg::LoadRecord() {
    // Setting the text can fire OnMod; while this flag is up FieldChange ignores it, so a freshly
    // loaded record is not marked as edited.
    loading_ = true;
    const int row = Range.row1 + Current;
    for (FormField& f : Fields) {
        f.changed = false;
        if (!f.edit) continue;
        std::string s;
        if (const PoolRef p = FindCell(row, f.col)) {
            if (IsValueKind(CellKind(Cell(p)->kind))) {
                // Numbers are shown in the cell's own format, with the spaces removed so that only
                // the figure itself is edited.
                FormatValue(16, Cell(p)->format, s, CellNumber(p));
                s.erase(std::remove(s.begin(), s.end(), ' '), s.end());
            } else {
                CellContentsText(p, s);
                s = WithoutPrefix(s);
            }
        }
        f.edit->SetText(s);
    }
    loading_ = false;
    Modified = false;
    Update->setEnabled(false);
}

// Writes to the row Current points at, so it must run before Current moves on. Columns without an
// entry field are left alone.
void TFdlg::SaveRecord(bool all) {
    const int row = Range.row1 + Current;
    for (FormField& f : Fields) {
        if (!f.edit || !(all || f.changed)) continue;
        if (const PoolRef p = GetCell(row, f.col)) {
            // The cell takes the heading's format before its text is entered, which gives appended
            // rows the format of their column.
            Cell(p)->format = f.format;
            PutCellText(f.edit->Text(), row, f.col);
        }
        f.changed = false;
    }
    ToolHost().RefreshActiveView();
}

void TFdlg::FieldChange(FormField& f) {
    if (loading_) return;
    f.changed = true;
    Modified = true;
    Update->setEnabled(true);
}

void TFdlg::FieldKeyPress(int& key) {
    if (key == VK_RETURN) Host().Beep(0);
}

bool TFdlg::AnyFieldText() const {
    return std::any_of(Fields.begin(), Fields.end(), [](const FormField& f) { return f.edit && !f.edit->Text().empty(); });
}

void TFdlg::SaveIfModified() {
    if (Modified) SaveRecord();
}

// Moving past the last record appends one if any field holds text: from 3 of 3 it becomes 4 of 4.
// With Clone checked the new record keeps the texts on show, otherwise the fields are emptied
// first. If all fields are empty it only beeps and Current returns to Count.
void TFdlg::Button2Click() {
    SaveIfModified();
    ++Current;
    if (Current > Count) {
        if (AnyFieldText()) {
            Count = Current;
            if (!Clone->isChecked()) {
                loading_ = true;
                for (FormField& f : Fields)
                    if (f.edit) f.edit->SetText("");
                loading_ = false;
            }
            // All fields are written because none of them is flagged as changed for the new row.
            SaveRecord(true);
        } else {
            Current = Count;
            Host().Beep(0);
        }
    } else {
        LoadRecord();
    }
    ShowRecordLabel();
}

void TFdlg::Button3Click() {
    SaveIfModified();
    Current = std::max(1, Current - 1);
    ShowRecordLabel();
    LoadRecord();
}

void TFdlg::Button4Click() {
    SaveIfModified();
    Current = 1;
    ShowRecordLabel();
    LoadRecord();
}

void TFdlg::Button5Click() {
    SaveIfModified();
    // With no records Count is 0, and the form stays on the first row below the headings.
    Current = std::max(1, Count);
    ShowRecordLabel();
    LoadRecord();
}

// Appends the texts now in the fields as a new last record, whatever the Clone box says. Edits not
// yet stored go to the new row, not to the record they were typed over.
void TFdlg::BtAddClick() {
    ++Count;
    Current = Count;
    ShowRecordLabel();
    SaveRecord(true);
}

void TFdlg::btupClick() {
    SaveRecord();
    // SaveRecord clears only the flags of the fields, so the form's own flag is reset here.
    Modified = false;
    Update->setEnabled(false);
}

// Closes without storing pending edits; records already written stay in the sheet. The form is
// hidden and events are processed first, so it is off the screen when the view is redrawn.
void TFdlg::Button1Click() {
    hide();
    QApplication::processEvents();
    ToolHost().RefreshActiveView();
    reject();
}

void ShowDataForm(const TRangeRec& range) {
    TFdlg form;
    form.SetupFields(range);
    form.exec();
}

} // namespace krv

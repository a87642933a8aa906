/*
 * Runs the entry line of the main window from the first key to the stored cell. Key events pass
 * through the form's preview and edit handlers, which may take or change a key before QLineEdit
 * sees it. EditEnter opens an entry, EditExit stores or ends it, and BeginPoint turns a formula
 * waiting for an operand into pointing on the grid. The state is shared in Editing (entry open),
 * EditMode (changing existing text) and Pointing; an entry that is refused keeps Editing set, and
 * callers test that to learn the outcome.
 */
#include "app/edit_line.h"

#include <QApplication>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QPointer>

#include "app/main_window.h"
#include "data/range_commands.h"
#include "engine/values/addresses.h"
#include "engine/sheet/cell_entry.h"
#include "engine/store/cell_store.h"
#include "engine/host/engine_host.h"
#include "engine/formula/recalc.h"
#include "engine/host/error_box.h"
#include "engine/values/text_routines.h"
#include "engine/values/value_format.h"
#include "platform/beep.h"
#include "platform/text.h"
#include "platform/vkeys.h"
#include "sheetview/grid.h"
#include "sheetview/worksheet_window.h"

namespace krv {

// While set, EditExit returns at once and leaves the entry open, with Editing unchanged.
bool SuppressEditExit = false;

namespace {

// Posting instead of calling lets the current key handler finish first. Qt deletes the event after
// delivery, and a missing target is simply skipped.
void PostKeyDown(QWidget* target, int vk) {
    if (!target)
        return;
    QCoreApplication::postEvent(target, new QKeyEvent(QEvent::KeyPress, QtKeyFromVirtualKey(vk), Qt::NoModifier));
}

void PostChar(QWidget* target, int vk, char ch) {
    QCoreApplication::postEvent(target, new QKeyEvent(QEvent::KeyPress, QtKeyFromVirtualKey(vk), Qt::NoModifier,
                                                      QString(QChar(ch))));
}

} // namespace

// ---------------------------------------------------------------- the control

TEditLine::TEditLine(TForm1* form, QWidget* parent) : QLineEdit(parent), form_(form) {
    setFrame(false);
    // Only a click or the program gives the line the focus, so showing
    // the main window never starts an entry.
    setFocusPolicy(Qt::ClickFocus);
    // Matches the 255 characters EditExit passes on to the cell.
    setMaxLength(255);
    QFont f(QStringLiteral("Arial"));
    f.setPixelSize(12);
    setFont(f);
    // textChanged also fires when the program sets the text, which is why edit1Change checks
    // Editing first. textEdited fires for the user's changes alone.
    connect(this, &QLineEdit::textChanged, this, [this] { form_->edit1Change(); });
    connect(this, &QLineEdit::textEdited, this, &TEditLine::KeepStorable);
}

// Runs after a user's edit and puts back the text with unstorable characters replaced. The setText
// call does not emit textEdited, so this does not call itself again.
void TEditLine::KeepStorable(const QString& text) {
    int replaced = 0;
    const std::string bytes = FromQString(text, replaced);
    if (!replaced)
        return;
    // Converts just the part before the cursor, because the converted text can differ in length
    // from what was typed and the old position could then be off.
    const size_t at = FromQString(text.left(cursorPosition())).size();
    setText(ToQString(bytes));
    setCursorPosition(int(at));
    ShowError(ReplacedCharsText(replaced));
}

bool TEditLine::event(QEvent* e) {
    // Tab belongs to the entry's keys, not to the focus chain.
    if (e->type() == QEvent::KeyPress) {
        auto* k = static_cast<QKeyEvent*>(e);
        if (k->key() == Qt::Key_Tab || k->key() == Qt::Key_Backtab) {
            // Handled here because the base class would use Tab to move the focus before
            // keyPressEvent saw it.
            keyPressEvent(k);
            return true;
        }
    }
    return QLineEdit::event(e);
}

// Offers a key in two stages, first as a key code and then as a character, and gives it to
// QLineEdit if neither stage took it. Esc shows why both run: the key stage sets its code to 0,
// and the character stage then cancels with character 27.
void TEditLine::keyPressEvent(QKeyEvent* e) {
    // Accepted up front so that the early returns below do not let the key travel on to the parent
    // widget.
    e->accept();
    const TKeyStroke k = TranslateKeyPress(*e);
    // A handler may destroy the line, so the pointer is checked after each one before members are
    // touched.
    QPointer<TEditLine> self(this);
    bool keyTaken = false;
    int key = k.vk;
    if (key) {
        if (!e->isAutoRepeat())
            NoteKeyDown(key);
        form_->EditLineKeyDown(key, k.shift);
        if (!self)
            return;
        // A handler reports that it took the key by setting it to 0.
        keyTaken = key == 0;
    }
    if (k.ch > 0) {
        char ch = char(k.ch);
        form_->EditLineKeyPress(ch);
        if (!self || !ch)
            return;
        // The handlers took the key or changed the character: type it ourselves.
        if (keyTaken || ch != char(k.ch)) {
            if (uint8_t(ch) >= 32)
                insert(ToQString(std::string(1, ch)));
            return;
        }
    } else if (keyTaken) {
        return;
    }
    // Text with no code in the sheet's character set is refused with a beep, before it gets into
    // the line.
    if (CharsWithoutCode(e->text())) {
        MessageBeep(BeepRefused);
        return;
    }
    QLineEdit::keyPressEvent(e);
}

void TEditLine::keyReleaseEvent(QKeyEvent* e) {
    const TKeyStroke k = TranslateKeyRelease(*e);
    int key = k.vk;
    // The handler works on a copy of the key, so setting it to 0 does not keep the release from
    // QLineEdit.
    form_->PreviewKeyUp(key, k.shift);
    QLineEdit::keyReleaseEvent(e);
}

void TEditLine::focusInEvent(QFocusEvent* e) {
    QLineEdit::focusInEvent(e);
    form_->EditEnter();
}

void TEditLine::focusOutEvent(QFocusEvent* e) {
    QLineEdit::focusOutEvent(e);
    // Leaving for a menu, a popup or another program is no end of the entry.
    const Qt::FocusReason r = e->reason();
    if (r == Qt::ActiveWindowFocusReason || r == Qt::PopupFocusReason || r == Qt::MenuBarFocusReason)
        return;
    // A press on a pane settles the entry itself: it may point rather than commit.
    if (r == Qt::MouseFocusReason && form_->FocusedPane())
        return;
    // EditExit clears Editing before it moves the focus to the grid, so the focus loss it causes
    // does not end the entry a second time.
    if (form_->Editing)
        form_->EditExit();
}

void TEditLine::mousePressEvent(QMouseEvent* e) {
    // A click means changing the text in place. EditEnter is called again afterwards because it
    // must see this mode, and because a line that already had the focus gets no focus-in event.
    form_->EditMode = 1;
    QLineEdit::mousePressEvent(e);
    form_->EditEnter();
}

// ---------------------------------------------------------------- the main window's side

std::string TForm1::EditText() const { return FromQString(Edit1->text()); }

void TForm1::SetEditText(const std::string& s) { Edit1->setText(ToQString(s)); }

void TForm1::SetEditColors(TColor back, TColor text) {
    QPalette p = Edit1->palette();
    p.setColor(QPalette::Base, ToQColor(back));
    p.setColor(QPalette::Text, ToQColor(text));
    Edit1->setPalette(p);
}

void TForm1::ShowEditButtons(bool on) {
    EnterKey->setVisible(on);
    EscKey->setVisible(on);
}

// The preview goes first and can set the key to 0, which keeps it from the edit handler;
// EditLineKeyPress does the same for characters.
void TForm1::EditLineKeyDown(int& key, TShiftState shift) {
    PreviewKeyDown(key, shift);
    if (key)
        Edit1KeyDown(key, shift);
}

void TForm1::EditLineKeyPress(char& ch) {
    PreviewKeyPress(ch);
    if (ch)
        Edit1KeyPress(ch);
}

// Opens the entry and may run more than once for the same one, from the focus and from a click. It
// blocks the menus, reduces a block selection to the cursor cell and reads the Insert and Scroll
// Lock states.
void TForm1::EditEnter() {
    spAT->setEnabled(true);
    SpMc->setEnabled(true);
    if (EditMode)
        SetModeEdit();
    EnableAllMenus(false);
    // The entry is open before the block collapses: the status line the
    // cursor's move refreshes leaves the edit line to it, emptied for a new
    // entry as it may be.
    Editing = 1;
    const TRangeRec sel = GetGridSelection();
    if (IsValidRange(sel) && IsMultiCell(sel)) {
        int row = 0, col = 0;
        GetGridCursor(row, col);
        // The record takes column before row, first corner and then last, while GetGridCursor
        // gives row before column. With the cursor on B2, a selection B2:D5 becomes B2 alone.
        SetGridSelection(TRangeRec{int16_t(col), int16_t(row), int16_t(col), int16_t(row)});
    }
    ShowEditButtons(true);
    // Red marks a refused entry, so it is kept when that entry is opened again; other colours
    // become black.
    SetEditColors(clWhite, Edit1->palette().color(QPalette::Text) == ToQColor(clRed) ? clRed : clBlack);
    PointAbsFlags = 0;
    InsertMode = KeyToggled(VK_INSERT);
    PaintLockPanel(PNINS, InsertMode);
    ScrollLockOn = KeyToggled(VK_SCROLL);
}

// Shows the kind of entry from its first character: +A1 gives VALUE, Total gives LABEL and an
// empty line gives "?". In EditMode the indicator stays on edit whatever the text.
void TForm1::edit1Change() {
    if (!Editing)
        return;
    if (EditMode) {
        SetModeEdit();
        return;
    }
    const std::string t = EditText();
    if (t.empty()) {
        SetMode("?", ModeEmptyAttr);
        return;
    }
    const char c = t[0];
    if (c == '(' || c == '+' || c == '-' || c == '@' || (c >= '0' && c <= '9'))
        SetMode("VALUE", ModeValueAttr);
    else
        SetMode("LABEL", ModeLabelAttr);
}

void TForm1::Edit1KeyDown(int& key, TShiftState shift) {
    (void)shift;
    switch (key) {
    case VK_ESCAPE:
        // Takes the key from QLineEdit; the cancelling itself happens in Edit1KeyPress when
        // character 27 follows.
        key = 0;
        return;
    case VK_HOME:
    case VK_LEFT:
    case VK_RIGHT:
        // With EditMode on, these three keys move the caret inside the text. Up and Down still end
        // the entry.
        if (EditMode)
            return;
        [[fallthrough]];
    case VK_UP:
    case VK_DOWN: {
        // Saved first, since setting key to 0 marks it as taken and the direction is needed below.
        const int k = key;
        key = 0;
        if (BeginPoint(EditText())) {
            // For +A1+ and Down, Return is posted first and ends the edit state without storing,
            // because Pointing is set. The arrow then reaches the pane and moves the pointer.
            PostChar(Edit1, VK_RETURN, '\r');
            PostKeyDown(ActiveGrid(), k);
            return;
        }
        // An entry that did not go in stays open on its own cell.
        if (Editing)
            return;
        // BeginPoint has stored the entry by now, so the cursor moves one cell on, or to row 0,
        // column 0 for Home.
        int row = 0, col = 0;
        GetGridCursor(row, col);
        switch (k) {
        case VK_HOME: row = 0; col = 0; break;
        case VK_LEFT: --col; break;
        case VK_UP: --row; break;
        case VK_RIGHT: ++col; break;
        default: ++row; break;
        }
        GotoCell(row, col);
        return;
    }
    case VK_F1 + 1: // F2
        EditMode = 1;
        key = 0;
        return;
    case VK_F1 + 8: { // F9
        key = 0;
        std::string s;
        CalcError = 0;
        const double x = EvaluateText(EditText(), s);
        // A formula that fails to evaluate stays as typed.
        if (CalcError)
            return;
        // An empty string result means the value is a number, so its text is produced here; a text
        // result is used as it is.
        if (s.empty())
            GeneralNumberText(s, x);
        SetEditText(s);
        Edit1->setCursorPosition(int(Edit1->text().size()));
        return;
    }
    default:
        return;
    }
}

void TForm1::Edit1KeyPress(char& key) {
    if (key == '\r') {
        key = 0;
        EditExit();
        // With Scroll Lock on, Enter repeats the last arrow key on the pane. When pointing, the
        // Return came from Edit1KeyDown, which posts the arrow itself, so a second one would move
        // too far.
        if (ScrollLockOn && !Pointing && LastArrowKey)
            PostKeyDown(ActiveGrid(), LastArrowKey);
        return;
    }
    if (key == 27) {
        key = 0;
        EditCancel();
        return;
    }
    // Overtype works by selecting the character at the caret, which the typed one then replaces: b
    // typed at the start of cat gives bat. At the end nothing is selected and the character is
    // appended.
    if (uint8_t(key) >= 32 && !InsertMode && !Edit1->hasSelectedText())
        Edit1->setSelection(Edit1->cursorPosition(), 1);
}

// Ends the entry in one of several ways: it answers an open range prompt, stores the text in the
// cursor cell, ends without storing, or hands over to pointing. A refused text returns early with
// Editing still set.
void TForm1::EditExit() {
    if (SuppressEditExit)
        return;
    // Pointing is still the entry: what it switched off stays off.
    if (!Pointing)
        EnableAllMenus(true);
    spAT->setEnabled(false);
    SpMc->setEnabled(false);
    const std::string text = EditText();
    // With no sheet left the entry has no cell to go in: it only ends.
    if (ActiveSheet() && !(text.empty() && !EditMode) && !Pointing) {
        // With a range prompt open the text is the prompt's answer and must not go into a cell.
        if (RangePromptActive) {
            prompt1accept();
            return;
        }
        GetCursorCell();
        // Cleared so that the test after PutCellText sees an error from this entry and not from an
        // earlier one.
        CalcError = 0;
        PutCellText(text.substr(0, 255), CursorRow, CursorCol);
        RepaintCursorCell();
        if (CalcError) {
            SetEditText(text);
            MessageBeep(BeepRefused);
            // The user now corrects the text, so Left, Right and Home have to move the caret
            // instead of trying to store again.
            EditMode = 1;
            SetEditColors(clWhite, clRed);
            Edit1->setCursorPosition(int(Edit1->text().size()));
            return;
        }
        std::string status, editText;
        CellStatusText(CursorRow, CursorCol, status, editText);
        SetEditText(editText);
        ActiveSheet()->SetModified();
    }
    if (!Pointing)
        ShowEditButtons(false);
    EditMode = 0;
    if (!Pointing) {
        SetEditColors(EditIdleColor, clBlack);
        SetModeReady();
    }
    // Comes before FocusGrid, because the line's focus-out handler would otherwise call this
    // method again.
    Editing = 0;
    FocusGrid();
    if (RefreshAfterEntry)
        RefreshActiveView();
}

void TForm1::RepaintCursorCell() {
    if (TForm2* f = ActiveSheet())
        f->RedrawCells(CursorRow, CursorCol, CursorRow, CursorCol);
}

// Esc works in two steps: the first empties the line and keeps the entry open, the second leaves.
// Clearing EditMode before EditExit makes the empty text count as nothing typed, so the cell keeps
// its content.
void TForm1::EditCancel() {
    if (!Edit1->text().isEmpty()) {
        Edit1->clear();
        Edit1->setFocus();
        return;
    }
    EditMode = 0;
    EditExit();
    FocusGrid();
}

// Returns true when pointing has begun, with the text and cursor cell saved for the way back.
// Otherwise it has already called EditExit, and the caller must check Editing to see whether the
// text was stored.
bool TForm1::BeginPoint(const std::string& text) {
    // Only a value points: a label that ends in an operator is just text.
    if (!text.empty() && IsNumberStart(text[0]) && IsPointTrigger(text.back())) {
        SetMode("POINT", ModePointAttr);
        Pointing = 1;
        SavedEditText = text;
        int row = 0, col = 0;
        GetGridCursor(row, col);
        PointOriginRow = int16_t(row);
        PointOriginCol = int16_t(col);
        return true;
    }
    EditExit();
    return false;
}

// Ends pointing by joining the saved text and the pointed reference: +A1+ and B5 give +A1+B5. The
// cursor goes home before the text is set, since a cursor move can refresh the edit line while no
// entry is open.
void TForm1::SetPend() {
    if (!Pointing) {
        Edit1->clear();
        return;
    }
    Pointing = 0;
    ClearGridBlock();
    GotoCell(PointOriginRow, PointOriginCol);
    RefreshActiveView();
    SetEditText(SavedEditText + PointText);
    CaretToEnd();
}

void TForm1::CancelPoint() {
    Pointing = 0;
    if (TGrid* g = ActiveGrid())
        g->SetAnchored(false);
    GotoCell(PointOriginRow, PointOriginCol);
    // Editing is still 0 here, so the change signal has no effect. CaretToEnd then gives the line
    // the focus, which reopens the entry, and the explicit edit1Change brings the indicator up to
    // date.
    SetEditText(SavedEditText);
    CaretToEnd();
    edit1Change();
}

void TForm1::CaretToEnd() {
    Edit1->setCursorPosition(int(Edit1->text().size()));
    FocusEditLine();
}

void TForm1::FocusEditLine() { Edit1->setFocus(Qt::OtherFocusReason); }

// While pointing, the button takes the reference and keeps the formula open for more typing; a
// further press stores it.
void TForm1::EnterKeyClick() {
    if (Pointing) {
        SetPend();
        EditEnter();
        CaretToEnd();
        edit1Change();
        return;
    }
    EditExit();
}

void TForm1::EscKeyClick() {
    if (Pointing) {
        CancelPoint();
        return;
    }
    // The Esc must reach the line, wherever the focus went meanwhile.
    FocusEditLine();
    // Posted as a real key so that it takes the same path as the keyboard, down to EditCancel.
    PostChar(Edit1, VK_ESCAPE, 27);
}

// Returns true when the press may go ahead. A new entry such as +A1+ pressed on a cell starts
// pointing; in EditMode, or for a press outside the cells, the text is stored instead. When
// BeginPoint returns false it has already tried to store, so no second EditExit is needed.
bool TForm1::EndEntryForPress(bool onCells) {
    if (!Editing)
        return true;
    if (EditMode || !onCells)
        EditExit();
    else if (BeginPoint(EditText()))
        EditExit(); // the edit state ends as with an arrow key; the press points
    if (!Editing)
        return true;
    // Not stored (an error, or commits suppressed): it stays open where it was typed.
    CaretToEnd();
    return false;
}

// EditExit comes here when Enter or a focus change ends an entry during a range prompt.
void TForm1::prompt1accept() { EndPointPrompt(true); }

void TForm1::prompt1cancel() { EndPointPrompt(false); }

} // namespace krv

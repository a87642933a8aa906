/*
 * Turns a row of cells into a modal menu and reports the choice as a number. MacroMenuFromCells
 * collects the texts, stopping at the first missing or blank cell; ShowMacroMenu hands them to the
 * form and runs it.
 */
#include "macros/macro_menu.h"

#include <QApplication>
#include <QLabel>
#include <QPointer>

#include "controls/list_menu.h"
#include "engine/store/cell_store.h"
#include "engine/formula/formula_printer.h"
#include "engine/values/text_routines.h"
#include "macros/macro_interpreter.h"
#include "platform/text.h"
#include "platform/typed_keys.h"

namespace krv {

namespace {

// A hint row's text: "*  " and the cell's contents less their first
// character; empty without a cell.
std::string HintText(int row, int col) {
    const PoolRef cell = FindCell(row, col);
    if (!cell) return {};
    std::string s, rest;
    CellContentsText(cell, s);
    StripPrefix(s, rest);
    return "*  " + rest;
}

void FillMacroMenu(TMmenu& menu, const TMacroMenuRows& rows) {
    menu.ttabmenu1->Hints = rows.hints;
    menu.ttabmenu1->SetItems(rows.items);
    auto* title = qobject_cast<QLabel*>(menu.Title);
    if (title && !rows.title.empty()) title->setText(ToQString(rows.title));
}

} // namespace

TMacroMenuRows MacroMenuFromCells(int row, int col) {
    TMacroMenuRows m;
    for (int k = 0; k < MacroMenuMaxRows; ++k) {
        const PoolRef cell = FindCell(row, col + k);
        if (!cell || CellKind(Cell(cell)->kind) == KindBlank) break;
        std::string s;
        CellContentsText(cell, s);
        if (IsTextCell(cell)) {
            std::string t;
            StripPrefix(s, t);
            s = t;
        }
        m.items.push_back(s.substr(0, size_t(MaxStrLen)));
    }
    const int n = int(m.items.size());
    for (int k = 0; k < n; ++k) m.hints.push_back(HintText(row + 1, col + k));
    // The title stands below the cell that ended the items: three items from column 2 have hints
    // in columns 2 to 4 and the title in column 5.
    m.title = HintText(row + 1, col + n);
    return m;
}

int ShowMacroMenu(const TMacroMenuRows& rows) {
    // A QPointer turns null if the widget is destroyed while the menu is open.
    const QPointer<QWidget> focus = QApplication::focusWidget();
    TMmenu menu;
    FillMacroMenu(menu, rows);
    MacroHost().EnableMainWindow(false);
    const int m = menu.exec();
    // Must come before the focus is restored, since Qt gives no focus to a disabled widget.
    MacroHost().EnableMainWindow(true);
    if (focus) {
        GiveKeysTo(focus);
        focus->setFocus(Qt::OtherFocusReason);
    }
    // A menu closed some other way counts as Esc.
    const int n = int(rows.items.size());
    // With three items, 1 to 4 pass unchanged and 0 becomes 4.
    return m >= 1 && m <= n + 1 ? m : n + 1;
}

} // namespace krv

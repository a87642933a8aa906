#pragma once
// The program started with one empty worksheet whose pane has the focus,
// and keys and clicks delivered as a person gives them.
#include <QApplication>
#include <QTest>

#include <string>

#include "app/edit_line.h"
#include "engine/store/cell_store.h"
#include "engine/values/value_format.h"
#include "sheetview/grid.h"
#include "sheetview/worksheet_window.h"
#include "tests/app/app_fixture.h"

namespace krv {

class EntryFixture : public AppFixture {
protected:
    void SetUp() override {
        AppFixture::SetUp();
        WriteFile("KRV.INI", "[Flags]\nPREOPEN=TRUE\nTIPS=FALSE\n");
        Start();
        ASSERT_NE(ActiveSheet(), nullptr);
        ASSERT_NE(FocusPane(), nullptr);
    }

    TGrid* FocusPane() { return dynamic_cast<TGrid*>(QApplication::focusWidget()); }

    // Each character to whatever has the focus, as the keyboard delivers it.
    void Type(const std::string& text) {
        for (char c : text) {
            QTest::keyClick(QApplication::focusWidget(), c);
            QCoreApplication::processEvents();
        }
    }
    void Key(Qt::Key key, Qt::KeyboardModifiers mods = Qt::NoModifier) {
        QTest::keyClick(QApplication::focusWidget(), key, mods);
        QCoreApplication::processEvents();
        QCoreApplication::processEvents();
    }

    // A left click in the middle of a cell of a pane, through the whole event path.
    void Click(TGrid* pane, int row, int col) {
        const TRect r = pane->CellRect(row, col);
        QTest::mouseClick(pane->GetCellPanel(), Qt::LeftButton, Qt::NoModifier,
                          QPoint((r.left + r.right) / 2, (r.top + r.bottom) / 2));
        QCoreApplication::processEvents();
    }
    std::string Address() { return form->Panel3->Caption().toStdString(); }

    std::string EditLine() { return form->Edit1->text().toStdString(); }
    std::string Mode() { return form->PnMode->Caption().toStdString(); }
    TColor EditTextColor() { return FromQColor(form->Edit1->palette().color(QPalette::Text)); }
    double Value(int row, int col) { return CellNumber(FindCell(row, col)); }
    void Cursor(int& row, int& col) { GetGridCursor(row, col); }
};

} // namespace krv

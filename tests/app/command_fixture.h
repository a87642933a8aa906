#pragma once
// The program with one empty worksheet, its commands run as the menus,
// buttons and boxes run them, and the range prompt answered or cancelled.
#include <QAction>
#include <QMenu>
#include <QCoreApplication>
#include <string>

#include "app/edit_line.h"
#include "app/main_window.h"
#include "controls/prompt_line.h"
#include "engine/formula/formula_printer.h"
#include "engine/store/cell_store.h"
#include "engine/sheet/cell_entry.h"
#include "sheetview/grid.h"
#include "sheetview/range_prompt.h"
#include "sheetview/worksheet_window.h"
#include "tests/app/app_fixture.h"

namespace krv {

class CommandFixture : public AppFixture {
protected:
    void SetUp() override {
        AppFixture::SetUp();
        WriteFile("KRV.INI", "[Flags]\nPREOPEN=TRUE\nTIPS=FALSE\n");
        Start();
        ASSERT_NE(ActiveSheet(), nullptr);
    }
    // A menu item as a click runs it: nothing while it is disabled.
    void Run(const char* id) {
        form->WMInitMenu();
        form->Item(id)->trigger();
        QCoreApplication::processEvents();
    }
    void Press(const char* id) {
        form->Button(id)->Click();
        QCoreApplication::processEvents();
    }
    void Answer(const std::string& text) {
        ASSERT_TRUE(RangePromptActive);
        form->prompt1->SetText(text);
        EndPointPrompt(true);
    }
    void Cancel() {
        ASSERT_TRUE(RangePromptActive);
        EndPointPrompt(false);
    }
    static std::string Prompt(TForm1* f) { return f->prompt1->Caption(); }
    static void Select(int col1, int row1, int col2, int row2) {
        SetGridSelection(TRangeRec{int16_t(col1), int16_t(row1), int16_t(col2), int16_t(row2)});
    }
    // "-" for no cell; otherwise the contents as typed.
    static std::string Text(int row, int col) {
        const PoolRef p = FindCell(row, col);
        if (!p)
            return "-";
        std::string s;
        CellContentsText(p, s);
        return s;
    }
    static double Number(int row, int col) { return CellNumber(FindCell(row, col)); }
    static const TCellRec* At(int row, int col) { return Cell(FindCell(row, col)); }
};

} // namespace krv

#pragma once
// The program started with one empty worksheet whose pane has the focus,
// with helpers to put macros into cells, name ranges and run them; error
// boxes are collected instead of shown.
#include <QApplication>
#include <QTest>

#include <string>
#include <vector>

#include "app/message_boxes.h"
#include "engine/values/addresses.h"
#include "engine/store/range_names.h"
#include "engine/sheet/cell_entry.h"
#include "engine/formula/formula_printer.h"
#include "macros/macro_interpreter.h"
#include "platform/key_queue.h"
#include "tests/app/entry_fixture.h"

namespace krv {

class MacroFixture : public EntryFixture {
protected:
    void SetUp() override {
        EntryFixture::SetUp();
        ErrorBoxHook = [this](const std::string& text) { errors.push_back(text); };
        ResetBeeps();
    }
    void TearDown() override {
        ErrorBoxHook = nullptr;
        MacroStepMode = false;
        ClearKeyQueue();
        EntryFixture::TearDown();
    }

    // The text as typed into the cell at the address (a macro line is a label).
    void Put(const std::string& addr, const std::string& text) {
        int row, col;
        At(addr, row, col);
        CalcError = 0;
        PutCellText(text, row, col);
        ASSERT_EQ(CalcError, 0) << addr;
    }
    void Name(const std::string& name, const std::string& rangeText) {
        TRangeRec r;
        CalcError = 0;
        ParseRange(rangeText, r);
        ASSERT_EQ(CalcError, 0);
        const int pos = SearchRangeName(name, 1, RangeNameCount);
        ASSERT_LT(pos, 0);
        InsertRangeName(name, r, -pos, RangeNameCount);
    }
    void Run(const std::string& addr) {
        int row, col;
        At(addr, row, col);
        RunMacroAt(row, col);
        Settle();
    }
    // Lets the keys still playing reach the program.
    void Settle() {
        for (int i = 0; i < 100000 && KeyQueueBusy(); ++i) QCoreApplication::processEvents();
        QCoreApplication::processEvents();
    }
    static void At(const std::string& addr, int& row, int& col) {
        bool ra, ca;
        CalcError = 0;
        ParseCellRef(addr, row, col, ra, ca);
    }
    double Num(const std::string& addr) {
        int row, col;
        At(addr, row, col);
        return CellNumber(FindCell(row, col));
    }
    bool Empty(const std::string& addr) {
        int row, col;
        At(addr, row, col);
        return FindCell(row, col) == 0;
    }
    std::string Contents(const std::string& addr) {
        int row, col;
        At(addr, row, col);
        std::string s;
        if (const PoolRef c = FindCell(row, col)) CellContentsText(c, s);
        return s;
    }

    std::vector<std::string> errors;
};

} // namespace krv

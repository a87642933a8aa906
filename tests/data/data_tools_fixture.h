#pragma once
// A document for the data tools, with a host that records error boxes,
// beeps, progress and refreshes, and helpers to lay out and read cells.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "data/tool_host.h"
#include "data/tool_state.h"
#include "engine/values/addresses.h"
#include "engine/formula/formula_printer.h"
#include "engine/files/settings_file.h"
#include "engine/sheet/undo.h"
#include "sheet_fixture.h"

namespace krv::test {

struct ToolRecordingHost : RecordingHost, DataToolHost {
    int beeps = 0, refreshes = 0;
    std::vector<std::pair<int, int>> progress;
    void Beep(int) override { ++beeps; }
    void ShowProgress(int32_t done, int32_t total) override { progress.emplace_back(done, total); }
    void RefreshActiveView() override { ++refreshes; }
    // How many refreshes came before each box: cells a tool entered show under its message.
    void ErrorBox(const std::string& text) override {
        RecordingHost::ErrorBox(text);
        refreshesBeforeBox.push_back(refreshes);
    }
    std::vector<int> refreshesBeforeBox;
};

class DataToolFixture : public SheetFixture {
protected:
    void SetUp() override {
        SheetFixture::SetUp();
        SetEngineHost(&tools);
        SetToolHost(&tools);
        UndoEnabled = 1;
        ActiveSettings.labelPrefix = '\'';
        SortAscending = {true, true, true, true, true};
        RegressionTerms = {1, 1, 0, 0, 0, 0, 0, 0, 0};
    }
    void TearDown() override {
        SetToolHost(nullptr);
        SheetFixture::TearDown();
    }
    static TRangeRec R(const std::string& text) {
        TRangeRec r;
        CalcError = 0;
        ParseRange(text, r);
        EXPECT_EQ(CalcError, 0) << text;
        return r;
    }
    static std::pair<int, int> At(const std::string& addr) {
        const TRangeRec r = R(addr);
        return {r.row1, r.col1};
    }
    // Entered as typed at an address such as "B3".
    void Set(const std::string& addr, const std::string& text) {
        const auto [row, col] = At(addr);
        Put(text, row, col);
    }
    // Fills a block from its top-left cell, row by row; "" leaves a cell absent.
    void Block(const std::string& topLeft, const std::vector<std::vector<std::string>>& rows) {
        const auto [row, col] = At(topLeft);
        for (size_t r = 0; r < rows.size(); ++r)
            for (size_t c = 0; c < rows[r].size(); ++c)
                if (!rows[r][c].empty()) Put(rows[r][c], row + int(r), col + int(c));
    }
    static PoolRef CellAt(const std::string& addr) {
        const auto [row, col] = At(addr);
        return FindCell(row, col);
    }
    static double Num(const std::string& addr) { return CellNumber(CellAt(addr)); }
    // The contents as the edit line would show them; "" for an absent cell.
    static std::string Contents(const std::string& addr) {
        std::string s;
        if (const PoolRef p = CellAt(addr)) CellContentsText(p, s);
        return s;
    }
    static bool Exists(const std::string& addr) { return CellAt(addr) != 0; }
    std::vector<std::string> Boxes() const { return tools.boxes; }

    ToolRecordingHost tools;
};

} // namespace krv::test

#pragma once
// A current document to enter cells into by address, read them back as the
// user sees them, and photograph whole (cells, attributes, sizes, stored
// ranges) to compare before and after an operation and its Undo.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "engine/values/addresses.h"
#include "engine/sheet/cell_entry.h"
#include "engine/store/cell_store.h"
#include "engine/files/doc_globals.h"
#include "engine/host/engine_host.h"
#include "engine/functions/engine_start.h"
#include "engine/formula/formula_code.h"
#include "engine/formula/formula_printer.h"
#include "engine/files/graph_record.h"
#include "engine/store/range_names.h"
#include "engine/store/records.h"
#include "engine/formula/recalc.h"
#include "engine/files/settings_file.h"
#include "engine/sheet/undo.h"

namespace krv::test {

struct ErrorRecorder : EngineHost {
    std::vector<std::string> boxes;
    int cursorRow = 0, cursorCol = 0;
    void ErrorBox(const std::string& text) override { boxes.push_back(text); }
    void NoticeBox(const std::string& text) override { boxes.push_back(text); }
    void GetCursor(int& row, int& col) override {
        row = cursorRow;
        col = cursorCol;
    }
};

class SheetStateFixture : public ::testing::Test {
protected:
    void SetUp() override {
        InitDefaults();
        InitPool();
        InitEngine();
        host = ErrorRecorder{};
        SetEngineHost(&host);
        ASSERT_TRUE(OpenSheetDoc("OPS.WKS", doc));
        MakeDocCurrent(doc);
        InitWorksheetDefaults();
        UndoEnabled = 1;
        CalcError = 0;
    }
    void TearDown() override {
        SetEngineHost(nullptr);
        FreeAllSheetDocs();
        ClosePool();
    }

    static TRangeRec R(const std::string& text) {
        TRangeRec r;
        CalcError = 0;
        ParseRange(text, r);
        EXPECT_EQ(CalcError, 0) << text;
        return r;
    }
    static void Put(const std::string& addr, const std::string& text) {
        const TRangeRec r = R(addr);
        PutCellText(text, r.row1, r.col1);
        ASSERT_EQ(CalcError, 0) << addr << " " << text;
    }
    static PoolRef At(const std::string& addr) {
        const TRangeRec r = R(addr);
        return FindCell(r.row1, r.col1);
    }
    // What editing the cell starts from; "-" for no cell.
    static std::string Text(const std::string& addr) {
        const PoolRef p = At(addr);
        if (!p) return "-";
        std::string s;
        CellContentsText(p, s);
        return s;
    }
    static double Number(const std::string& addr) { return CellNumber(At(addr)); }
    static std::string RangeStr(const TRangeRec& r) {
        std::string s;
        RangeText(r, s);
        return s;
    }
    static void AddName(const std::string& name, const std::string& range) {
        const int pos = -SearchRangeName(name, 1, RangeNameCount);
        ASSERT_GT(pos, 0);
        InsertRangeName(name, R(range), pos, RangeNameCount);
    }
    static std::string NameRange(const std::string& name) {
        const int i = FindRangeName(name);
        return i ? RangeStr(PoolAs<TRangeName>(RangeNames[i])->range) : "?";
    }

    // What a full pool leaves of a formula: the formula in its cell,
    // registered nowhere, the document recalculating whole (and the user
    // told so).
    static void LoseRegistration(PoolRef formula) {
        RegisterFormulaRefs(formula, false);
        CurSheetDoc()->unregistered.insert(formula);
        CurSheetDoc()->recalcWhole = true;
        CurSheetDoc()->recalcWholeTold = true;
    }

    // Every cell with its position, kind, contents and attributes, and the
    // stored sizes, as one text: what Undo restores.
    static std::string State() {
        std::ostringstream o;
        for (int r = 0; r <= LastRow; ++r)
            for (PoolRef p = RowHead(r); p; p = Cell(p)->next) {
                const TCellRec* c = Cell(p);
                std::string s;
                CellContentsText(p, s);
                o << r << ',' << int(c->column) << " k" << int(CellKind(c->kind)) << " f" << int(c->format) << " c"
                  << c->colour << " t" << int(c->typeface) << " h" << int(c->fontSize) << " s" << int(c->style)
                  << " b" << int(c->border) << " v" << CellNumber(p) << " [" << s << "]\n";
            }
        if (const TColSizes* cs = CurColSizes())
            for (size_t i = 0; i < cs->size(); ++i)
                if ((*cs)[i] != DefaultSizeMark) o << "w" << i << '=' << (*cs)[i] << '\n';
        if (const TRowSizes* rs = CurRowSizes())
            for (size_t i = 0; i < rs->size(); ++i)
                if ((*rs)[i] != DefaultSizeMark) o << "h" << i << '=' << (*rs)[i] << '\n';
        return o.str();
    }
    // The stored ranges of the settings and the range names.
    static std::string Ranges() {
        std::ostringstream o;
        for (const TRangeRec& r : ActiveSettings.ranges) o << "r " << RangeStr(r) << '\n';
        for (int i = 1; i <= RangeNameCount; ++i) {
            const TRangeName* n = PoolAs<TRangeName>(RangeNames[i]);
            o << "n " << n->name.str() << ' ' << RangeStr(n->range) << '\n';
        }
        return o.str();
    }

    ErrorRecorder host;
    int doc = 0;
};

} // namespace krv::test

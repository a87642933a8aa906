#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "engine/sheet/cell_entry.h"
#include "engine/store/cell_store.h"
#include "engine/files/doc_globals.h"
#include "engine/host/engine_host.h"
#include "engine/functions/engine_start.h"
#include "engine/formula/evaluator.h"
#include "engine/formula/formula_code.h"
#include "engine/formula/formula_compiler.h"
#include "engine/formula/formula_printer.h"
#include "engine/store/memory_pool.h"
#include "engine/store/range_names.h"
#include "engine/formula/recalc.h"
#include "engine/files/settings_file.h"
#include "engine/functions/user_functions.h"

namespace krv {
namespace {

namespace fs = std::filesystem;

struct RecordingHost : EngineHost {
    std::vector<std::string> boxes;
    void ErrorBox(const std::string& text) override { boxes.push_back(text); }
};

class UserFunctionsTest : public ::testing::Test {
protected:
    void SetUp() override {
        home = fs::temp_directory_path() / ("krv_usr_" + std::to_string(::getpid()));
        fs::remove_all(home);
        fs::create_directories(home);
        const char* old = std::getenv("KRV_HOME");
        hadHome = old != nullptr;
        if (old) oldHome = old;
        ::setenv("KRV_HOME", home.c_str(), 1);
        FindProgramDir();

        InitPool();
        InitEngine();
        InstallUserFunctions();
        OpenSheetDoc("T", doc);
        MakeDocCurrent(doc);
        InitWorksheetDefaults();
        ActiveSettings.labelPrefix = '\'';
        SetEngineHost(&host);
    }
    void TearDown() override {
        SetEngineHost(nullptr);
        FreeAllSheetDocs();
        ClosePool();
        SheetUserFunctionHook = nullptr;
        SheetFuncInfoHook = nullptr;
        FillOpHandlers();
        UserFuncCount = 0;
        if (hadHome)
            ::setenv("KRV_HOME", oldHome.c_str(), 1);
        else
            ::unsetenv("KRV_HOME");
        FindProgramDir();
        fs::remove_all(home);
    }

    void WriteFile(const std::string& name, const std::string& text) {
        std::ofstream f(home / name, std::ios::binary);
        f << text;
    }
    void Load(const std::string& text) {
        WriteFile("KRV.USR", text);
        said = LoadUserFunctions();
        ASSERT_EQ(CalcError, 0);
    }
    // Enters a formula at (row, 0) and gives its number.
    double Enter(int row, const std::string& text) {
        PutCellText(text, row, 0);
        EXPECT_EQ(CalcError, 0) << text;
        return CellNumber(FindCell(row, 0));
    }
    bool IsErr(int row) { return KindHasError(Cell(FindCell(row, 0))->kind); }
    std::string Result(int row) {
        std::string s;
        CellStringValue(FindCell(row, 0), s);
        return s;
    }
    std::string Contents(int row) {
        std::string s;
        CellContentsText(FindCell(row, 0), s);
        return s;
    }
    const TUserFunc* Copy(int index) { return PoolAs<TUserFunc>(SheetFuncs[index - 1]); }

    fs::path home;
    bool hadHome = false;
    std::string oldHome;
    int doc = 0;
    RecordingHost host;
    std::string said; // what the last Load would have the user told
};

TEST_F(UserFunctionsTest, TheFileIsReadInPairsOfLines) {
    Load("; user functions\r\n"
         "TAX,1 ; the tax\r\n"
         "@A(1)*0.2 ; twenty percent\r\n"
         "\r\n"
         "add2,2\n"
         "@a(1)+@A(2)\n"
         "MANY,12\n"
         "@A(10)\n"
         "NEG,-3\n"
         "1\n"
         "NOCOMMA\n"
         "5\n"
         "LONGFUNCTIONNAME,1\n"
         "@A(1)\n"
         "LAST,x\n");
    ASSERT_EQ(UserFuncCount, 7);
    struct {
        const char* name;
        int args;
        const char* formula;
    } expected[] = {{"TAX", 1, "@A(1)*0.2"}, {"ADD2", 2, "@a(1)+@A(2)"}, {"MANY", 10, "@A(10)"},
                    {"NEG", 0, "1"},          {"", 0, "5"},                {"LONGFUNCTION", 1, "@A(1)"},
                    {"LAST", 0, ""}};
    for (int i = 1; i <= 7; ++i) {
        const TUserFunc& f = UserFuncs[size_t(i)];
        SCOPED_TRACE(i);
        EXPECT_EQ(f.name.str(), expected[i - 1].name);
        EXPECT_EQ(int(f.argCount), expected[i - 1].args);
        EXPECT_EQ(f.formula.str(), expected[i - 1].formula);
    }
    EXPECT_EQ(LookupUserFunction("ADD2"), 2);
    EXPECT_EQ(LookupUserFunction("add2"), 0);
    EXPECT_EQ(LookupUserFunction(""), 0);
    EXPECT_EQ(LookupUserFunction("LONGFUNCTIONNAME"), 0);
    EXPECT_EQ(LookupUserFunction("LONGFUNCTION"), 6);
}

// A definition gives what the same formula typed into a cell gives: what a
// cell entry refuses is said once when the file is read, and its calls give
// ERR; blanks that a cut comment leaves are no part of the formula.
TEST_F(UserFunctionsTest, ADefinitionGivesWhatTheSameFormulaGivesInACell) {
    const struct {
        const char* line; // the formula line of the file
        const char* cell; // the formula typed into a cell, 100 for @A(1)
    } cases[] = {
        {"@A(1)*0.2", "100*0.2"},
        {"@A(1)*0.2; c", "100*0.2"},
        {"@A(1)*0.2 ; c", "100*0.2"},
        {"@A(1)*0.2 \t ;c", "100*0.2"},
        {"(@A(1)+1)*2 ;", "(100+1)*2"},
        {"@IF(@A(1)>50,\"a big one\",\"small\") ; text", "@IF(100>50,\"a big one\",\"small\")"},
        {"@A(1) * 0.2", "100 * 0.2"},
        {"@A(1)*0.2 ", "100*0.2 "},
        {"@SUM(@A(1), 1)", "@SUM(100, 1)"},
        {"@A(1)*", "100*"},
        {"@SUM(@A(1),1)(2)", "@SUM(100,1)(2)"},
    };
    std::string file;
    for (size_t i = 0; i < std::size(cases); ++i) file += "T" + std::to_string(i) + ",1\n" + cases[i].line + "\n";
    Load(file);

    std::string refused;
    for (size_t i = 0; i < std::size(cases); ++i) {
        const int row = int(i);
        SCOPED_TRACE(cases[i].line);
        PutCellText(cases[i].cell, row, 1);
        const bool cellRefused = CalcError != 0;
        PutCellText("@T" + std::to_string(i) + "(100)", row, 0);
        ASSERT_EQ(CalcError, 0);
        const PoolRef call = FindCell(row, 0);
        if (cellRefused) {
            EXPECT_TRUE(KindHasError(Cell(call)->kind));
            refused += std::string(refused.empty() ? " " : ", ") + "@T" + std::to_string(i);
            refused += " (line " + std::to_string(2 * i + 2) + ")";
            continue;
        }
        const PoolRef typed = FindCell(row, 1);
        ASSERT_FALSE(KindHasError(Cell(typed)->kind));
        EXPECT_FALSE(KindHasError(Cell(call)->kind));
        EXPECT_EQ(CellNumber(call), CellNumber(typed));
        std::string got, want;
        CellStringValue(call, got);
        CellStringValue(typed, want);
        EXPECT_EQ(got, want);
    }
    EXPECT_EQ(said, "Formulas that do not compile in KRV.USR:" + refused);
    EXPECT_TRUE(host.boxes.empty());
}

// What is said names the file as it is on disk, the line of the formula and
// the function; a file whose definitions all compile says nothing.
TEST_F(UserFunctionsTest, OneDefinitionThatDoesNotCompileIsSaidWithItsLine) {
    const std::string onDisk = ExeStem == "KRV" ? "krv.usr" : ExeStem + ".usr";
    WriteFile(onDisk, "; rates\nTAX,1\n@A(1)*0.2\n\nBAD,1 ; broken\n@A(1) * 0.2 ; blanks\n");
    EXPECT_EQ(LoadUserFunctions(), "Formula that does not compile in " + onDisk + ": @BAD (line 6)");
    fs::remove(home / onDisk);
    EXPECT_EQ(UserFuncCount, 2);
    // A file that ends after a name line: the line the formula lacks.
    Load("TAX,1\n@A(1)*0.2\nLAST,0");
    EXPECT_EQ(said, "Formula that does not compile in KRV.USR: @LAST (line 4)");
    Load("TAX,1\n@A(1)*0.2\n");
    EXPECT_EQ(said, "");
}

// A definition may call functions defined after it, refer to cells and use
// names that only the worksheet calling it defines: none of that is a fault
// when the file is read, and reading it creates no cells and no copies.
TEST_F(UserFunctionsTest, WhatOnlyTheCallingWorksheetDefinesIsNoFaultWhenTheFileIsRead) {
    Load("NET,1\n@A(1)-@TAX(@A(1))\n"
         "TAX,1\n@A(1)*RATE\n"
         "SCALED,1\n@A(1)*$C$1+@STEP(@A(1))\n"
         "SPAN,0\n@SUM(PRICES)\n");
    EXPECT_EQ(said, "");
    EXPECT_EQ(FindCell(0, 2), 0u);
    EXPECT_EQ(SheetFuncCount, 0);

    PutCellText("0.25", 0, 3);
    PutCellText("2", 0, 2);
    PutCellText("3", 1, 3);
    PutCellText("4", 2, 3);
    PutCellText("+D9*3", 9, 3);
    const struct {
        const char* name;
        TRangeRec range;
    } names[] = {{"RATE", {3, 0, 3, 0}}, {"PRICES", {3, 1, 3, 2}}, {"STEP", {3, 8, 3, 9}}};
    for (const auto& n : names)
        InsertRangeName(n.name, n.range, -SearchRangeName(n.name, 1, RangeNameCount), RangeNameCount);
    EXPECT_EQ(Enter(5, "@NET(100)"), 75);
    EXPECT_EQ(Enter(6, "@SCALED(10)"), 50);
    EXPECT_EQ(Enter(7, "@SPAN"), 7);
}

TEST_F(UserFunctionsTest, FileNameAndMissingFile) {
    EXPECT_EQ(UserFuncFileName(), ExeDir + ExeStem + ".USR");
    UserFuncCount = 3;
    SheetFuncCount = 2;
    LoadUserFunctions();
    EXPECT_EQ(CalcError, 0);
    EXPECT_EQ(UserFuncCount, 0);
    EXPECT_EQ(SheetFuncCount, 0);

    // Found whatever the case of its name.
    WriteFile(ExeStem == "KRV" ? "krv.usr" : ExeStem + ".usr", "ONE,0\n1\n");
    LoadUserFunctions();
    EXPECT_EQ(UserFuncCount, 1);
}

TEST_F(UserFunctionsTest, ReadingStopsAt255DefinitionsAndLongLinesAreCut) {
    std::string text;
    for (int i = 0; i < 300; ++i) text += "F" + std::to_string(i) + ",0\n" + std::to_string(i) + "\n";
    Load(text);
    EXPECT_EQ(UserFuncCount, MaxUserFuncs);
    EXPECT_EQ(UserFuncs[255].name.str(), "F254");

    Load("LONG,0\n" + std::string(300, '1') + "\nNEXT,0\n2\n");
    ASSERT_EQ(UserFuncCount, 2);
    EXPECT_EQ(UserFuncs[1].formula.str(), std::string(255, '1'));
    EXPECT_EQ(UserFuncs[2].name.str(), "NEXT");
}

TEST_F(UserFunctionsTest, CallsCompileToOpcode254AndEvaluate) {
    Load("TAX,1\n@A(1)*0.2\nADD2,2\n@A(1)+@A(2)\nSEVEN,0\n7\n");
    EXPECT_DOUBLE_EQ(Enter(0, "+@TAX(100)"), 20);
    ASSERT_EQ(SheetFuncCount, 1);
    EXPECT_EQ(Copy(1)->name.str(), "TAX");
    EXPECT_EQ(Copy(1)->formula.str(), "@A(1)*0.2");
    const uint8_t* code = FormulaCodeBytes(FindCell(0, 0));
    ASSERT_NE(code, nullptr);
    EXPECT_TRUE(FormulaHasUserFunc(code));
    EXPECT_EQ(Contents(0), "@TAX(100)");

    EXPECT_EQ(Enter(1, "@ADD2(3,4)*2"), 14);
    EXPECT_EQ(Enter(2, "+@TAX(50)+@ADD2(1,@TAX(10))"), 13);
    EXPECT_EQ(SheetFuncCount, 2); // first use only
    EXPECT_EQ(Contents(2), "@TAX(50)+@ADD2(1,@TAX(10))");
    EXPECT_EQ(Enter(3, "+@SEVEN*2"), 14);
    EXPECT_EQ(Enter(4, "@SEVEN()"), 7);
    EXPECT_EQ(Contents(3), "@SEVEN()*2");

    // Wrong argument counts do not compile.
    const char* wrong[] = {"@TAX(1,2)", "@TAX", "@ADD2(1)", "@SEVEN(1)", "@NOTDEFINED(1)"};
    for (const char* text : wrong) {
        PutCellText(text, 9, 0);
        EXPECT_EQ(CalcError, 1) << text;
    }

    // The calls follow their arguments on recalculation.
    PutCellText("40", 5, 1);
    EXPECT_EQ(Enter(5, "@TAX(B6)"), 8);
    PutCellText("60", 5, 1);
    EXPECT_DOUBLE_EQ(CellNumber(FindCell(5, 0)), 12);
}

TEST_F(UserFunctionsTest, ArgumentsKeepTheirTypes) {
    Load("CAT,2\n@A(1)&@A(2)\nPICK1,2\n@A(1)\nPICK2,2\n@A(2)\nARG11,1\n@A(11)\nARG0,1\n@A(0)\n");
    Enter(0, "@CAT(\"abc\",5)");
    EXPECT_EQ(Result(0), "abc5");
    Enter(1, "@PICK1(\"abc\",5)");
    EXPECT_EQ(Result(1), "abc");
    EXPECT_EQ(Enter(2, "@PICK2(\"abc\",5)"), 5);
    PutCellText("'txt", 3, 1);
    Enter(3, "@PICK1(B4,1)");
    EXPECT_EQ(Result(3), "txt");
    Enter(4, "@ARG11(1)");
    EXPECT_TRUE(IsErr(4));
    Enter(5, "@ARG0(1)");
    EXPECT_TRUE(IsErr(5));
    EXPECT_TRUE(UserCallSeen);
}

// Each call has its own arguments: an inner call does not overwrite the
// arguments of the call that made it.
TEST_F(UserFunctionsTest, NestedCallsKeepTheirOwnArguments) {
    Load("INNER,1\n@A(1)*10\nOUTER,2\n@INNER(@A(2))+@A(1)\nTWICE,1\n@INNER(@A(1))+@INNER(@A(1)+1)+@A(1)\n");
    EXPECT_EQ(Enter(0, "@OUTER(1,2)"), 21);
    EXPECT_EQ(Enter(1, "@TWICE(3)"), 73);
    EXPECT_EQ(Enter(2, "@INNER(@OUTER(1,2))"), 210);
}

TEST_F(UserFunctionsTest, ErrorsGiveErr) {
    Load("PICK2,2\n@A(2)\nINV,1\n1/@A(1)\nBROKEN,0\n1+\nLOOP,1\n@LOOP(@A(1)+1)\nTAX,1\n@A(1)*0.2\n");
    const char* cases[] = {
        "@A(1)",          // outside any call
        "@TAX(1/0)",      // the first argument's error
        "@PICK2(1,1/0)",  // another argument's error, read by @A
        "@INV(0)",        // an error inside the function's formula
        "@BROKEN",        // a formula that does not compile
        "@LOOP(1)",       // endless recursion ends in ERR
    };
    int row = 0;
    for (const char* text : cases) {
        SCOPED_TRACE(text);
        Enter(row, text);
        EXPECT_TRUE(IsErr(row));
        ++row;
    }
    EXPECT_EQ(Enter(row, "@INV(4)"), 0.25);
    EXPECT_TRUE(host.boxes.empty());
}

TEST_F(UserFunctionsTest, EachDocumentHoldsItsOwnCopies) {
    Load("TAX,1\n@A(1)*0.2\nADD2,2\n@A(1)+@A(2)\n");
    EXPECT_EQ(Enter(0, "@TAX(10)+@ADD2(1,2)"), 5);
    int other = 0;
    OpenSheetDoc("OTHER", other);
    MakeDocCurrent(other);
    InitWorksheetDefaults();
    ActiveSettings.labelPrefix = '\'';
    EXPECT_EQ(SheetFuncCount, 0);
    EXPECT_EQ(Enter(0, "@ADD2(5,6)"), 11);
    ASSERT_EQ(SheetFuncCount, 1);
    EXPECT_EQ(Copy(1)->name.str(), "ADD2");

    MakeDocCurrent(doc);
    ASSERT_EQ(SheetFuncCount, 2);
    EXPECT_EQ(Copy(1)->name.str(), "TAX");
    EXPECT_EQ(Copy(2)->name.str(), "ADD2");
    EXPECT_EQ(Contents(0), "@TAX(10)+@ADD2(1,2)");
    PutCellText("@ADD2(7,7)", 1, 0);
    EXPECT_EQ(SheetFuncCount, 2);
    RecalcWorksheet();
    EXPECT_EQ(CellNumber(FindCell(0, 0)), 5);

    MakeDocCurrent(other);
    EXPECT_EQ(SheetFuncCount, 1);
    EXPECT_EQ(Contents(0), "@ADD2(5,6)");
}

// A compiled call holds its index in one byte: once the table holds 255
// copies a new function is a compile error, never a write past the table.
TEST_F(UserFunctionsTest, AFullDocumentTableIsACompileError) {
    Load("TAX,1\n@A(1)*0.2\nADD2,2\n@A(1)+@A(2)\n");
    EXPECT_EQ(Enter(0, "@ADD2(1,2)"), 3);
    // Copies as a worksheet file brings them.
    for (int i = SheetFuncCount; i < MaxSheetFuncs - 1; ++i) {
        PoolGetMem(SheetFuncs[i], sizeof(TUserFunc));
        TUserFunc* f = PoolAs<TUserFunc>(SheetFuncs[i]);
        *f = TUserFunc{};
        f->name.set("FILE" + std::to_string(i));
        f->formula.set("1");
    }
    SheetFuncCount = MaxSheetFuncs - 1;
    EXPECT_EQ(Enter(1, "@TAX(10)"), 2); // the last free entry
    EXPECT_EQ(SheetFuncCount, MaxSheetFuncs);
    EXPECT_EQ(Contents(1), "@TAX(10)");

    UserFuncs[++UserFuncCount] = UserFuncs[1];
    UserFuncs[UserFuncCount].name.set("ONEMORE");
    std::string code = "@ONEMORE(1)";
    CompileFormula(code);
    EXPECT_EQ(CalcError, 1);
    EXPECT_EQ(SheetFuncCount, MaxSheetFuncs);
    PutCellText("@ONEMORE(1)", 2, 0);
    EXPECT_EQ(CalcError, 1);
    EXPECT_EQ(CellKindOf(FindCell(2, 0)), KindBlank);
    // Functions the document already holds still compile.
    EXPECT_EQ(Enter(3, "@ADD2(2,2)+@FILE100"), 5);
}

// Copies read from a worksheet file may carry any count.
TEST_F(UserFunctionsTest, ArgumentCountsAreClampedToTen) {
    const int32_t counts[] = {300, -5, 10, 0};
    const int expected[] = {10, 0, 10, 0};
    for (int i = 0; i < 4; ++i) {
        PoolGetMem(SheetFuncs[i], sizeof(TUserFunc));
        TUserFunc* f = PoolAs<TUserFunc>(SheetFuncs[i]);
        *f = TUserFunc{};
        f->name.set("F" + std::to_string(i));
        f->argCount = counts[i];
    }
    SheetFuncCount = 4;
    for (int i = 0; i < 4; ++i) {
        std::string name;
        int n = -1;
        ASSERT_TRUE(SheetFuncInfo(i + 1, name, n));
        EXPECT_EQ(n, expected[i]) << counts[i];
    }
    std::string name;
    int n = 0;
    EXPECT_FALSE(SheetFuncInfo(0, name, n));
    EXPECT_FALSE(SheetFuncInfo(5, name, n));
    // A call of a copy that is gone prints as @NOFUN.
    Load("TAX,1\n@A(1)*0.2\n");
    Enter(0, "@TAX(1)");
    SheetFuncCount = 0;
    EXPECT_EQ(Contents(0), "@NOFUN");
}

} // namespace
} // namespace krv

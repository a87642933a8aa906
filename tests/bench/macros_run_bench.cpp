// What users wait for in macros: the run loop's flow of control and cell
// commands, text files written line by line, the translation of macro cells,
// and keys played into the edit line.
#include <QApplication>
#include <QFileInfo>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <string>

#include "app/edit_line.h"
#include "app/main_window.h"
#include "app/startup.h"
#include "engine/files/settings_file.h"
#include "engine/formula/recalc.h"
#include "engine/store/cell_store.h"
#include "engine/store/range_names.h"
#include "engine/sheet/cell_entry.h"
#include "macros/macro_interpreter.h"
#include "macros/macro_translator.h"
#include "platform/key_queue.h"
#include "sheetview/worksheet_window.h"
#include "app/commands/command_table.h"

namespace {

using namespace krv;

// The program with one empty worksheet, started once for every benchmark.
TForm1* Program() {
    static QTemporaryDir home;
    static TForm1* form = [] {
        setenv("KRV_HOME", home.path().toLocal8Bit().constData(), 1);
        setenv(SplashHoldTestVariable, "0", 1);
        InitUnits();
        TForm1* f = StartProgram(std::string());
        QCoreApplication::processEvents();
        if (!ActiveSheet()) RunCommand(*FindCommand("New"), *f);
        f->activateWindow();
        QCoreApplication::processEvents();
        f->FocusGrid();
        return f;
    }();
    return form;
}

// 25,000 rounds of a FOR loop whose body calls a subroutine and branches to
// the NEXT: CALL, RET, BRANCH and NEXT, 100,000 flow commands.
void BM_RunLoopFlowCommands(benchmark::State& state) {
    Program();
    PutCellText("{FOR I1,1,25000,1}{CALL B10}{BRANCH A2}", 0, 0);
    PutCellText("{NEXT}", 1, 0);
    PutCellText("{RET}", 9, 1);
    for (auto _ : state) {
        RunMacroAt(0, 0);
        benchmark::DoNotOptimize(CellNumber(FindCell(0, 8)));
    }
    state.SetItemsProcessed(state.iterations() * 100000);
}
BENCHMARK(BM_RunLoopFlowCommands)->Unit(benchmark::kMillisecond);

// 100,000 WRITELN commands into one text file, each line flushed to disk.
void BM_WritelnLines(benchmark::State& state) {
    Program();
    QTemporaryDir out;
    const std::string name = out.path().toStdString() + "/lines.txt";
    PutCellText("{OPEN 1,2,\"" + name + "\"}", 0, 10);
    PutCellText("{FOR I2,1,100000,1}{WRITELN 1,\"a line of text\"}{NEXT}", 1, 10);
    PutCellText("{CLOSE 1}", 2, 10);
    for (auto _ : state) {
        RunMacroAt(0, 10);
        if (QFileInfo(QString::fromStdString(name)).size() != 100000 * 16) {
            state.SkipWithError("lines lost");
            break;
        }
    }
    state.SetItemsProcessed(state.iterations() * 100000);
}
BENCHMARK(BM_WritelnLines)->Unit(benchmark::kMillisecond)->UseRealTime();

// 20,000 rounds of a FOR loop whose body sets and blanks cells below the
// view: 100,000 cell commands, none of them painting.
void BM_RunLoopCellCommands(benchmark::State& state) {
    Program();
    PutCellText("{FOR A5000,1,20000,1}{LET B5000,A5000}{BLANK B5000}{LET C5000,A5000}{BLANK C5000}"
                "{LET D5000,A5000}{NEXT}",
                0, 12);
    for (auto _ : state) {
        RunMacroAt(0, 12);
        benchmark::DoNotOptimize(CellNumber(FindCell(4999, 3)));
    }
    state.SetItemsProcessed(state.iterations() * 100000);
}
BENCHMARK(BM_RunLoopCellCommands)->Unit(benchmark::kMillisecond);

// 2,000 rounds of commands that move the cursor, copy and format: each cursor
// move and range command paints the view, so 10,000 of them.
void BM_RunLoopCursorAndRangeCommands(benchmark::State& state) {
    Program();
    PutCellText("{FOR I1,1,2000,1}{COPY I1,K1}{RANGEFORMAT K1,\"F2\"}{GOTO K1}{XDN}{BLANK K1}{NEXT}", 0, 13);
    for (auto _ : state) {
        RunMacroAt(0, 13);
        benchmark::DoNotOptimize(CellNumber(FindCell(0, 10)));
    }
    state.SetItemsProcessed(state.iterations() * 10000);
}
BENCHMARK(BM_RunLoopCursorAndRangeCommands)->Unit(benchmark::kMillisecond);

// 10,000 macro cells of mixed keys, key words and commands.
void BM_TranslateMacroCells(benchmark::State& state) {
    Program();
    const std::string cells[] = {"{HOME}Sales~{DOWN}", "{LET C1,@SUM(D1..D10)}{CALL SUB}", "{FOR I1,1,10,1}{BEEP}{NEXT}",
                                 "{GOTO A1}{RIGHT 3}+B1*2~", "{IF A1>2}{BRANCH LOOP}"};
    for (auto _ : state) {
        size_t total = 0;
        for (int i = 0; i < 10000; ++i) total += TranslateMacro(cells[i % 5]).size();
        benchmark::DoNotOptimize(total);
    }
    state.SetItemsProcessed(state.iterations() * 10000);
}
BENCHMARK(BM_TranslateMacroCells)->Unit(benchmark::kMillisecond);

// 1,000 keys typed into the edit line from five macro cells (a character
// and a Backspace, 500 times, as the line holds at most 240 characters),
// then two more; one event-loop turn per key event.
void BM_PlaybackIntoEditLine(benchmark::State& state) {
    TForm1* form = Program();
    std::string cell;
    for (int i = 0; i < 100; ++i) cell += "k{BS}";
    for (int row = 0; row < 5; ++row) PutCellText(cell, row, 20);
    PutCellText("ok", 5, 20);
    for (auto _ : state) {
        RunMacroAt(0, 20);
        while (KeyQueueBusy()) QCoreApplication::processEvents();
        state.PauseTiming();
        const bool typed = form->Edit1->text() == QStringLiteral("ok");
        form->EditCancel();
        QCoreApplication::processEvents();
        state.ResumeTiming();
        if (!typed) {
            state.SkipWithError("keys lost");
            break;
        }
    }
    state.SetItemsProcessed(state.iterations() * 1000);
}
BENCHMARK(BM_PlaybackIntoEditLine)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

int main(int argc, char** argv) {
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

/*
 * Gives a test a started engine, one active worksheet window and a printer that writes a PDF into
 * a temporary directory. Tests fill cells through Put or Block, print, and read the file back
 * through the text of command line tools. Much of the state is global (ActiveSettings, the zoom
 * and print flags, the graph printer), so SetUp gives it known values and TearDown resets or
 * releases it. A derived fixture has to call both. The engine starts before the window is made,
 * and the window closes before the pool does.
 */
#pragma once
// A worksheet window in a bare MDI area, a PDF printer the pages go to, and
// the poppler tools that read the PDF back.
#include <QApplication>
#include <QMdiArea>
#include <QPrinter>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/functions/engine_start.h"
#include "engine/files/graph_record.h"
#include "engine/files/settings_file.h"
#include "engine/formula/recalc.h"
#include "engine/values/addresses.h"
#include "engine/store/cell_store.h"
#include "engine/store/memory_pool.h"
#include "engine/sheet/cell_entry.h"
#include "graphs/graph_window.h"
#include "graphs/print_engine.h"
#include "sheetview/row_painter.h"
#include "sheetview/sheet_host.h"
#include "sheetview/worksheet_window.h"

namespace krv::test {

// Keeps error texts in a list instead of opening a box, so no test waits for a click.
struct RecordingHost : TSheetHost {
    std::vector<std::string> errors;
    void ErrorBox(const std::string& text) override { errors.push_back(text); }
};

// Columns come before rows here, the reverse of Put. Both ends are zero-based and included: Rng(0,
// 0, 3, 9) is 4 columns by 10 rows.
inline TRangeRec Rng(int col1, int row1, int col2, int row2) {
    TRangeRec r;
    MakeRange(r, col1, row1, col2, row2);
    return r;
}

class PrintTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        InitDefaults();
        InitPool();
        InitEngine();
        SetEngineHost(&host);
        GridZoom = SheetZoom = 100;
        CloseAllMode = 0;
        CalcError = 0;
        PrintGrid = false;
        PrintFrame = 0;
        PrintMono = 1;
        area.resize(900, 640);
        area.show();
        sheet = TForm2::CreateNamed(&area, Path("BUDGET.WKS"));
        ASSERT_NE(sheet, nullptr);
        area.setActiveSubWindow(sheet->SubWindow());
        // Lets pending activation events run before ActiveSheet() is checked.
        QApplication::processEvents();
        ASSERT_EQ(ActiveSheet(), sheet);
        TSheetSettings& s = ActiveSettings;
        s.printScale = 100;
        s.margins[0] = s.margins[1] = s.margins[2] = s.margins[3] = 0.5;
        s.header.set("");
        s.footer.set("");
        s.headerRule = s.footerRule = 0;
        for (int r : {RngPrint, RngBorderRows, RngBorderCols}) s.ranges[r] = TRangeRec{};
        UsePdf("out.pdf");
        // Saved so that a test may replace the printer list; TearDown puts this copy back.
        installed = InstalledPrinters;
        PrinterChoice.clear();
    }
    void TearDown() override {
        // The printer dies with the fixture, so the engine lets go of its raw pointer first.
        SetGraphPrinter(nullptr);
        InstalledPrinters = installed;
        PrinterChoice.clear();
        CloseAllMode = 2;
        area.closeAllSubWindows();
        // Runs deletions queued by deleteLater now, while the host, the sheet documents and the
        // pool still exist.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        CloseAllMode = 0;
        PrintGrid = false;
        PrintFrame = 0;
        PrintMono = 1;
        MonoOutput = false;
        SetEngineHost(nullptr);
        FreeAllSheetDocs();
        ClosePool();
    }

    void UsePdf(const std::string& file) {
        printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
        printer->setOutputFormat(QPrinter::PdfFormat);
        printer->setPageSize(QPageSize(QPageSize::Letter));
        printer->setPageOrientation(QPageLayout::Portrait);
        printer->setOutputFileName(QString::fromStdString(Path(file)));
        // The raw pointer must be registered again whenever the unique_ptr gets a new printer.
        SetGraphPrinter(printer.get());
    }
    std::string Path(const std::string& file) const { return dir.filePath(QString::fromStdString(file)).toStdString(); }

    // Takes row before column, zero-based. A failed assertion leaves Put but not its caller.
    static void Put(const std::string& text, int row, int col) {
        PutCellText(text, row, col);
        ASSERT_EQ(CalcError, 0) << text;
    }
    // "R<row>C<col>" labels over a block.
    static void Block(int rows, int cols) {
        for (int r = 0; r < rows; ++r)
            for (int c = 0; c < cols; ++c) Put("R" + std::to_string(r + 1) + "C" + std::to_string(c + 1), r, c);
    }
    static int Count(int flags = 0) { return PrintPages(flags, 0, 0, false, nullptr, 0, 0, 0); }

    static std::string Run(const QString& tool, const QStringList& args) {
        QProcess p;
        p.start(tool, args);
        // A tool that can't start or runs past 30 seconds gives an empty string.
        if (!p.waitForFinished(30000)) return {};
        return p.readAllStandardOutput().toStdString();
    }
    int PdfPages(const std::string& file) const {
        const QString info = QString::fromStdString(Run("pdfinfo", {QString::fromStdString(Path(file))}));
        const QRegularExpressionMatch m = QRegularExpression("Pages:\\s+(\\d+)").match(info);
        // "Pages: 3" gives 3; without a match, -1 differs from any real count.
        return m.hasMatch() ? m.captured(1).toInt() : -1;
    }
    std::string PdfInfo(const std::string& file) const { return Run("pdfinfo", {QString::fromStdString(Path(file))}); }
    // The text of each page.
    std::vector<std::string> PdfText(const std::string& file) const {
        const std::string all = Run("pdftotext", {"-layout", QString::fromStdString(Path(file)), "-"});
        std::vector<std::string> pages;
        size_t start = 0;
        // A page ends at its form feed, so "a\fb\f" gives "a" and "b", and text after the last one
        // is dropped.
        for (size_t ff; (ff = all.find('\f', start)) != std::string::npos; start = ff + 1)
            pages.push_back(all.substr(start, ff - start));
        return pages;
    }

    QTemporaryDir dir;
    RecordingHost host;
    QMdiArea area;
    TForm2* sheet = nullptr;
    std::unique_ptr<QPrinter> printer;
    std::function<QStringList()> installed;
};

} // namespace krv::test

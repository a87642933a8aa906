// The print engine: the page layout's numbers, page counts, column bands,
// forced breaks and border rows, what reaches a PDF file, the text file, and
// refusals of bad input.
#include <QDir>
#include <QLabel>
#include <QPrinterInfo>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sys/resource.h>

#include "data/dbase/dbf_reader.h"
#include "data/dbase/dbf_writer.h"
#include "data/range_commands.h"
#include "engine/values/date_time.h"
#include "engine/sheet/row_text.h"
#include "graphs/print_preview.h"
#include "print_fixture.h"
#include "tests/fifo_watchdog.h"

namespace krv::test {
namespace {

namespace fs = std::filesystem;

using PrintEngineTest = PrintTest;

int RowsHeight(int r1, int r2) {
    int h = 0;
    for (int r = r1; r <= r2; ++r) h += ScaleByPrintPercent(ActiveSheet()->ActivePane()->RowHeight(r));
    return h;
}

int ColsWidth(int c1, int c2) {
    int w = 0;
    for (int c = c1; c <= c2; ++c) w += ActiveSheet()->ActivePane()->ColWidth(c);
    return ScaleByPrintPercent(w);
}

// act() on the abort form shown, once, at the first turn of the event loop
// at which ready() holds.
void OnAbortForm(QTimer& timer, const std::function<bool()>& ready, const std::function<void(TAbortForm&)>& act) {
    timer.setInterval(0);
    QObject::connect(&timer, &QTimer::timeout, [&timer, ready, act] {
        if (!ready()) return;
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* f = dynamic_cast<TAbortForm*>(w); f && f->isVisible()) {
                timer.stop();
                act(*f);
            }
    });
    timer.start();
}

// Every page's rows follow on from the last page's without a gap and fit the body.
void ExpectPagesTile(int firstRow, int lastRow, int bodyUsed = 0) {
    int next = firstRow;
    for (const TPageSpan& p : PageSpans) {
        if (p.firstRow < 0) continue;
        if (p.firstRow != next) next = firstRow; // a new column band starts over
        EXPECT_EQ(p.firstRow, next);
        EXPECT_LE(RowsHeight(p.firstRow, p.lastRow) + bodyUsed, PrintMetrics.bodyH);
        next = p.lastRow + 1;
    }
    EXPECT_EQ(next, lastRow + 1);
}

TEST_F(PrintEngineTest, PageGeometryOfALetterPageAtHalfInchMargins) {
    Block(3, 2);
    ASSERT_EQ(Count(), 1);
    const TPrintMetrics& m = PrintMetrics;
    EXPECT_EQ(m.dpiX, 1200);
    EXPECT_EQ(m.dpiY, 1200);
    EXPECT_EQ(m.screenPPI, 96);
    EXPECT_EQ(m.marginTop, 600);
    EXPECT_EQ(m.marginLeft, 600);
    const int rowH = GetDefRowHeight(*sheet);
    EXPECT_EQ(m.band, (1200 * rowH / 72) * 96 / 1200);
    EXPECT_EQ(m.bodyTop, 48 + 2 * m.band);
    EXPECT_EQ(m.bodyBottom, m.bodyTop + m.bodyH);
    EXPECT_EQ(m.bodyH, m.areaH * 96 / 1200 - 48 - 48 - 4 * m.band);
    EXPECT_EQ(m.bodyW, m.areaW * 96 / 1200 - 48 - 48);
    EXPECT_EQ(m.bodyLeft, 48);
    // The printable area is the page less its unprintable edges, centred.
    EXPECT_GT(m.areaW, 9000);
    EXPECT_LE(m.areaW, 10200);
    EXPECT_GT(m.areaH, 12000);
    EXPECT_LE(m.areaH, 13200);
}

TEST_F(PrintEngineTest, RowsFillEachPageAndTheCountFollowsTheRowHeights) {
    Block(200, 3);
    const int pages = Count();
    const int perPage = PrintMetrics.bodyH / RowsHeight(0, 0);
    EXPECT_EQ(pages, (200 + perPage - 1) / perPage);
    EXPECT_EQ(int(PageSpans.size()), pages);
    ExpectPagesTile(0, 199);
    EXPECT_EQ(PageSpans[0].lastRow - PageSpans[0].firstRow + 1, perPage);
    // Taller rows take more pages.
    for (int r = 0; r < 200; ++r) sheet->ActivePane()->StoreRowHeight(r, 40);
    const int tall = Count();
    EXPECT_EQ(tall, (200 + PrintMetrics.bodyH / 40 - 1) / (PrintMetrics.bodyH / 40));
    ExpectPagesTile(0, 199);
    EXPECT_EQ(PrintState.PrintPage, tall); // kept for the header codes and the preview
}

TEST_F(PrintEngineTest, WideRangesPrintInColumnBandsEachOnNewPagesWithBorderColumns) {
    Block(10, 40);
    ActiveSettings.ranges[RngBorderCols] = Rng(0, 0, 1, 0);
    ActiveSettings.ranges[RngPrint] = Rng(2, 0, 39, 9);
    const int pages = Count(1);
    const int border = ColsWidth(0, 1);
    EXPECT_EQ(PrintMetrics.borderWidth, border);
    ASSERT_GE(pages, 3);
    ASSERT_EQ(int(PageSpans.size()), pages); // no empty sheet between bands
    int next = 2;
    for (const TPageSpan& p : PageSpans) {
        EXPECT_EQ(p.firstCol, next);
        EXPECT_EQ(p.firstRow, 0);
        EXPECT_EQ(p.lastRow, 9);
        // The band fits beside the border, and one more column would not.
        EXPECT_LE(border + ColsWidth(p.firstCol, p.lastCol), PrintMetrics.bodyW);
        if (p.lastCol < 39) { EXPECT_GT(border + ColsWidth(p.firstCol, p.lastCol + 1), PrintMetrics.bodyW); }
        next = p.lastCol + 1;
    }
    EXPECT_EQ(next, 40);
}

TEST_F(PrintEngineTest, AColumnWiderThanTheBodyPrintsAloneInItsBand) {
    Block(3, 3);
    sheet->ActivePane()->StoreColWidth(1, 250);
    EXPECT_EQ(Count(), 3);
    ASSERT_EQ(PageSpans.size(), 3u);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(PageSpans[size_t(i)].firstCol, i);
        EXPECT_EQ(PageSpans[size_t(i)].lastCol, i);
    }
}

TEST_F(PrintEngineTest, BarLabelsHideTheirRowAndBarColonsBreakThePage) {
    Block(30, 2);
    Put("|hidden", 4, 0);
    Put("|::", 9, 0);
    Put("|::", 10, 0); // a break at the top of a page makes no empty page
    EXPECT_EQ(Count(), 2);
    ASSERT_EQ(PageSpans.size(), 2u);
    EXPECT_EQ(PageSpans[0].firstRow, 0);
    EXPECT_EQ(PageSpans[0].lastRow, 8);
    EXPECT_EQ(PageSpans[1].firstRow, 11);
    EXPECT_EQ(PageSpans[1].lastRow, 29);
}

// The first cell of the range decides for the whole row: in every column
// band, border columns included, the "|" row is hidden and "|::" breaks.
TEST_F(PrintEngineTest, BarLabelsHideAndBreakInEveryColumnBand) {
    Block(10, 40);
    Put("|hidden", 3, 2);
    Put("|::", 5, 2);
    ActiveSettings.ranges[RngBorderCols] = Rng(0, 0, 1, 0);
    ActiveSettings.ranges[RngPrint] = Rng(2, 0, 39, 9);
    const int pages = PrintSheetRange(true);
    ASSERT_GE(pages, 6);
    ASSERT_EQ(int(PageSpans.size()), pages);
    ASSERT_EQ(pages % 2, 0);
    for (size_t i = 0; i < PageSpans.size(); i += 2) {
        EXPECT_EQ(PageSpans[i].firstRow, 0) << i;
        EXPECT_EQ(PageSpans[i].lastRow, 4) << i;
        EXPECT_EQ(PageSpans[i + 1].firstRow, 6) << i;
        EXPECT_EQ(PageSpans[i + 1].lastRow, 9) << i;
        EXPECT_EQ(PageSpans[i + 1].firstCol, PageSpans[i].firstCol) << i;
    }
    const std::vector<std::string> text = PdfText("out.pdf");
    ASSERT_EQ(int(text.size()), pages);
    for (size_t i = 0; i < text.size(); ++i) {
        EXPECT_EQ(text[i].find("R4C"), std::string::npos) << i << text[i];
        EXPECT_EQ(text[i].find("R6C"), std::string::npos) << i << text[i];
        EXPECT_NE(text[i].find(i % 2 ? "R7C1 " : "R5C1 "), std::string::npos) << i << text[i];
    }
}

TEST_F(PrintEngineTest, BorderRowsRepeatOnEveryPageAndShortenTheBody) {
    Block(300, 2);
    ActiveSettings.ranges[RngBorderRows] = Rng(0, 0, 1, 1);
    ActiveSettings.ranges[RngPrint] = Rng(0, 2, 1, 299);
    const int pages = Count(1);
    const int border = RowsHeight(0, 1);
    const int perPage = (PrintMetrics.bodyH - border) / RowsHeight(2, 2);
    EXPECT_EQ(pages, (298 + perPage - 1) / perPage);
    ExpectPagesTile(2, 299, border);
}

TEST_F(PrintEngineTest, TheTextScaleScalesBandsWidthsAndHeights) {
    Block(120, 20);
    Count();
    const TPrintMetrics full = PrintMetrics;
    const int fullPages = int(PageSpans.size());
    const int fullBand = PageSpans[0].lastCol;
    ActiveSettings.printScale = 50;
    Count();
    EXPECT_EQ(PrintPercent, 50);
    EXPECT_EQ(PrintMetrics.band, (1200 * GetDefRowHeight(*sheet) / 72 / 2) * 96 / 1200);
    EXPECT_LE(PrintMetrics.band * 2, full.band + 1);
    EXPECT_EQ(ScaleByPrintPercent(sheet->ActivePane()->RowHeight(0)), sheet->ActivePane()->RowHeight(0) / 2);
    EXPECT_LT(int(PageSpans.size()), fullPages);
    EXPECT_GT(PageSpans[0].lastCol, fullBand);
}

TEST_F(PrintEngineTest, ScalesOutsideTheRangeAreClampedAndBadMarginsRefused) {
    Block(20, 2);
    struct Case {
        int stored, used;
    } cases[] = {{0, MinPrintPercent}, {-40, MinPrintPercent}, {5, MinPrintPercent}, {150, 150}, {1000, MaxPrintPercent}};
    for (const Case& c : cases) {
        ActiveSettings.printScale = int16_t(c.stored);
        EXPECT_GE(Count(), 1) << c.stored;
        EXPECT_EQ(PrintPercent, c.used) << c.stored;
    }
    ActiveSettings.printScale = 100;
    for (const double inches : {6.0, 20.0}) {
        host.errors.clear();
        ActiveSettings.margins[0] = ActiveSettings.margins[3] = inches;
        ActiveSettings.margins[1] = ActiveSettings.margins[2] = inches;
        EXPECT_EQ(Count(), 0);
        ASSERT_EQ(host.errors.size(), 1u);
        EXPECT_EQ(host.errors[0], "Error:The margins leave no room on the page");
    }
}

TEST_F(PrintEngineTest, AnEmptyRangeLaysOutNothing) {
    ActiveSettings.ranges[RngPrint] = TRangeRec{};
    EXPECT_EQ(Count(1), 0);
    EXPECT_TRUE(PageSpans.empty());
    EXPECT_EQ(PrintSheetRange(true), 0);
    EXPECT_TRUE(host.errors.empty());
}

TEST_F(PrintEngineTest, ARowThatDoesNotFitBesideTheBorderRowsGetsAPageOfItsOwn) {
    Block(6, 2);
    ActiveSettings.margins[0] = ActiveSettings.margins[3] = 4.5;
    Count();
    const int body = PrintMetrics.bodyH;
    ASSERT_LT(body, 200); // row heights stop at 255
    // Border rows that fit, and a row that fits with them on no page.
    sheet->ActivePane()->StoreRowHeight(0, body / 2);
    sheet->ActivePane()->StoreRowHeight(3, body - body / 4);
    // Taller than the body even alone.
    sheet->ActivePane()->StoreRowHeight(4, body + 50);
    ActiveSettings.ranges[RngBorderRows] = Rng(0, 0, 1, 0);
    ActiveSettings.ranges[RngPrint] = Rng(0, 1, 1, 5);
    const int pages = Count(1);
    EXPECT_FALSE(PrintAbort);
    ASSERT_EQ(pages, 4);
    const std::vector<std::pair<int, int>> rows = {{1, 2}, {3, 3}, {4, 4}, {5, 5}};
    for (size_t i = 0; i < rows.size(); ++i) {
        EXPECT_EQ(PageSpans[i].firstRow, rows[i].first) << i;
        EXPECT_EQ(PageSpans[i].lastRow, rows[i].second) << i;
    }
    // The same pages reach the printer.
    EXPECT_EQ(PrintSheetRange(true), 4);
    EXPECT_EQ(PdfPages("out.pdf"), 4);
}

TEST_F(PrintEngineTest, BorderRowsTallerThanTheBodyEndTheLayoutSilently) {
    Block(5, 2);
    ActiveSettings.margins[0] = ActiveSettings.margins[3] = 4.5;
    Count();
    ASSERT_LT(PrintMetrics.bodyH, 200);
    sheet->ActivePane()->StoreRowHeight(0, PrintMetrics.bodyH + 1);
    ActiveSettings.ranges[RngBorderRows] = Rng(0, 0, 1, 0);
    ActiveSettings.ranges[RngPrint] = Rng(0, 1, 1, 4);
    EXPECT_EQ(Count(1), 1);
    EXPECT_TRUE(PrintAbort);
    EXPECT_TRUE(host.errors.empty());
}

TEST_F(PrintEngineTest, HeaderCodesExpand) {
    sheet->SetFileName("/tmp/some/where/BUDGET.WKS");
    PrintState.PrintPage = 3;
    std::string today, date;
    TodayText(today);
    const struct {
        const char* text;
        std::string want;
    } cases[] = {
        {"Page # of ^F", "Page 3 of BUDGET.WKS"},
        {"^P/^D", "3/" + today},
        {"@", today},
        {"#", "3"},
        {"end ^", "end ^"},
        {"^", "^"},
        {"^X ##", "^X 33"},
        {"", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(ExpandPrintCodes(c.text), c.want) << c.text;
    // The time is the clock's, and a value put in is not searched again.
    EXPECT_NE(ExpandPrintCodes("^T"), "^T");
    EXPECT_FALSE(ExpandPrintCodes("^T").empty());
    PrintState.PrintPage = 12;
    EXPECT_EQ(ExpandPrintCodes("#^P"), "1212");
}

TEST_F(PrintEngineTest, PdfPagesCarryHeadersFootersBorderRowsAndCells) {
    Put("TITLE ROW", 0, 0);
    for (int r = 1; r < 120; ++r) Put("Item" + std::to_string(r), r, 0), Put(std::to_string(r * 10), r, 1);
    TSheetSettings& s = ActiveSettings;
    s.header.set("Page # of ^F");
    s.footer.set("left|right");
    s.headerRule = 1;
    s.ranges[RngBorderRows] = Rng(0, 0, 1, 0);
    s.ranges[RngPrint] = Rng(0, 1, 1, 119);
    const int pages = PrintSheetRange(true);
    ASSERT_GE(pages, 2);
    EXPECT_EQ(PdfPages("out.pdf"), pages);
    const std::string info = PdfInfo("out.pdf");
    EXPECT_NE(info.find("612 x 792 pts"), std::string::npos) << info;
    const std::vector<std::string> text = PdfText("out.pdf");
    ASSERT_EQ(int(text.size()), pages);
    for (int p = 0; p < pages; ++p) {
        const std::string& t = text[size_t(p)];
        EXPECT_NE(t.find("Page " + std::to_string(p + 1) + " of BUDGET.WKS"), std::string::npos) << t;
        EXPECT_NE(t.find("TITLE ROW"), std::string::npos) << p;
        EXPECT_NE(t.find("left"), std::string::npos) << p;
        EXPECT_NE(t.find("right"), std::string::npos) << p;
        const TPageSpan& span = PageSpans[size_t(p)];
        for (int r : {span.firstRow, span.lastRow}) {
            EXPECT_NE(t.find("Item" + std::to_string(r)), std::string::npos) << p << " " << r;
            EXPECT_NE(t.find(std::to_string(r * 10)), std::string::npos) << p << " " << r;
        }
        if (p > 0) { EXPECT_EQ(t.find("Item" + std::to_string(PageSpans[size_t(p - 1)].lastRow) + " "), std::string::npos); }
    }
    // The footer's two parts sit at the left and the right of one line.
    const std::string& last = text.back();
    const size_t l = last.rfind("left"), r = last.rfind("right");
    ASSERT_NE(l, std::string::npos);
    EXPECT_EQ(last.find('\n', l), last.find('\n', r));
    EXPECT_GT(r - l, 40u);
}

TEST_F(PrintEngineTest, OnePageOfSeveralAndAPagePastTheEnd) {
    Block(200, 2);
    const int pages = PrintSinglePage(0, 2);
    ASSERT_GE(pages, 3);
    EXPECT_EQ(PdfPages("out.pdf"), 1);
    const std::vector<std::string> text = PdfText("out.pdf");
    ASSERT_EQ(text.size(), 1u);
    EXPECT_NE(text[0].find("R" + std::to_string(PageSpans[1].firstRow + 1) + "C1"), std::string::npos);
    EXPECT_EQ(text[0].find("R1C1 "), std::string::npos);
    // Printing page 5 of a 3-page range prints nothing and ends without error.
    UsePdf("none.pdf");
    Block(3, 2);
    for (int r = 3; r < 200; ++r) Put(" ", r, 0);
    ActiveSettings.ranges[RngPrint] = Rng(0, 0, 1, 2);
    EXPECT_EQ(PrintSinglePage(1, 5), 1);
    EXPECT_FALSE(QFile::exists(QString::fromStdString(Path("none.pdf"))));
    EXPECT_TRUE(host.errors.empty());
}

TEST_F(PrintEngineTest, MonochromeAndGridStateIsOnlyHeldWhileALayoutRuns) {
    Block(5, 2);
    PrintGrid = true;
    PrintMono = 1;
    bool monoSeen = false, frameSeen = false;
    // The second turn of the event loop comes with the first row.
    QTimer::singleShot(0, [&] {
        QTimer::singleShot(0, [&] {
            monoSeen = MonoOutput;
            frameSeen = sheet->Painter.PrintFrame;
        });
    });
    EXPECT_EQ(PrintSheetRange(false), 1);
    EXPECT_TRUE(monoSeen);
    EXPECT_TRUE(frameSeen);
    EXPECT_FALSE(MonoOutput);
    EXPECT_FALSE(sheet->Painter.PrintFrame);
}

TEST_F(PrintEngineTest, TheAbortFormShowsProgressAndItsButtonEndsTheJob) {
    Block(400, 2);
    InstalledPrinters = [] { return QStringList{QStringLiteral("Office PDF")}; };
    PrinterChoice = QStringLiteral("Office PDF");
    QString shownName;
    QString gaugeText;
    // Pressed once the first row is laid out.
    QTimer press;
    OnAbortForm(press, [] { return PrintState.PrintLine >= 1; }, [&](TAbortForm& f) {
        shownName = f.Label4->text();
        gaugeText = f.Label1->text();
        f.BitBtn1->click();
    });
    const int pages = PrintSheetRange(false);
    EXPECT_TRUE(PrintAbort);
    EXPECT_EQ(pages, 1); // ended before the next row
    EXPECT_EQ(shownName, QStringLiteral("Office PDF"));
    EXPECT_EQ(gaugeText, QStringLiteral("Page: 1"));
    for (QWidget* w : QApplication::topLevelWidgets()) EXPECT_EQ(dynamic_cast<TAbortForm*>(w), nullptr);
}

// The button is the form's cancel button: Escape presses it, and the form
// stays up until the job has ended.
TEST_F(PrintEngineTest, EscapeOnTheAbortFormAbortsTheJob) {
    Block(400, 2);
    bool shownAfter = false;
    QTimer press;
    OnAbortForm(press, [] { return PrintState.PrintLine >= 1; }, [&](TAbortForm& f) {
        QTest::keyClick(&f, Qt::Key_Escape);
        shownAfter = f.isVisible();
    });
    EXPECT_EQ(PrintSheetRange(false), 1);
    EXPECT_TRUE(PrintAbort);
    EXPECT_TRUE(shownAfter);
}

TEST_F(PrintEngineTest, AMissingPrinterIsReportedNotHungOn) {
    Block(5, 2);
    // Chosen while it was installed, gone by the time of printing.
    InstalledPrinters = [] { return QStringList{QStringLiteral("Office")}; };
    PrinterChoice = QStringLiteral("Gone Printer 7");
    PrintSheetRange(false);
    ASSERT_EQ(host.errors.size(), 1u);
    EXPECT_EQ(host.errors[0], "Error:Printer not found: Gone Printer 7");
    host.errors.clear();
    PrintNamedGraph(0);
    ASSERT_EQ(host.errors.size(), 1u);
    EXPECT_EQ(host.errors[0], "Error:Printer not found: Gone Printer 7");
}

std::vector<std::string> Lines(const std::string& path) {
    std::ifstream in(path);
    std::vector<std::string> lines;
    for (std::string l; std::getline(in, l);) lines.push_back(l);
    return lines;
}

// Targets that cannot take a new file: a folder that is a regular file, a
// folder that is not there, a read-only file and a FIFO (never opened: it
// would hold the program). Each with the reason a failed write gives.
class UnwritableTargets {
public:
    // path names a file of the test's folder.
    explicit UnwritableTargets(const std::function<std::string(const std::string&)>& path) : fifo_(path("fifo.out")) {
        std::ofstream(path("plain")) << "a file, no folder";
        std::ofstream(path("readonly.out")) << "the old contents";
        fs::permissions(path("readonly.out"), fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
        cases_ = {
            {"a folder that is a file", path("plain/sheet.out"), "Not a directory; nothing was written"},
            {"a missing folder", path("no/such/dir/sheet.out"), "No such file or directory; nothing was written"},
            {"a read-only file", path("readonly.out"), "Permission denied; the old file was kept"},
            {"a FIFO", fifo_.Path(), "is not a regular file"},
        };
    }
    struct Case {
        const char* what;
        std::string file, reason; // and what the name holds now
    };
    const std::vector<Case>& Cases() const { return cases_; }
    // The read-only file as it was, and the FIFO never opened.
    void ExpectKept(const std::string& readOnly) const {
        EXPECT_EQ(Lines(readOnly), std::vector<std::string>{"the old contents"});
        EXPECT_FALSE(fifo_.Fired()) << "the FIFO was opened";
    }

private:
    test::TFifoWatchdog fifo_;
    std::vector<Case> cases_;
};

// A PDF whose file cannot be made says which file and why, whichever command
// prints: nothing of the printer failed. No file is left beside the target,
// and the next job prints.
TEST_F(PrintEngineTest, APdfWhoseFileCannotBeMadeSaysWhichAndWhy) {
    Block(5, 2);
    const UnwritableTargets targets([this](const std::string& f) { return Path(f); });
    for (const auto& c : targets.Cases()) {
        host.errors.clear();
        printer->setOutputFileName(QString::fromStdString(c.file));
        PrintSheetRange(false);
        PrintGraph(50, 50, 50, 50, 100);
        EXPECT_EQ(host.errors, std::vector<std::string>(2, "Error:Cannot write " + c.file + ": " + c.reason)) << c.what;
        EXPECT_EQ(printer->printerState(), QPrinter::Idle) << c.what;
    }
    targets.ExpectKept(Path("readonly.out"));
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::System),
              (QStringList{QStringLiteral("fifo.out"), QStringLiteral("plain"), QStringLiteral("readonly.out")}));
    host.errors.clear();
    UsePdf("good.pdf");
    PrintSheetRange(false);
    EXPECT_EQ(PdfPages("good.pdf"), 1);
    EXPECT_TRUE(host.errors.empty());
}

TEST_F(PrintEngineTest, PrintToFileWritesFixedWidthRowsWithoutTrailingBlanks) {
    Put("Name", 0, 0);
    Put("\"Qty", 0, 1);
    Put("Apple", 1, 0);
    Put("12", 1, 1);
    Put("^mid", 2, 1);
    const std::string file = Path("sheet.prn");
    ASSERT_TRUE(PrintRangeToFile(file, Rng(0, 0, 1, 3)));
    const std::vector<std::string> lines = Lines(file);
    ASSERT_EQ(lines.size(), 4u);
    std::string row;
    for (int r = 0; r < 4; ++r) {
        RowAsText(row, r, 0, 1);
        row.erase(row.find_last_not_of(' ') + 1);
        EXPECT_EQ(lines[size_t(r)], row) << r;
        EXPECT_TRUE(lines[size_t(r)].empty() || lines[size_t(r)].back() != ' ');
    }
    // Columns are their width in characters plus 2 wide: "Qty" ends column B one short of its edge.
    const int w = host.ColumnWidthChars(0) + 2;
    EXPECT_EQ(lines[0].substr(0, 4), "Name");
    EXPECT_EQ(lines[0].find("Qty"), size_t(2 * w - 4));
    EXPECT_EQ(lines[0].size(), size_t(2 * w - 1));
    EXPECT_EQ(lines[2].find("mid"), size_t(w + (w - 3) / 2));
    EXPECT_NE(lines[1].find("12"), std::string::npos);
    EXPECT_EQ(lines[3], "");
    // An empty range writes nothing.
    EXPECT_TRUE(PrintRangeToFile(Path("empty.prn"), TRangeRec{}));
    EXPECT_FALSE(QFile::exists(QString::fromStdString(Path("empty.prn"))));
}

// A file that cannot be made says which and why, and whether an old file
// stands there, untouched; nothing is left beside it.
TEST_F(PrintEngineTest, PrintToFileThatCannotBeMadeSaysWhyAndWhatWasKept) {
    Block(3, 2);
    const UnwritableTargets targets([this](const std::string& f) { return Path(f); });
    for (const auto& c : targets.Cases()) {
        host.errors.clear();
        CalcError = 0;
        EXPECT_FALSE(PrintRangeToFile(c.file, Rng(0, 0, 1, 2))) << c.what;
        EXPECT_NE(CalcError, 0) << c.what;
        EXPECT_EQ(host.errors, std::vector<std::string>{"Error:Cannot write " + c.file + ": " + c.reason}) << c.what;
    }
    targets.ExpectKept(Path("readonly.out"));
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::System),
              (QStringList{QStringLiteral("fifo.out"), QStringLiteral("plain"), QStringLiteral("readonly.out")}));
}

// A write that fails half-way (a full disk; here a limit on the size of the
// files the process writes, which holds for root too) leaves the old file
// whole, or no file where there was none, and nothing beside it; the
// message counts no rows, for none of them is in a file.
TEST_F(PrintEngineTest, PrintToFileOnAFullDiskKeepsTheOldFileAndSaysSo) {
    for (int r = 0; r < 300; ++r) Put("row " + std::to_string(r + 1) + " of the new file", r, 0);
    const std::string file = Path("sheet.prn");
    for (const bool old : {true, false}) {
        if (old) std::ofstream(file) << "the old rows\n";
        host.errors.clear();
        CalcError = 0;
        rlimit saved{};
        ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
        rlimit small = saved;
        small.rlim_cur = 2048; // of some 3600 bytes
        const auto handler = std::signal(SIGXFSZ, SIG_IGN);
        ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
        const bool written = PrintRangeToFile(file, Rng(0, 0, 0, 299));
        setrlimit(RLIMIT_FSIZE, &saved);
        std::signal(SIGXFSZ, handler);
        EXPECT_FALSE(written) << old;
        EXPECT_NE(CalcError, 0) << old;
        EXPECT_EQ(host.errors, std::vector<std::string>{"Error:Cannot write " + file + ": File too large" +
                                                        (old ? "; the old file was kept" : "; nothing was written")})
            << old;
        EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), old ? QStringList{QStringLiteral("sheet.prn")} : QStringList())
            << old;
        if (old) {
            EXPECT_EQ(Lines(file), std::vector<std::string>{"the old rows"});
        }
        QFile::remove(QString::fromStdString(file));
    }
    // With room the new rows are written.
    host.errors.clear();
    EXPECT_TRUE(PrintRangeToFile(file, Rng(0, 0, 0, 299)));
    const std::vector<std::string> lines = Lines(file);
    ASSERT_EQ(lines.size(), 300u);
    EXPECT_EQ(lines[299].substr(0, 8), "row 300 ");
    EXPECT_TRUE(host.errors.empty());
}

// A date column of a dBase table (eight wide) prints to the text file as
// its ten characters, not as asterisks.
TEST_F(PrintEngineTest, PrintToFileShowsDatesOfAnImportedTable) {
    Put("'WHEN", 0, 0);
    Put("'N", 0, 1);
    PutCellNumber(1, 0, 40889);
    Put("7", 1, 1);
    RangeSetFormat(Rng(0, 0, 0, 1), 0x79);
    const std::string table = Path("dates.dbf");
    ASSERT_TRUE(DbfExport(Rng(0, 0, 1, 1), table));
    FreeAllCells();
    DbfImport(0, 0, table, 0, -1);
    ASSERT_EQ(CalcError, 0);
    const std::string file = Path("dates.prn");
    ASSERT_TRUE(PrintRangeToFile(file, Rng(0, 0, 1, 1)));
    const std::vector<std::string> lines = Lines(file);
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[1].substr(0, 10), "12/12/2011") << lines[1];
    EXPECT_EQ(lines[1].find('*'), std::string::npos) << lines[1];
    EXPECT_TRUE(host.errors.empty());
}

// A PDF that cannot be written whole (a full disk: here a limit on the size
// of the files the process writes) leaves the old file as it was and says
// why, whichever command printed; with room again the job replaces it.
TEST_F(PrintEngineTest, APdfOnAFullDiskKeepsTheOldFileAndSaysWhy) {
    Block(3000, 2);
    const struct {
        const char* what;
        std::function<void()> print;
    } cases[] = {
        {"the used area", [] { PrintSheetRange(false); }},
        {"a graph", [] { PrintGraph(50, 50, 50, 50, 100); }},
    };
    for (const auto& c : cases) {
        UsePdf("report.pdf");
        const std::string file = Path("report.pdf");
        {
            std::ofstream old(file);
            old << "the old report";
        }
        host.errors.clear();
        rlimit saved{};
        ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
        rlimit small = saved;
        small.rlim_cur = 4096;
        const auto handler = std::signal(SIGXFSZ, SIG_IGN);
        ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
        c.print();
        setrlimit(RLIMIT_FSIZE, &saved);
        std::signal(SIGXFSZ, handler);
        EXPECT_EQ(Lines(file), std::vector<std::string>{"the old report"}) << c.what;
        EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{QStringLiteral("report.pdf")}) << c.what;
        EXPECT_EQ(host.errors,
                  std::vector<std::string>{"Error:Cannot write " + file + ": File too large; the old file was kept"})
            << c.what;
        host.errors.clear();
        c.print();
        EXPECT_GT(PdfPages("report.pdf"), 0) << c.what;
        EXPECT_TRUE(host.errors.empty()) << c.what;
    }
    EXPECT_GE(PdfPages("report.pdf"), 1);
    PrintSheetRange(false);
    EXPECT_GE(PdfPages("report.pdf"), 50); // a long job: 3000 rows
}

// The PDF file printer: a PDF printer without a file of its own.
class PdfFilePrinterTest : public PrintTest {
protected:
    void SetUp() override {
        PrintTest::SetUp();
        printer->setOutputFileName(QString());
        printer->setPageOrientation(QPageLayout::Landscape);
        ASSERT_EQ(printer->outputFormat(), QPrinter::PdfFormat);
        asker = AskPdfFileName;
        // Each answer in turn; Cancel for a cancelled question.
        AskPdfFileName = [this](std::string& name) {
            ++asked;
            if (answers.empty() || answers.front() == Cancel) return false;
            name = answers.front();
            answers.erase(answers.begin());
            return true;
        };
    }
    void TearDown() override {
        AskPdfFileName = asker;
        PrintTest::TearDown();
    }
    // The printer as it was before the job: idle, without a file, with its page.
    void ExpectReadyForTheNextJob() {
        EXPECT_EQ(printer->printerState(), QPrinter::Idle);
        EXPECT_TRUE(printer->outputFileName().isEmpty());
        EXPECT_EQ(printer->outputFormat(), QPrinter::PdfFormat);
        EXPECT_EQ(printer->pageLayout().orientation(), QPageLayout::Landscape);
    }
    QStringList Files() const { return QDir(dir.path()).entryList(QDir::Files); }

    static constexpr const char* Cancel = "<cancel>";
    std::function<bool(std::string&)> asker;
    std::vector<std::string> answers;
    int asked = 0;
};

// Every job asks where its PDF goes, whichever command prints.
TEST_F(PdfFilePrinterTest, EveryJobAsksForItsFile) {
    Block(3, 2);
    const struct {
        const char* what;
        std::function<void()> print;
    } cases[] = {
        {"the used area", [] { PrintSheetRange(false); }},
        {"the print range", [] { PrintSheetRange(true); }},
        {"one page", [] { PrintSinglePage(0, 1); }},
        {"the current graph", [] { PrintNamedGraph(0); }},
        {"a graph on one page", [] { PrintGraph(50, 50, 50, 50, 100); }},
        {"the graph window's Quick Print", [] { TGraphView().QuickPrint(); }},
    };
    ActiveSettings.ranges[RngPrint] = Rng(0, 0, 1, 2);
    int n = 0;
    for (const auto& c : cases) {
        const std::string file = "job" + std::to_string(++n) + ".pdf";
        answers = {Path(file)};
        c.print();
        EXPECT_EQ(asked, n) << c.what;
        EXPECT_EQ(PdfPages(file), 1) << c.what;
        EXPECT_NE(PdfInfo(file).find("792 x 612"), std::string::npos) << c.what;
        ExpectReadyForTheNextJob();
    }
    EXPECT_TRUE(host.errors.empty());
    EXPECT_EQ(Files().size(), std::size(cases)); // no temporary file is left
}

// A cancelled question prints nothing and says nothing; the printer is left
// ready, so the next print works.
TEST_F(PdfFilePrinterTest, ACancelledOrEmptyAnswerPrintsNothingAndTheNextPrintWorks) {
    Block(3, 2);
    for (const std::string answer : {Cancel, ""}) {
        answers = {answer};
        PrintSheetRange(false);
        PrintGraph(50, 50, 50, 50, 100);
        ExpectReadyForTheNextJob();
    }
    EXPECT_EQ(asked, 4);
    EXPECT_TRUE(Files().isEmpty());
    EXPECT_TRUE(host.errors.empty());
    answers = {Path("after.pdf")};
    PrintSheetRange(false);
    EXPECT_EQ(PdfPages("after.pdf"), 1);
    EXPECT_TRUE(host.errors.empty());
}

// A file that cannot be written says so, and the next job writes its file.
TEST_F(PdfFilePrinterTest, AFileThatCannotBeWrittenSaysSoAndTheNextJobWorks) {
    Block(3, 2);
    answers = {Path("no/such/dir/out.pdf"), Path("no/such/dir/graph.pdf"), Path("good.pdf")};
    PrintSheetRange(false);
    PrintGraph(50, 50, 50, 50, 100);
    ExpectReadyForTheNextJob();
    EXPECT_EQ(host.errors, (std::vector<std::string>{
                               "Error:Cannot write " + Path("no/such/dir/out.pdf") +
                                   ": No such file or directory; nothing was written",
                               "Error:Cannot write " + Path("no/such/dir/graph.pdf") +
                                   ": No such file or directory; nothing was written"}));
    PrintNamedGraph(0);
    EXPECT_EQ(PdfPages("good.pdf"), 1);
    EXPECT_EQ(host.errors.size(), 2u);
}

// An aborted job leaves no partial PDF, and the file it was to replace stays whole.
TEST_F(PdfFilePrinterTest, AnAbortedJobKeepsTheOldFileAndNoPartOfTheNew) {
    Block(3, 2);
    answers = {Path("report.pdf")};
    PrintSheetRange(false);
    ASSERT_EQ(PdfPages("report.pdf"), 1);
    QFile old(QString::fromStdString(Path("report.pdf")));
    ASSERT_TRUE(old.open(QIODevice::ReadOnly));
    const QByteArray before = old.readAll();
    old.close();

    Block(400, 2);
    QTimer press;
    OnAbortForm(press, [] { return PrintState.PrintPage >= 3; }, [](TAbortForm& f) { f.BitBtn1->click(); });
    answers = {Path("report.pdf")};
    EXPECT_EQ(PrintSheetRange(false), 3);
    ASSERT_TRUE(old.open(QIODevice::ReadOnly));
    EXPECT_EQ(old.readAll(), before);
    EXPECT_EQ(Files(), QStringList{QStringLiteral("report.pdf")});
    ExpectReadyForTheNextJob();
}

} // namespace
} // namespace krv::test

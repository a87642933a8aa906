// Macros in the real program on a virtual X display: a worksheet holding a
// macro in cells opens at start; Ctrl+A runs the macro named "\A", which
// types values and a formula into cells and saves through the File menu;
// a range named AUTOEXEC runs by itself when the worksheet opens. Menu
// letters are typed as they are underlined, in lower case. The saved
// file is read back here, record by record.
#include <QProcess>
#include <csignal>
#include <sys/resource.h>

#include "tests/app/sheet_session.h"

namespace {

using namespace krv::test;

class MacroE2E : public SheetSession {
protected:
    // The macro's lines in column H from row 1 (an empty line leaves its cell
    // empty), the range names on them, and numberRows numbers down column A.
    void PrepareHome() override {
        // %HOME% stands for the program directory, known only now.
        for (std::string& line : lines)
            for (size_t at; (at = line.find("%HOME%")) != std::string::npos;)
                line.replace(at, 6, home.toStdString());
        for (size_t i = 0; i < lines.size(); ++i)
            if (!lines[i].empty()) Label(7, int(i), "'" + lines[i]);
        for (int row = 0; row < numberRows; ++row) Integer(0, row, row + 1);
        for (const auto& [macro, row] : names) Name(macro, 7, row, 7, row);
        SheetSession::PrepareHome();
    }

    QByteArray ReadHomeFile(const char* file) {
        QFile in(home + QLatin1Char('/') + QLatin1String(file));
        return in.open(QIODevice::ReadOnly) ? in.readAll() : QByteArray();
    }
    std::string Tool(const char* program, const QStringList& args) {
        return Run(QLatin1String(program), args).toStdString();
    }

    // The saved number of a cell; -1 while the file does not hold it.
    double Saved(int col, int row) {
        SavedSheet saved;
        if (!saved.Read(StartFile())) return -1;
        const double v = saved.Number(col, row);
        return std::isnan(v) ? -1 : v;
    }
    // Processor time the program has used, in clock ticks.
    long CpuTicks() {
        QFile stat(QStringLiteral("/proc/%1/stat").arg(korvel.processId()));
        if (!stat.open(QIODevice::ReadOnly)) return -1;
        const QList<QByteArray> fields = stat.readAll().split(')').last().trimmed().split(' ');
        // utime and stime: fields 14 and 15, the 12th and 13th after the name.
        return fields.size() > 12 ? fields[11].toLong() + fields[12].toLong() : -1;
    }
    // Whether the program has stopped using the processor: it used next to
    // none of it over a moment, before the deadline.
    bool GoesIdle() {
        return WaitUntil([&] {
            const long before = CpuTicks();
            QThread::msleep(300);
            return CpuTicks() - before < 8;
        });
    }
    QStringList Shown(const char* title) { return ShownWindows(QLatin1String(title)); }
    std::string PdfText(const QString& pdf) { return Tool("pdftotext", {pdf, QStringLiteral("-")}); }
    QStringList HomeFiles() { return QDir(home).entryList(QDir::Files); }
    // The PDF file printer's file dialog, once it has the keys: the name
    // typed into it, and Return.
    void AnswerFileDialog(const QString& file) {
        ASSERT_TRUE(WaitForFocus("Print to PDF file")) << FocusedWindowName();
        fileDialog = FocusedWindow();
        Type(file.toStdString());
        Press(XK_Return);
    }

    XApi::Window fileDialog = 0;
    std::vector<std::string> lines;
    // Range names of single cells of column H: (name, row).
    std::vector<std::pair<std::string, int>> names;
    // A1, A2 ... hold 1, 2 ...
    int numberRows = 0;
};

TEST_F(MacroE2E, ControlARunsTheMacroThatEntersCellsAndSaves) {
    lines = {"{HOME}12~{DOWN}30~{DOWN}+A1+A2~", "{LET A5,7}/fs"};
    names = {{"\\A", 0}};
    StartProgram(QStringLiteral("krvmacro"));
    if (HasFatalFailure() || IsSkipped()) return;
    PressWithCtrl('a');
    const auto cells = SavedNumbers(4);
    EXPECT_EQ(cells.count({0, 0}) ? cells.at({0, 0}) : -1, 12);
    EXPECT_EQ(cells.count({0, 1}) ? cells.at({0, 1}) : -1, 30);
    EXPECT_EQ(cells.count({0, 2}) ? cells.at({0, 2}) : -1, 42);
    EXPECT_EQ(cells.count({0, 4}) ? cells.at({0, 4}) : -1, 7);
}

TEST_F(MacroE2E, AutoexecRunsWhenTheWorksheetOpens) {
    lines = {"{LET B1,99}{HOME}5~/fs"};
    names = {{"AUTOEXEC", 0}};
    StartProgram(QStringLiteral("krvautoexec"));
    if (HasFatalFailure() || IsSkipped()) return;
    const auto cells = SavedNumbers(2);
    EXPECT_EQ(cells.count({1, 0}) ? cells.at({1, 0}) : -1, 99);
    EXPECT_EQ(cells.count({0, 0}) ? cells.at({0, 0}) : -1, 5);
}

// One macro does what a user would do by hand: enters numbers, sorts them,
// writes a text file, makes a named graph, prints to a PDF file (the PDF
// printer asks for the file, and the test answers as a user would) and saves.
TEST_F(MacroE2E, AMacroSortsWritesATextFileMakesAGraphAndPrintsToPdf) {
    lines = {"{LET A1,5}{LET A2,3}{LET A3,9}{LET A4,1}{LET A5,7}",
             "{DATASORT A1..A5,A1,1,NUL,1,NUL,1,NUL,1}",
             "{OPEN 1,2,\"%HOME%/sorted.txt\"}{WRITELN 1,\"sorted\"}{WRITELN 1,\"done\"}{CLOSE 1}",
             "{GRAPHTYPE 2,\"B\"}{GRAPHSERIES 1,A1..A5}{GRAPHHEADING 0,\"Sorted\"}{GRAPHNAME 0,\"SORTED\"}",
             "{PRINTRANGE A1..A5}", "{FILESAVE}"};
    names = {{"\\A", 0}};
    StartProgram(QStringLiteral("krvmacroall"));
    if (HasFatalFailure() || IsSkipped()) return;
    PressWithCtrl('a');
    const QString pdf = home + QStringLiteral("/out.pdf");
    AnswerFileDialog(pdf);

    const auto cells = SavedNumbers(5);
    for (int row = 0; row < 5; ++row)
        EXPECT_EQ(cells.count({0, row}) ? cells.at({0, row}) : -1, 2 * row + 1) << "row " << row;
    EXPECT_EQ(ReadHomeFile("sorted.txt"), QByteArray("sorted\r\ndone\r\n"));
    EXPECT_TRUE(ReadHomeFile("AUTOEXEC.WKS").contains("SORTED"));

    const std::string info = Tool("pdfinfo", {pdf});
    EXPECT_NE(info.find("Pages:           1"), std::string::npos)
        << info << QDir(home).entryList().join(QLatin1Char(' ')).toStdString();
    std::string text = Tool("pdftotext", {pdf, QStringLiteral("-")});
    for (const char* number : {"1", "3", "5", "7", "9"}) EXPECT_NE(text.find(number), std::string::npos) << text;
    EXPECT_LT(text.find('1'), text.find('9')) << text;
}

// X sends Ctrl+Pause as the keysym Break. It stops an endless loop and a
// long DELAY; after each break the next macro runs (it saves, and counts
// its saves in D1) and the program is idle.
TEST_F(MacroE2E, ControlBreakStopsALoopAndALongDelay) {
    lines = {"{LET B1,B1+1}", "{BRANCH H1}", "", "{LET E1,1}{FILESAVE}{DELAY 600000}{LET C1,1}", "", "{LET D1,D1+1}/fs"};
    names = {{"\\A", 0}, {"\\J", 3}, {"\\K", 5}};
    StartProgram(QStringLiteral("krvbreak"));
    if (HasFatalFailure() || IsSkipped()) return;
    const long idle = CpuTicks();
    PressWithCtrl('a');
    ASSERT_TRUE(WaitUntil([&] { return CpuTicks() - idle > 50; })) << "the loop did not start";
    PressWithCtrl(XK_Pause);
    PressWithCtrl('k');
    ASSERT_TRUE(WaitUntil([&] { return Saved(3, 0) == 1; })) << "the loop still runs";
    const double counted = Saved(1, 0);
    EXPECT_GT(counted, 10);
    EXPECT_TRUE(GoesIdle()) << "the program still spins";

    // The delay begins once E1 is saved.
    PressWithCtrl('j');
    ASSERT_TRUE(WaitUntil([&] { return Saved(4, 0) == 1; })) << "the delay did not start";
    PressWithCtrl(XK_Pause);
    PressWithCtrl('k');
    ASSERT_TRUE(WaitUntil([&] { return Saved(3, 0) == 2; })) << "the delay still runs";
    EXPECT_EQ(Saved(2, 0), -1); // nothing after the DELAY ran
    EXPECT_EQ(Saved(1, 0), counted);
}

// File > Exit while a macro loops, answering No to saving: the macro stops
// and the program ends.
TEST_F(MacroE2E, ExitWhileAMacroRunsEndsTheProgram) {
    lines = {"{LET B1,B1+1}", "{BRANCH H1}"};
    names = {{"\\A", 0}};
    StartProgram(QStringLiteral("krvexit"));
    if (HasFatalFailure() || IsSkipped()) return;
    const long idle = CpuTicks();
    PressWithCtrl('a');
    ASSERT_TRUE(WaitUntil([&] { return CpuTicks() - idle > 50; })) << "the loop did not start";
    Type("/fx");
    ASSERT_TRUE(WaitForFocus("Confirm")) << FocusedWindowName();
    Press('n');
    EXPECT_TRUE(korvel.waitForFinished(15000)) << "the process keeps running";
    EXPECT_EQ(korvel.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(korvel.exitCode(), 0);
}

// With no printer installed the PDF file printer asks for a file for every
// job, and the file dialog confirms before a file is replaced.
TEST_F(MacroE2E, ThePdfFilePrinterAsksForEveryJobAndConfirmsAReplacement) {
    lines = {"{LET A1,111}{PRINTRANGE A1..A1}", "{LET A1,222}{PRINTRANGE A1..A1}",
             "{LET A1,333}{FILESAVE}{PRINTRANGE A1..A1}"};
    names = {{"\\A", 0}};
    StartProgram(QStringLiteral("krvpdfask"));
    if (HasFatalFailure() || IsSkipped()) return;
    const QString pdf = home + QStringLiteral("/out.pdf");
    PressWithCtrl('a');
    AnswerFileDialog(pdf);
    ASSERT_TRUE(WaitUntil([&] { return PdfText(pdf).find("111") != std::string::npos; }));
    // The second job asks again; No to replacing, then Cancel, prints nothing.
    AnswerFileDialog(pdf);
    // The question over the file dialog, which has the same title.
    ASSERT_TRUE(WaitUntil([&] { return Shown("Print to PDF file").size() == 2; }));
    ASSERT_TRUE(WaitUntil([&] { return FocusedWindow() != fileDialog; })) << "the question has no keyboard";
    ASSERT_TRUE(Settle());
    Press('n');
    // The question gone, the file dialog has the keys again.
    ASSERT_TRUE(WaitUntil([&] { return Shown("Print to PDF file").size() == 1; }));
    ASSERT_TRUE(WaitForFocus("Print to PDF file")) << "the keys went to: " << FocusedWindowName();
    Press(XK_Escape);
    ASSERT_TRUE(WaitUntil([&] { return Saved(0, 0) == 333; }));
    EXPECT_NE(PdfText(pdf).find("111"), std::string::npos);
    // The third asks again; Yes replaces the file.
    AnswerFileDialog(pdf);
    ASSERT_TRUE(WaitUntil([&] { return Shown("Print to PDF file").size() == 2; }));
    ASSERT_TRUE(WaitUntil([&] { return FocusedWindow() != fileDialog; })) << "the question has no keyboard";
    ASSERT_TRUE(Settle());
    Press('y');
    ASSERT_TRUE(WaitUntil([&] { return PdfText(pdf).find("333") != std::string::npos; })) << PdfText(pdf);
    EXPECT_EQ(PdfText(pdf).find("111"), std::string::npos);
    EXPECT_EQ(HomeFiles().filter(QStringLiteral(".pdf")), QStringList{QStringLiteral("out.pdf")});
}

// Quick Print in the graph window with no printer installed asks for the
// PDF's file; cancelled, it leaves the next prints working: Quick Print
// again, and PRINTGRAPH once the window has closed.
TEST_F(MacroE2E, QuickPrintWithNoPrinterAsksAndLeavesTheNextPrintWorking) {
    lines = {"{LET A1,3}{LET A2,5}{GRAPHTYPE 2,\"B\"}{GRAPHSERIES 0,A1..A2}{GRAPHSERIES 1,A1..A2}",
             "{GRAPHHEADING 0,\"Harvest\"}{GRAPHNAME 0,\"CROP\"}{GRAPHVIEW 1,0}", "{PRINTGRAPH \"CROP\"}"};
    names = {{"\\A", 0}};
    StartProgram(QStringLiteral("krvquick"));
    if (HasFatalFailure() || IsSkipped()) return;
    PressWithCtrl('a');
    // The graph window has the keyboard once shown.
    XApi::Window graph = 0;
    ASSERT_TRUE(WaitUntil([&] { return (graph = FocusedWindow()) != 0 && graph != frame; })) << "no graph window";
    auto quickPrint = [&] {
        ASSERT_TRUE(WaitUntil([&] { return FocusedWindow() == graph; })) << FocusedWindowName();
        ClickInWindow(QString::number(graph), 200, 150, "3");
        Press('p');
    };
    quickPrint();
    ASSERT_TRUE(WaitForFocus("Print to PDF file")) << "Quick Print asked nothing: " << FocusedWindowName();
    Press(XK_Escape);
    const QString quick = home + QStringLiteral("/quick.pdf");
    quickPrint();
    AnswerFileDialog(quick);
    ASSERT_TRUE(WaitUntil([&] { return PdfText(quick).find("Harvest") != std::string::npos; }));
    ASSERT_TRUE(WaitUntil([&] { return FocusedWindow() == graph; })) << FocusedWindowName();
    ASSERT_TRUE(Settle());
    Press(XK_Escape); // closes the graph window; the macro goes on
    const QString named = home + QStringLiteral("/named.pdf");
    AnswerFileDialog(named);
    ASSERT_TRUE(WaitUntil([&] { return PdfText(named).find("Harvest") != std::string::npos; }))
        << HomeFiles().join(QLatin1Char(' ')).toStdString() << " / " << FocusedWindowName();
    EXPECT_NE(Tool("pdfinfo", {named}).find("Pages:           1"), std::string::npos);
}

// An aborted print to a PDF file leaves no PDF of the pages done.
TEST_F(MacroE2E, AnAbortedPrintToPdfLeavesNoPartialFile) {
    // Every column band of 8000 rows: a job long enough to abort.
    lines = {"{PRINTRANGE A1..IV8000}{LET D1,1}{FILESAVE}"};
    names = {{"\\A", 0}};
    numberRows = 8000;
    StartProgram(QStringLiteral("krvabort"));
    if (HasFatalFailure() || IsSkipped()) return;
    const QString pdf = home + QStringLiteral("/long.pdf");
    PressWithCtrl('a');
    AnswerFileDialog(pdf);
    QString form;
    ASSERT_TRUE(WaitUntil([&] { return !(form = Shown("Printer Status").value(0)).isEmpty(); }));
    // The button fills the foot of the form: clicked once it is drawn, a
    // steady picture of more than one colour.
    QImage button;
    ASSERT_TRUE(WaitUntil([&] {
        const QImage now = GrabWindow(form, 20, 128, 220, 24);
        const bool drawn = now == button && CountColour(now, now.pixel(0, 0) & 0xFFFFFF) < now.width() * now.height();
        button = now;
        return drawn;
    })) << "no button";
    ClickInWindow(form, 130, 140);
    ASSERT_TRUE(WaitUntil([&] { return Saved(3, 0) == 1; })) << "the job was not aborted";
    EXPECT_EQ(HomeFiles().filter(QStringLiteral(".pdf")), QStringList()) << Tool("pdfinfo", {pdf});
}

// Print to File on a full disk (a limit on the size of the files the
// program writes, which holds for root too) keeps the old file whole.
TEST_F(MacroE2E, PrintToFileOnAFullDiskKeepsTheOldFile) {
    lines = {"{PRINTFILE \"%HOME%/sheet.prn\",A1..A8000}", "{LET D1,1}{FILESAVE}"};
    names = {{"\\A", 0}};
    numberRows = 8000;
    korvel.setChildProcessModifier([] {
        rlimit small{};
        getrlimit(RLIMIT_FSIZE, &small);
        small.rlim_cur = 32 * 1024;
        setrlimit(RLIMIT_FSIZE, &small);
        std::signal(SIGXFSZ, SIG_IGN);
    });
    StartProgram(QStringLiteral("krvfull"));
    if (HasFatalFailure() || IsSkipped()) return;
    const QString prn = home + QStringLiteral("/sheet.prn");
    {
        QFile old(prn);
        ASSERT_TRUE(old.open(QIODevice::WriteOnly));
        old.write("the old rows\n");
    }
    PressWithCtrl('a');
    // The message, then the macro stops: nothing was saved.
    ASSERT_TRUE(WaitUntil([&] { return Shown("KORVEL").size() == 2; }));
    EXPECT_TRUE(GoesIdle());
    EXPECT_EQ(Saved(3, 0), -1) << "the macro went on";
    EXPECT_EQ(ReadHomeFile("sheet.prn"), QByteArray("the old rows\n"));
    EXPECT_EQ(HomeFiles().filter(QStringLiteral("sheet.prn")), QStringList{QStringLiteral("sheet.prn")});
}

} // namespace

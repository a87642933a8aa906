// Macros in the real program on a virtual X display: a worksheet holding a
// macro in cells opens at start; Ctrl+A runs the macro named "\A", which
// types values and a formula into cells and saves through the File menu;
// a range named AUTOEXEC runs by itself when the worksheet opens. Menu
// letters are typed as they are underlined, in lower case. The saved
// file is read back here, record by record.
#include <QProcess>
#include <cstring>
#include <map>
#include <utility>

#include "tests/app/worksheet_bytes.h"
#include "tests/app/x_session.h"

namespace {

using namespace krv::test;

class MacroE2E : public XSession {
protected:
    void PrepareHome() override {
        // %HOME% stands for the program directory, known only now.
        for (std::string& line : lines)
            for (size_t at; (at = line.find("%HOME%")) != std::string::npos;)
                line.replace(at, 6, home.toStdString());
        Bytes f;
        Record(f, 0x00, Bytes("\x04\x04", 2));
        for (size_t i = 0; i < lines.size(); ++i) Record(f, 0x0F, Label(7, int(i), "'" + lines[i]));
        Record(f, 0x0B, Name(name, 7, 0, 7, 0));
        Record(f, 0x01, Bytes());
        QFile out(home + QStringLiteral("/AUTOEXEC.WKS"));
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(f);
    }
    std::map<std::pair<int, int>, double> SavedNumbers(size_t want) {
        return WaitForNumbers(home + QStringLiteral("/AUTOEXEC.WKS"), want);
    }

    QByteArray ReadHomeFile(const char* file) {
        QFile in(home + QLatin1Char('/') + QLatin1String(file));
        return in.open(QIODevice::ReadOnly) ? in.readAll() : QByteArray();
    }
    // Waits until the window with the keyboard is one whose title holds the text.
    bool WaitForFocus(const std::string& title) {
        QElapsedTimer t;
        t.start();
        while (t.elapsed() < 15000) {
            if (FocusedWindowName().find(title) != std::string::npos) return true;
            QThread::msleep(200);
        }
        return false;
    }
    static std::string Tool(const char* program, const QStringList& args) {
        QProcess p;
        p.start(QLatin1String(program), args);
        p.waitForFinished(20000);
        return p.readAllStandardOutput().toStdString();
    }

    std::vector<std::string> lines;
    std::string name;
};

TEST_F(MacroE2E, ControlARunsTheMacroThatEntersCellsAndSaves) {
    lines = {"{HOME}12~{DOWN}30~{DOWN}+A1+A2~", "{LET A5,7}/fs"};
    name = "\\A";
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
    name = "AUTOEXEC";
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
    name = "\\A";
    StartProgram(QStringLiteral("krvmacroall"));
    if (HasFatalFailure() || IsSkipped()) return;
    PressWithCtrl('a');
    ASSERT_TRUE(WaitForFocus("Save")) << FocusedWindowName();
    QThread::msleep(500);
    const QString pdf = home + QStringLiteral("/out.pdf");
    Type(pdf.toStdString());
    Press(XK_Return);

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

} // namespace

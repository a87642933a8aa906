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

#include "tests/app/x_session.h"

namespace {

using namespace krv::test;

using Bytes = QByteArray;

void Put16(Bytes& b, int v) {
    b.append(char(v & 0xFF));
    b.append(char((v >> 8) & 0xFF));
}
void Record(Bytes& out, int op, const Bytes& data) {
    Put16(out, op);
    Put16(out, int(data.size()));
    out.append(data);
}
Bytes Label(int col, int row, const std::string& text) {
    Bytes d;
    d.append(char(0x7F));
    Put16(d, col);
    Put16(d, row);
    d.append(text.c_str(), int(text.size()) + 1);
    return d;
}
Bytes Name(const std::string& name, int col1, int row1, int col2, int row2) {
    Bytes d(16, '\0');
    std::memcpy(d.data(), name.data(), name.size());
    for (int v : {col1, row1, col2, row2}) Put16(d, v);
    return d;
}

// The numbers of the cells of a worksheet file: integers, reals and formula values.
std::map<std::pair<int, int>, double> Numbers(const Bytes& file) {
    std::map<std::pair<int, int>, double> cells;
    auto u16 = [&](int at) { return int(uint8_t(file[at])) | int(uint8_t(file[at + 1])) << 8; };
    int pos = 0;
    while (pos + 4 <= file.size()) {
        const int op = u16(pos) & 0xFF, len = u16(pos + 2);
        const int data = pos + 4;
        if (data + len > file.size() || (op == 1 && len == 0)) break;
        if ((op == 0x0D || op == 0x0E || op == 0x10) && len >= 7) {
            const std::pair<int, int> at{u16(data + 1), u16(data + 3)};
            if (op == 0x0D) {
                cells[at] = int16_t(u16(data + 5));
            } else {
                double x;
                std::memcpy(&x, file.constData() + data + 5, 8);
                cells[at] = x;
            }
        }
        pos = data + len;
    }
    return cells;
}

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
    // Waits until the saved file holds the numbers, or gives up after a while.
    std::map<std::pair<int, int>, double> SavedNumbers(size_t want) {
        std::map<std::pair<int, int>, double> cells;
        WaitUntil([&] {
            cells = Numbers(ReadHomeFile("AUTOEXEC.WKS"));
            return cells.size() >= want;
        });
        return cells;
    }

    QByteArray ReadHomeFile(const char* file) {
        QFile in(home + QLatin1Char('/') + QLatin1String(file));
        return in.open(QIODevice::ReadOnly) ? in.readAll() : QByteArray();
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
    ASSERT_TRUE(WaitForFocus("Save As")) << FocusedWindowName();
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

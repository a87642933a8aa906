// The real program on a virtual X display with no window manager: a click
// on a window that a dialog keeps from the user leaves the keys with the
// dialog, and once the dialog closes they go to the sheet.
#include "tests/app/sheet_session.h"

namespace {

using namespace krv::test;

class WindowFocusE2E : public SheetSession {
public:
    // A click on the main window's format bar (its Italic button), below the dialogs.
    void ClickFormatBar() { ClickMainWindowAt(1, 25, 98, 100); }
    // A click on the sheet's cells beside the dialogs.
    void ClickSheet() { ClickMainWindowAt(1, 5, 1, 4); }
};

struct ClickCase {
    const char* name;
    void (*click)(WindowFocusE2E& t);
};

void PrintTo(const ClickCase& c, std::ostream* os) { *os << c.name; }

class ClickBehindE2E : public WindowFocusE2E, public ::testing::WithParamInterface<ClickCase> {};

// Data > Fill disables the main window; after a click there the dialog
// still takes what is typed: the output cells, the start value and Alt+O
// fill A1..A3 from 5.
TEST_P(ClickBehindE2E, AClickOnTheMainWindowLeavesTheDataDialogTheKeys) {
    StartProgram(QStringLiteral("krvclickfill"));
    if (IsSkipped() || HasFatalFailure())
        return;
    Menu("df");
    ASSERT_TRUE(WaitForFocus("Data: FILL")) << FocusedWindowName();
    GetParam().click(*this);
    if (HasFatalFailure())
        return;
    EXPECT_EQ(FocusedWindowName(), "Data: FILL");
    PressWith(XK_Alt_L, 'u');
    Type("a1..a3");
    GetParam().click(*this);
    if (HasFatalFailure())
        return;
    PressWith(XK_Alt_L, 's');
    Press(XK_End);
    Press(XK_BackSpace);
    Type("5");
    PressWith(XK_Alt_L, 'o');
    ASSERT_TRUE(WaitForMainWindow()) << FocusedWindowName();
    const auto cells = Numbers(SaveAs("clickfill"));
    for (int row = 0; row < 3; ++row)
        EXPECT_EQ(cells.count({0, row}) ? cells.at({0, row}) : -1, 5 + row) << "row " << row;
}

INSTANTIATE_TEST_SUITE_P(Places, ClickBehindE2E,
                         ::testing::Values(ClickCase{"FormatBar", [](WindowFocusE2E& t) { t.ClickFormatBar(); }},
                                           ClickCase{"Sheet", [](WindowFocusE2E& t) { t.ClickSheet(); }}),
                         [](const ::testing::TestParamInfo<ClickCase>& info) { return std::string(info.param.name); });

struct FileDialogCase {
    const char* name;
    const char* letters;  // the menu letters that lead to the file dialog
    const char* through;  // the title of a dialog on the way, whose Alt+P goes on; or null
    const char* title;    // the file dialog's
    const char* fileName; // typed into it, in the program directory
    const char* written;  // the file it writes there; null: it opens the file named
};

void PrintTo(const FileDialogCase& c, std::ostream* os) { *os << c.name; }

class FileDialogE2E : public WindowFocusE2E, public ::testing::WithParamInterface<FileDialogCase> {
protected:
    // A worksheet to open: 9 in A2.
    void PrepareHome() override {
        QByteArray f, nine(1, char(0x7F));
        for (int v : {0, 1, 9})
            Put16(nine, v);
        Record(f, 0x00, QByteArray("\x04\x04", 2));
        Record(f, 0x0D, nine);
        Record(f, 0x01, QByteArray());
        QFile out(home + QStringLiteral("/other.wks"));
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(f);
    }
};

// A file dialog opened from the menus keeps the keys through a click on the
// main window below it, takes the file name typed, and once it has closed
// the keys go to the sheet: 7 typed there is in A1 of the sheet saved (the
// one opened, when the dialog opens one).
TEST_P(FileDialogE2E, KeysGoToTheSheetOnceTheFileDialogCloses) {
    const FileDialogCase& c = GetParam();
    StartProgram(QStringLiteral("krvfiledialog"));
    if (IsSkipped() || HasFatalFailure())
        return;
    Type("3"); // something to print
    Press(XK_Return);
    Menu(c.letters);
    if (c.through) {
        ASSERT_TRUE(WaitForFocus(c.through)) << FocusedWindowName();
        PressWith(XK_Alt_L, 'p');
    }
    ASSERT_TRUE(WaitForFocus(c.title)) << FocusedWindowName();
    ClickFormatBar();
    if (HasFatalFailure())
        return;
    EXPECT_TRUE(WaitForFocus(c.title, 3000)) << FocusedWindowName();
    Type(home.toStdString() + "/" + c.fileName);
    Press(XK_Return);
    if (c.written) {
        EXPECT_TRUE(WaitUntil([&] { return QFile::exists(home + QLatin1Char('/') + QLatin1String(c.written)); }))
            << "the file dialog did not take the name";
    }
    ASSERT_TRUE(WaitForMainWindow()) << FocusedWindowName();
    Type("7");
    Press(XK_Return);
    const auto cells = Numbers(SaveAs("after"));
    EXPECT_EQ(cells.count({0, 0}) ? cells.at({0, 0}) : -1, 7);
    EXPECT_EQ(cells.count({0, 1}) ? cells.at({0, 1}) : -1, c.written ? -1 : 9);
}

INSTANTIATE_TEST_SUITE_P(
    Dialogs, FileDialogE2E,
    ::testing::Values(FileDialogCase{"SaveAs", "fa", nullptr, "SAVE AS", "saved", "SAVED.WKS"},
                      FileDialogCase{"Open", "fo", nullptr, "OPEN", "other.wks", nullptr},
                      FileDialogCase{"PdfPrinter", "fp", "Print", "Print to", "printed.pdf", "printed.pdf"}),
    [](const ::testing::TestParamInfo<FileDialogCase>& info) { return std::string(info.param.name); });

} // namespace

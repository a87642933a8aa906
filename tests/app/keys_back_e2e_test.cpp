// The real program on a virtual X display with no window manager: where the
// keys go once a window, a menu or a box's list closes, where they start in a
// dialog that opens again or that a field's accelerator reaches, and a dialog
// that would outlive the sheet it works on.
#include "tests/app/sheet_session.h"

namespace {

using namespace krv::test;

class KeysBackE2E : public SheetSession {
public:
    void PressEsc() { Press(XK_Escape); }
    // The preview's Close button, in its tool row after the page buttons.
    void ClickPreviewClose(const QString& preview) { ClickInWindow(preview, 411, 20); }

protected:
    // The names a saved worksheet's name records hold, upper case as stored
    // (the first is the program's own, for the sheet's defaults).
    static QStringList Names(const QByteArray& bytes) {
        QStringList names;
        for (const auto& [op, body] : Records(bytes))
            if (op == 0x0B && body.size() >= 16)
                names << QString::fromLatin1(body.left(16).constData());
        return names;
    }
    // The format byte of a number cell, without its protection bit; -1 when
    // the cell holds no number.
    static int FormatOf(const QByteArray& bytes, int col, int row) {
        for (const auto& [op, body] : Records(bytes))
            if ((op == 0x0D || op == 0x0E) && body.size() >= 5 && CellOf(body) == std::pair{col, row})
                return uint8_t(body[0]) & 0x7F;
        return -1;
    }
    // The document title kept in the program's own records after the
    // worksheet stream; empty when there is none.
    static QByteArray Title(const QByteArray& bytes) {
        qsizetype at = 0;
        for (const auto& [op, body] : Records(bytes))
            at += 4 + body.size();
        for (const auto& [op, body] : Records(bytes.mid(at + 2)))
            if (op == 122)
                return body.left(body.indexOf('\0'));
        return {};
    }
};

struct PreviewCase {
    const char* name;
    void (*close)(KeysBackE2E& t, const QString& preview);
};

void PrintTo(const PreviewCase& c, std::ostream* os) { *os << c.name; }

class PreviewE2E : public KeysBackE2E, public ::testing::WithParamInterface<PreviewCase> {};

// The preview closed, the print dialog that opened it has the keys again:
// its Esc closes it, and what is typed then goes into the sheet.
TEST_P(PreviewE2E, ThePrintDialogHasTheKeysOnceThePreviewCloses) {
    StartProgram(QStringLiteral("krvpreviewkeys"));
    if (IsSkipped() || HasFatalFailure())
        return;
    Type("3"); // something to print
    Press(XK_Return);
    Menu("fp");
    ASSERT_TRUE(WaitForFocus("Print")) << FocusedWindowName();
    PressWith(XK_Alt_L, 'v');
    ASSERT_TRUE(WaitForFocus("Preview")) << FocusedWindowName();
    GetParam().close(*this, WindowId(QStringLiteral("^Preview$")));
    if (HasFatalFailure())
        return;
    ASSERT_TRUE(WaitUntil([&] { return ShownWindows(QStringLiteral("^Preview$")).isEmpty(); })) << "the preview stayed";
    EXPECT_TRUE(WaitForFocus("Print", 5000)) << "the keys went to \"" << FocusedWindowName() << "\"";
    Press(XK_Escape);
    ASSERT_TRUE(WaitForMainWindow()) << FocusedWindowName();
    Type("7");
    Press(XK_Return);
    const auto cells = Numbers(SaveAs("afterpreview"));
    EXPECT_EQ(cells.count({0, 0}) ? cells.at({0, 0}) : -1, 7);
}

INSTANTIATE_TEST_SUITE_P(
    Ways, PreviewE2E,
    ::testing::Values(PreviewCase{"Esc", [](KeysBackE2E& t, const QString&) { t.PressEsc(); }},
                      PreviewCase{"CloseButton", [](KeysBackE2E& t, const QString& p) { t.ClickPreviewClose(p); }}),
    [](const ::testing::TestParamInfo<PreviewCase>& info) { return std::string(info.param.name); });

class MenuEscE2E : public KeysBackE2E, public ::testing::WithParamInterface<char> {};

// Alt and a menu's letter, then Esc: the keys are the sheet's again as in
// READY. F5 opens the GOTO prompt, and the letters typed make an entry
// instead of opening the menus they name.
TEST_P(MenuEscE2E, EscFromAMenuGivesTheNextKeysToTheSheet) {
    StartProgram(QStringLiteral("krvmenuesc"));
    if (IsSkipped() || HasFatalFailure())
        return;
    Menu(std::string(1, GetParam()));
    Press(XK_Escape);
    // Keys sent before the program let the menu go would still reach the menu.
    ASSERT_TRUE(Settle());
    Press(XK_F5);
    Answer("c3");
    Type("abc");
    Press(XK_Return);
    SavedSheet saved;
    Menu("fa");
    SaveUnder("menuesc", saved);
    EXPECT_EQ(saved.Label(2, 2), "'abc");
    EXPECT_EQ(saved.Label(0, 0), "");
}

INSTANTIATE_TEST_SUITE_P(Menus, MenuEscE2E, ::testing::Values('e', 'f', 'd'),
                         [](const ::testing::TestParamInfo<char>& info) { return std::string(1, info.param); });

// Range > Name takes a name typed at once into its name field: Alt+C
// creates it for the selection.
TEST_F(KeysBackE2E, RangeNameTakesANameTypedAtOnce) {
    StartProgram(QStringLiteral("krvnamekeys"));
    if (IsSkipped() || HasFatalFailure())
        return;
    Menu("rn");
    ASSERT_TRUE(WaitForFocus("Range Name")) << FocusedWindowName();
    Type("price");
    PressWith(XK_Alt_L, 'c');
    PressWith(XK_Alt_L, 'o');
    ASSERT_TRUE(WaitForMainWindow()) << FocusedWindowName();
    EXPECT_TRUE(Names(SaveAs("named")).contains(QStringLiteral("PRICE"))) << "no name PRICE saved";
}

// A name created, Alt+N selects the name field's text: the next name typed
// replaces it instead of running on after it.
TEST_F(KeysBackE2E, AltNSelectsTheNameFieldAfterACreate) {
    StartProgram(QStringLiteral("krvnamesel"));
    if (IsSkipped() || HasFatalFailure())
        return;
    Menu("rn");
    ASSERT_TRUE(WaitForFocus("Range Name")) << FocusedWindowName();
    Type("total");
    PressWith(XK_Alt_L, 'c');
    PressWith(XK_Alt_L, 'n');
    Type("costs");
    PressWith(XK_Alt_L, 'c');
    PressWith(XK_Alt_L, 'o');
    ASSERT_TRUE(WaitForMainWindow()) << FocusedWindowName();
    const QStringList names = Names(SaveAs("twonames"));
    EXPECT_TRUE(names.contains(QStringLiteral("TOTAL"))) << names.join(u' ').toStdString();
    EXPECT_TRUE(names.contains(QStringLiteral("COSTS"))) << names.join(u' ').toStdString();
}

// The Fonts page of the graph settings closes on one Esc, as every other
// page does, and the keys are the sheet's again.
TEST_F(KeysBackE2E, OneEscClosesTheGraphFontsPage) {
    StartProgram(QStringLiteral("krvfontsesc"));
    if (IsSkipped() || HasFatalFailure())
        return;
    Menu("gf");
    ASSERT_TRUE(WaitForFocus("Fonts")) << FocusedWindowName();
    Press(XK_Escape);
    ASSERT_TRUE(WaitForMainWindow()) << "the keys stay with " << FocusedWindowName();
    Type("4");
    Press(XK_Return);
    const auto cells = Numbers(SaveAs("fontsesc"));
    EXPECT_EQ(cells.count({0, 0}) ? cells.at({0, 0}) : -1, 4);
}

// A choice in the format bar's number-format box gives the keys back to the
// sheet, as its typeface, size and colour boxes do: the number typed next is
// an entry in the cursor cell and Down moves the cursor.
TEST_F(KeysBackE2E, TheNumberFormatBoxGivesTheKeysBackToTheSheet) {
    StartProgram(QStringLiteral("krvformatbox"));
    if (IsSkipped() || HasFatalFailure())
        return;
    const int barY = WindowSize(QString::number(frame)).second - 13;
    const int box = BarControlX(barY, "Speed Format");
    ASSERT_GE(box, 0) << "no number-format box";
    ClickInWindow(QString::number(frame), box, barY);
    // The list drops above the box in a window of its own, which takes the keys.
    ASSERT_TRUE(WaitUntil([&] { return FocusedWindow() != frame && FocusedWindow() != 0; })) << "no list";
    const QString list = QString::number(FocusedWindow());
    const auto [w, h] = WindowSize(list);
    const int rows = 9, currency = 6; // "C2,Currency" among the settings file's formats
    const int rowHeight = (h - 4) / rows;
    ClickInWindow(list, w / 2, 2 + rowHeight * currency + rowHeight / 2);
    Type("99");
    Press(XK_Return);
    Press(XK_Down);
    Type("7");
    Press(XK_Return);
    const QByteArray saved = SaveAs("formatbox");
    const auto cells = Numbers(saved);
    EXPECT_EQ(cells.count({0, 0}) ? cells.at({0, 0}) : -1, 99);
    EXPECT_EQ(cells.count({0, 1}) ? cells.at({0, 1}) : -1, 7);
    EXPECT_EQ(FormatOf(saved, 0, 0), 0x22) << "A1 is not in currency with two places";
}

// Document Information closed by a click on Cancel and opened again starts
// in its title, not on Cancel: the title typed then is the one saved.
TEST_F(KeysBackE2E, DocumentInformationOpensAgainAtItsTitle) {
    StartProgram(QStringLiteral("krvdockeys"));
    if (IsSkipped() || HasFatalFailure())
        return;
    Menu("fd");
    ASSERT_TRUE(WaitForFocus("Document Info")) << FocusedWindowName();
    ClickInWindow(WindowId(QStringLiteral("^Document Info$")), 327, 236); // Cancel
    if (HasFatalFailure())
        return;
    ASSERT_TRUE(WaitForMainWindow()) << FocusedWindowName();
    Menu("fd");
    ASSERT_TRUE(WaitForFocus("Document Info")) << FocusedWindowName();
    Type("quarterplan");
    Press(XK_Tab);
    Type("first line");
    PressWith(XK_Alt_L, 'o');
    ASSERT_TRUE(WaitForMainWindow()) << FocusedWindowName();
    EXPECT_EQ(Title(SaveAs("titled")), QByteArray("quarterplan"));
}

// The width dialog left open beside a new sheet closes with it when Close
// All closes every sheet; the keys go back to the main window.
TEST_F(KeysBackE2E, TheWidthDialogClosesWithTheSheets) {
    StartProgram(QStringLiteral("krvwidthgone"));
    if (IsSkipped() || HasFatalFailure())
        return;
    Menu("fn");
    Type("1");
    Press(XK_Return);
    Menu("sc");
    ASSERT_TRUE(WaitForFocus("Width")) << FocusedWindowName();
    ClickMainWindowAt(1, 5, 1, 3);
    if (HasFatalFailure())
        return;
    ASSERT_FALSE(ShownWindows(QStringLiteral("Width or Height")).isEmpty()) << "the dialog went with the click";
    Menu("wl");
    ASSERT_TRUE(WaitForFocus("Confirm")) << FocusedWindowName();
    PressWith(XK_Alt_L, 'n');
    EXPECT_TRUE(WaitUntil([&] { return ShownWindows(QStringLiteral("Width or Height")).isEmpty(); }, 5000))
        << "the width dialog outlived its sheet";
    EXPECT_TRUE(WaitForMainWindow()) << FocusedWindowName();
}

} // namespace

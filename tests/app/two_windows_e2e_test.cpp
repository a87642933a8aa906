// Two worksheet windows in the real program on a virtual X display: Close
// All asks once for a changed sheet shown in two windows; the GOTO, MACRO
// and Copy prompts work in the window they were started from, however it
// came to the front; an open that stops on a damaged file leaves no file
// name in the caption, so that the window cannot pass for the file.
#include "engine/formula/function_catalogue.h"
#include "tests/app/sheet_session.h"

namespace {

using namespace krv::test;

class TwoWindowsE2E : public SheetSession {
protected:
    bool ConfirmShown() {
        return WaitUntil([&] { return FocusedWindowName() == "Confirm"; }) && Settle();
    }
};

TEST_F(TwoWindowsE2E, CloseAllAsksOnceForAChangedSheetInTwoWindows) {
    StartProgram(QStringLiteral("krvcloseall"));
    if (IsSkipped() || HasFatalFailure())
        return;
    Type("1");
    Press(XK_Return);
    Menu("wn"); // Window > New View
    Menu("wl"); // Window > Close All
    ASSERT_TRUE(ConfirmShown()) << "Close All closed the changed sheet without asking";
    Press(XK_Return); // Yes: the sheet has no name yet
    SavedSheet saved;
    SaveUnder("book", saved);
    EXPECT_EQ(saved.Number(0, 0), 1);
    // Close All goes on from the save to the second window at once: a
    // question for it would be up once the program has taken in the keys.
    EXPECT_TRUE(WaitForMainWindow()) << FocusedWindowName();
    EXPECT_EQ(ShownWindows(QStringLiteral("^Confirm$")), QStringList()) << "asked a second time for the same sheet";
}

class PromptE2E;

struct PromptCase {
    const char* name;
    bool fromWindowMenu; // the second window comes to the front through Window > 2, else File > New
    void (*answer)(PromptE2E& t);
    double number; // what B3 of the second sheet holds afterwards, or
    const char* label;
};

void PrintTo(const PromptCase& c, std::ostream* os) { *os << c.name; }

// The cases type through the session's keys.
class PromptE2E : public TwoWindowsE2E, public ::testing::WithParamInterface<PromptCase> {
public:
    using XSession::Answer;
    using XSession::Menu;
    using XSession::Press;
    using XSession::Type;
    using XSession::WaitForFocus;
};

TEST_P(PromptE2E, PromptsWorkInTheWindowTheyWereStartedFrom) {
    const PromptCase& c = GetParam();
    StartProgram(QStringLiteral("krvprompt"));
    if (IsSkipped() || HasFatalFailure())
        return;
    Type("5"); // A1 of the first sheet
    Press(XK_Return);
    Menu("fn");
    if (c.fromWindowMenu) {
        Menu("w1");
        Menu("w2");
    }
    c.answer(*this); // ends with Save As opened
    SavedSheet saved;
    SaveUnder("result", saved);
    EXPECT_NE(saved.Number(0, 0), 5) << "the first sheet was the one in front";
    if (c.label)
        EXPECT_EQ(saved.Label(1, 2), c.label);
    else
        EXPECT_EQ(saved.Number(1, 2), c.number);
}

void GotoAndType(PromptE2E& t) {
    t.Press(XK_F5);
    t.Answer("b3");
    t.Type("two");
    t.Press(XK_Return);
    t.Menu("fa");
}

// A macro in A5 that types "two" into the cursor cell, B3, run from the MACRO
// prompt. It opens Save As itself, so that its keys are all played by then.
void RunMacroFromThePrompt(PromptE2E& t) {
    for (int i = 0; i < 4; ++i)
        t.Press(XK_Down);
    t.Type("two~/fa");
    t.Press(XK_Return);
    t.Press(XK_Up);
    t.Press(XK_Up);
    t.Press(XK_Right);
    t.Press(XK_F3);
    t.Answer("a5");
}

void CopyA1ToB3(PromptE2E& t) {
    t.Type("7");
    t.Press(XK_Return);
    t.Menu("c");
    t.Answer("a1");
    t.Answer("b3");
    t.Menu("fa");
}

INSTANTIATE_TEST_SUITE_P(
    Prompts, PromptE2E,
    ::testing::Values(PromptCase{"GotoAfterNew", false, GotoAndType, 0, "'two"},
                      PromptCase{"GotoAfterWindowMenu", true, GotoAndType, 0, "'two"},
                      PromptCase{"MacroAfterNew", false, RunMacroFromThePrompt, 0, "'two"},
                      PromptCase{"MacroAfterWindowMenu", true, RunMacroFromThePrompt, 0, "'two"},
                      PromptCase{"CopyAfterNew", false, CopyA1ToB3, 7, nullptr},
                      PromptCase{"CopyAfterWindowMenu", true, CopyA1ToB3, 7, nullptr}),
    [](const ::testing::TestParamInfo<PromptCase>& info) { return std::string(info.param.name); });

class PromptHeldE2E;

struct HeldCase {
    const char* name;
    void (*leave)(PromptHeldE2E& t); // tries to take the pointing into the other window
};

void PrintTo(const HeldCase& c, std::ostream* os) { *os << c.name; }

class PromptHeldE2E : public TwoWindowsE2E, public ::testing::WithParamInterface<HeldCase> {
public:
    using XSession::Menu;
    using XSession::Press;
    using XSession::PressWithCtrl;
    // A click on the cells of the first window, which the tiling puts on the right.
    void ClickFirstWindow() { ClickMainWindowAt(3, 4, 1, 2); }
};

// The first sheet holds 42 in A1; in the second, 5 in A1 is copied by the
// menu bar's Copy to the cell two rows down from where the TO prompt points.
// However the user tries to move into the first window meanwhile, the prompt
// stays in the second: the copy lands in its A3, and it is the second sheet
// that is in front (and saved) afterwards.
TEST_P(PromptHeldE2E, ARangePromptStaysInItsWindow) {
    Integer(0, 0, 42);
    StartProgram(QStringLiteral("krvheld"));
    if (IsSkipped() || HasFatalFailure())
        return;
    // The first sheet's cursor on C10: pointing there would copy to C12.
    Press(XK_F5);
    Answer("c10");
    Menu("fn");
    Menu("wt"); // Window > Tile
    Type("5");
    Press(XK_Return);
    Menu("c");
    Press(XK_Return); // From A1
    GetParam().leave(*this);
    if (HasFatalFailure())
        return;
    Press(XK_Down);
    Press(XK_Down);
    Press(XK_Return); // TO A3
    SavedSheet saved;
    Menu("fa");
    SaveUnder("held", saved);
    EXPECT_EQ(saved.Number(0, 0), 5) << "the first sheet came to the front";
    EXPECT_EQ(saved.Number(0, 2), 5) << "the copy did not land in the pointed cell";
}

INSTANTIATE_TEST_SUITE_P(
    Ways, PromptHeldE2E,
    ::testing::Values(HeldCase{"F7", [](PromptHeldE2E& t) { t.Press(0xffc4); }},
                      HeldCase{"CtrlF6", [](PromptHeldE2E& t) { t.PressWithCtrl(0xffc3); }},
                      HeldCase{"CtrlTab", [](PromptHeldE2E& t) { t.PressWithCtrl(XK_Tab); }},
                      HeldCase{"WindowMenu", [](PromptHeldE2E& t) { t.Menu("w1"); }},
                      HeldCase{"Click", [](PromptHeldE2E& t) { t.ClickFirstWindow(); }}),
    [](const ::testing::TestParamInfo<HeldCase>& info) { return std::string(info.param.name); });

// Worksheet files that stop the reader half way.
QByteArray RecordOf(int op, const QByteArray& data) {
    QByteArray r;
    Record(r, op, data);
    return r;
}
QByteArray Word(int v) {
    QByteArray b;
    Put16(b, v);
    return b;
}

// A cell record whose length claims more than the file holds.
QByteArray CutFile() {
    return RecordOf(0, QByteArray("\x04\x04", 2)) + RecordOf(0x0D, QByteArray(1, '\xFF') + Word(0) + Word(0) + Word(1)) +
           Word(0x0F) + Word(40) + QByteArray(1, '\xFF');
}
// @SUM(A1..IV8192): more cells than the pool holds.
QByteArray FullPoolFile() {
    const QByteArray code = QByteArray(1, char(krv::OpRange)) + Word(255) + Word(8191) + Word(0) + Word(0) +
                            QByteArray(1, char(krv::LookupFunction("SUM"))) + QByteArray(1, 1) +
                            QByteArray(1, char(krv::OpEnd));
    return RecordOf(0, QByteArray("\x04\x04", 2)) +
           RecordOf(0x10, QByteArray(1, '\xFF') + Word(0) + Word(100) + QByteArray(8, '\0') + Word(int(code.size())) + code) +
           RecordOf(1, {});
}

struct DamagedCase {
    const char* file;
    QByteArray (*bytes)();
};

void PrintTo(const DamagedCase& c, std::ostream* os) { *os << c.file; }

class DamagedFileE2E : public TwoWindowsE2E, public ::testing::WithParamInterface<DamagedCase> {
protected:
    void PrepareHome() override {
        // A maximized worksheet window shows its caption in the main window's title.
        QFile ini(home + QStringLiteral("/KRV.INI"));
        ASSERT_TRUE(ini.open(QIODevice::WriteOnly));
        ini.write("[Flags]\nPREOPEN=TRUE\nTIPS=FALSE\nMDIMAX=TRUE\n");
        QFile f(home + QStringLiteral("/") + QString::fromLatin1(GetParam().file));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(GetParam().bytes());
    }
};

TEST_P(DamagedFileE2E, AnOpenThatStopsLeavesNoFileNameInTheCaption) {
    const DamagedCase& c = GetParam();
    StartProgram(QStringLiteral("krvdamaged"));
    if (IsSkipped() || HasFatalFailure())
        return;
    const XApi::Window main = FocusedWindow();
    ASSERT_NE(WindowName(main).find("SHEET1.WKS"), std::string::npos) << WindowName(main);
    Menu("fo");
    ASSERT_TRUE(WaitForFocus("OPEN")) << FocusedWindowName();
    Type(home.toStdString() + "/" + c.file);
    Press(XK_Return);
    ASSERT_TRUE(WaitUntil([&] { return FocusedWindow() != main && FocusedWindowName() == "KORVEL"; }))
        << "no error box";
    const XApi::Window box = FocusedWindow();
    ASSERT_TRUE(Settle());
    Press(XK_Return);
    ASSERT_TRUE(WaitUntil([&] { return FocusedWindow() != box; }));
    EXPECT_TRUE(WaitUntil([&] { return WindowName(main).find(c.file) == std::string::npos; }))
        << WindowName(main);
}

INSTANTIATE_TEST_SUITE_P(Files, DamagedFileE2E,
                         ::testing::Values(DamagedCase{"CUT.WKS", CutFile}, DamagedCase{"FULL.WKS", FullPoolFile}),
                         [](const ::testing::TestParamInfo<DamagedCase>& info) {
                             return std::string(info.param.file).substr(0, std::string(info.param.file).find('.'));
                         });

} // namespace

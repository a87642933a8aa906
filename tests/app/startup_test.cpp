// Start-up and shut-down: the start-up panel's hold with the main window
// disabled, the settings and toolbar files read at start and written at
// exit, the first command-line parameter, the start-up time, and the
// message that brings the running program to the front.
#include <QElapsedTimer>
#include <QPrinter>
#include <QPushButton>
#include <QLocalSocket>
#include <QMdiArea>
#include <QTimer>
#include <QUuid>
#include <QLocalServer>
#include <cstdio>
#include <cstring>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include "app/message_boxes.h"
#include "app/startup_panel.h"
#include "controls/prompt_line.h"
#include "dialogs/tips_window.h"
#include "engine/values/char_sets.h"
#include "engine/formula/formula_printer.h"
#include "engine/store/cell_store.h"
#include "engine/sheet/cell_entry.h"
#include "graphs/print_engine.h"
#include "platform/clock.h"
#include "sheetview/row_painter.h"
#include "sheetview/worksheet_window.h"
#include "tests/app/app_fixture.h"

namespace krv {
namespace {

// Start-up mostly runs inside Start() and the exit work inside Close(), so the tests prepare files
// before the one and read them back after the other.
class Startup : public AppFixture {
protected:
    // What the probe saw during one start. The flags are only ever set, so a single sighting at
    // any turn is enough.
    struct Hold {
        uint32_t ms = 0;
        bool sawDisabled = false, sawPanel = false;
    };
    // The start-up with the program's clock moving on 50 ms at each turn of
    // the event loop: how long the hold lasted by that clock, and whether the
    // frame was disabled and the panel shown meanwhile.
    Hold StartOnAFakeClock() {
        // The fake clock must exist before Start() so that the hold is measured by it. Its origin
        // of 1000 is taken off again at the end.
        TFakeClock clock(1000);
        Hold hold;
        QTimer probe;
        // A timer of interval 0 fires whenever the event loop turns. The start-up has to run the
        // loop during the hold, or this clock would stand still.
        probe.setInterval(0);
        QObject::connect(&probe, &QTimer::timeout, [&] {
            // The probe already runs before the main window is made, so the pointer is tested
            // first.
            if (Form1 && !Form1->isEnabled())
                hold.sawDisabled = true;
            for (QWidget* w : QApplication::topLevelWidgets())
                if (dynamic_cast<Topenup*>(w) && w->isVisible())
                    hold.sawPanel = true;
            // The clock moves only after the look at the windows, so the state before each step is
            // recorded.
            clock.Advance(50);
        });
        probe.start();
        Start();
        probe.stop();
        hold.ms = clock.TickCount() - 1000;
        return hold;
    }
};

TEST_F(Startup, PanelIsHeldWithTheMainWindowDisabled) {
    WriteFile("KRV.INI", "[Flags]\nPREOPEN=FALSE\n");
    // The variable shortens the hold to 400 ms. With steps of 50 ms the measured time runs a
    // little over that, hence a lower bound and not an exact value.
    setenv(SplashHoldTestVariable, "400", 1);
    const Hold hold = StartOnAFakeClock();
    EXPECT_GT(hold.ms, 400u);
    EXPECT_TRUE(hold.sawDisabled);
    EXPECT_TRUE(hold.sawPanel);
    // The disabling is temporary: once Start() returns, the window takes input again and no panel
    // may be left visible.
    EXPECT_TRUE(form->isEnabled());
    EXPECT_EQ(SplashDone, 1);
    for (QWidget* w : QApplication::topLevelWidgets())
        EXPECT_FALSE(dynamic_cast<Topenup*>(w) && w->isVisible());
}

TEST_F(Startup, UsersAlwaysGetTheFullHold) {
    WriteFile("KRV.INI", "[Flags]\nPREOPEN=FALSE\n");
    // Not a shortening: the full hold stands.
    setenv(SplashHoldTestVariable, "99999", 1);
    const Hold hold = StartOnAFakeClock();
    EXPECT_GT(hold.ms, uint32_t(SplashHoldMs));
    // The margin of 500 ms is ten steps of the probe, room for turns of the loop outside the hold
    // itself.
    EXPECT_LT(hold.ms, uint32_t(SplashHoldMs) + 500);
    EXPECT_TRUE(hold.sawPanel);
}

TEST_F(Startup, TimeToAnEnabledWindowBesidesThePanel) {
    WriteFile("KRV.INI", "[Flags]\nPREOPEN=TRUE\n");
    // This measures real time, unlike the hold tests. The result goes into the test report, and
    // the limit of five seconds only catches gross slowness.
    QElapsedTimer t;
    t.start();
    Start();
    const qint64 ms = t.elapsed();
    RecordProperty("startup_ms", int(ms));
    EXPECT_TRUE(form->isEnabled());
    EXPECT_LT(ms, 5000);
}

TEST_F(Startup, FirstParameterReplacesTheStartFileAndIsKeptForTheNextRun) {
    WriteFile("KRV.INI", "[Files]\nAUTOEXEC=/nowhere/OTHER.WKS\n[Flags]\nPREOPEN=FALSE\n");
    // BOOK.WKS is never written, so a message about it may come up. The empty hook swallows it, as
    // only the choice of file matters here.
    ErrorBoxHook = [](const std::string&) {};
    Start(dir + "BOOK.WKS");
    ErrorBoxHook = nullptr;
    EXPECT_EQ(AutoexecFile, dir + "BOOK.WKS");
    Close();
    // The settings are read after Close() because the exit is what writes the new start file into
    // them.
    const std::string ini = ReadFile("KRV.INI");
    EXPECT_NE(ini.find("AUTOEXEC=" + dir + "BOOK.WKS"), std::string::npos) << ini;
    // The previous settings file is kept as the backup.
    EXPECT_TRUE(Exists("KRV.INb"));
}

// A start worksheet named on the command line that is not there is said over
// the empty sheet the start opens instead; one that is there opens unsaid, and
// so does a start worksheet of the settings that is not there.
TEST_F(Startup, AFileNamedOnTheCommandLineThatIsNotThereIsSaid) {
    // An empty worksheet in ten bytes: the opening record with its two-byte version, then the end
    // record. The length is passed because the text holds zero bytes.
    WriteFile("SALES.WKS", std::string("\x00\x00\x02\x00\x04\x04\x01\x00\x00\x00", 10));
    struct Case {
        std::string param;
        std::string message;
    } cases[] = {
        {dir + "salse.wks", "The worksheet named on the command line, " + dir + "SALSE.WKS, is not there."},
        {dir + "sales.wks", ""},
        {"", ""},
    };
    for (const Case& c : cases) {
        // The settings are written anew each round, since the exit of the round before stores its
        // parameter as the start file.
        WriteFile("KRV.INI", "[Files]\nAUTOEXEC=" + dir + "GONE.WKS\n[Flags]\nPREOPEN=TRUE\nTIPS=FALSE\n");
        std::vector<std::string> messages;
        size_t sheetsMeanwhile = 0;
        ErrorBoxHook = [&](const std::string& text) {
            messages.push_back(text);
            // The number of windows is taken while the message is up; after Start() it could no
            // longer tell which came first.
            sheetsMeanwhile = SheetWindows().size();
        };
        Start(c.param);
        ErrorBoxHook = nullptr;
        EXPECT_EQ(messages, c.message.empty() ? std::vector<std::string>{} : std::vector<std::string>{c.message})
            << c.param;
        if (!c.message.empty()) {
            EXPECT_EQ(sheetsMeanwhile, 1u) << "the message came before the empty sheet";
        }
        ASSERT_EQ(SheetWindows().size(), 1u) << c.param;
        // Both sides are truth values: the window must carry SALES.WKS in the second case and must
        // not in the other two. The lower-case parameter has to find the upper-case file.
        EXPECT_EQ(SheetWindows()[0]->FileName() == dir + "SALES.WKS", c.param == dir + "sales.wks") << c.param;
        Close();
    }
}

// PORIENT=1 stands for landscape and 0 for portrait. Each direction is set on the printer before
// Close(), so the file must follow the printer and not the value read at start.
TEST_F(Startup, PrinterOrientationIsReadFromTheSettingsAndWrittenBack) {
    WriteFile("KRV.INI", "[Flags]\nPREOPEN=FALSE\n[Printer]\nPORIENT=1\n");
    Start();
    EXPECT_EQ(CurrentPrinter().pageLayout().orientation(), QPageLayout::Landscape);
    CurrentPrinter().setPageOrientation(QPageLayout::Portrait);
    Close();
    EXPECT_NE(ReadFile("KRV.INI").find("PORIENT=0"), std::string::npos) << ReadFile("KRV.INI");
    Start();
    EXPECT_EQ(CurrentPrinter().pageLayout().orientation(), QPageLayout::Portrait);
    CurrentPrinter().setPageOrientation(QPageLayout::Landscape);
    Close();
    EXPECT_NE(ReadFile("KRV.INI").find("PORIENT=1"), std::string::npos) << ReadFile("KRV.INI");
    // The printer outlives Close(), so it is put back to portrait for whatever runs next in this
    // process.
    CurrentPrinter().setPageOrientation(QPageLayout::Portrait);
}

TEST_F(Startup, SettingsFileIsFoundWhateverItsCase) {
    WriteFile("krv.ini", "[Files]\nHSIZE=7\n[Flags]\nPREOPEN=FALSE\nQBAR=FALSE\n");
    Start();
    EXPECT_EQ(ExeStem, "KRV");
    EXPECT_EQ(HistSize, 7);
    // isVisibleTo asks whether the panel would show if the window did, so the answer does not
    // depend on the window being on screen.
    EXPECT_FALSE(form->Panel4->isVisibleTo(form));
    EXPECT_TRUE(form->Panel1->isVisibleTo(form));
}

// Both conditions are needed: the cases switch off first the setting and then the file, and each
// alone must keep the tip away.
TEST_F(Startup, ATipShowsBeforeTheStartWorksheetWhenTipsAreOnAndTheFileIsThere) {
    struct Case {
        const char* tips;
        bool file;
        bool shown;
    };
    const Case cases[] = {
        {"TRUE", true, true},
        {"FALSE", true, false},
        {"TRUE", false, false},
    };
    for (const Case& c : cases) {
        // The tip file of an earlier round would spoil the case that needs it missing.
        std::remove((dir + "KRV.TPS").c_str());
        if (c.file)
            WriteFile("KRV.TPS", "1\n!Only\nread me\n");
        WriteFile("KRV.INI", std::string("[Flags]\nPREOPEN=TRUE\nTIPS=") + c.tips + "\n");
        int shown = 0;
        size_t windowsMeanwhile = 0;
        QTimer probe;
        probe.setInterval(20);
        QObject::connect(&probe, &QTimer::timeout, [&] {
            for (QWidget* w : QApplication::topLevelWidgets())
                if (auto* tips = dynamic_cast<TTipform*>(w); tips && tips->isVisible()) {
                    ++shown;
                    windowsMeanwhile = SheetWindows().size();
                    // The click dismisses the tip from within the start-up. Left open, it would be
                    // counted again at the next tick and the count would pass 1.
                    tips->Button1->click();
                }
        });
        probe.start();
        Start();
        probe.stop();
        EXPECT_EQ(shown, c.shown ? 1 : 0) << c.tips << " " << c.file;
        // The number stays 0 when no tip came up, so this check holds for every case.
        EXPECT_EQ(windowsMeanwhile, 0u) << "the start worksheet opened before the tip";
        EXPECT_EQ(SheetWindows().size(), 1u);
        Close();
    }
}

TEST_F(Startup, ToolbarMacroFileIsReadAndWrittenBack) {
    WriteFile("KRV.MAC", "Su|Sum of column|{CALC}\r\n \r\nGo|Goto|{GOTO}A1~\r\n");
    WriteFile("KRV.INI", "[Flags]\nPREOPEN=FALSE\n");
    Start();
    std::vector<std::string> items = form->tbarmenu1->Items();
    ASSERT_GE(items.size(), 3u);
    // The toolbar may hold more buttons than the file has lines, so only the first three are
    // compared. The blank line keeps its place as an item, and Goto stays third.
    EXPECT_EQ(std::vector<std::string>(items.begin(), items.begin() + 3),
              (std::vector<std::string>{"Su|Sum of column|{CALC}", " ", "Go|Goto|{GOTO}A1~"}));
    items[1] = "X|Hint|{BEEP}";
    form->tbarmenu1->SetItems(items);
    Close();
    // The buttons the toolbar showed beyond the file's lines are saved as " " lines.
    const std::string saved = ReadFile("KRV.MAC");
    const std::string head = "Su|Sum of column|{CALC}\r\nX|Hint|{BEEP}\r\nGo|Goto|{GOTO}A1~\r\n";
    ASSERT_EQ(saved.substr(0, head.size()), head);
    // Each padding line is three bytes, a space and the line end, so the steps of 3 must meet
    // nothing else up to the end of the file.
    for (size_t i = head.size(); i < saved.size(); i += 3)
        EXPECT_EQ(saved.substr(i, 3), " \r\n");
}

TEST_F(Startup, ToolbarFileNamedInTheSettingsIsUsed) {
    WriteFile("KRV.INI", "[Files]\nTOOLMAC=" + dir + "MINE.MAC\n[Flags]\nPREOPEN=FALSE\n");
    WriteFile("MINE.MAC", "A|B|C\r\n");
    Start();
    EXPECT_EQ(form->tbarmenu1->Items().front(), "A|B|C");
    Close();
    EXPECT_FALSE(Exists("KRV.MAC"));
    // The first line is seven bytes with its line end; padding lines may follow it.
    EXPECT_EQ(ReadFile("MINE.MAC").substr(0, 7), "A|B|C\r\n");
    // The glyph strip is written next to the program.
    EXPECT_TRUE(Exists("MACROS.BTN"));
}

// The toolbar's files, like the settings file, are kept and said to be
// refused when a FIFO or a read-only file stands at their names.
TEST_F(Startup, ToolbarFilesThatAreNoWritableFilesAreKeptAtExit) {
    WriteFile("KRV.INI", "[Flags]\nPREOPEN=FALSE\n");
    // A first run makes the glyph strip at its exit, which gives the test a real file to protect.
    Start();
    Close();
    ASSERT_TRUE(Exists("MACROS.BTN"));
    const std::string strip = ReadFile("MACROS.BTN");
    ASSERT_EQ(::chmod((dir + "MACROS.BTN").c_str(), 0444), 0);
    ::unlink((dir + "KRV.MAC").c_str());
    // Opening a FIFO for reading normally blocks until a writer comes, so the next start must also
    // get past this name without hanging.
    ASSERT_EQ(::mkfifo((dir + "KRV.MAC").c_str(), 0600), 0);
    std::vector<std::string> errors;
    ErrorBoxHook = [&](const std::string& text) { errors.push_back(text); };
    Start();
    Close();
    EXPECT_EQ(errors, (std::vector<std::string>{"Cannot write " + dir + "KRV.MAC: is not a regular file",
                                                "Cannot write " + dir + "MACROS.BTN: Permission denied; the old file was kept"}));
    struct stat st {};
    // lstat looks at the name itself, so a FIFO replaced by a regular file or a link would be
    // noticed.
    ASSERT_EQ(::lstat((dir + "KRV.MAC").c_str(), &st), 0);
    EXPECT_TRUE(S_ISFIFO(st.st_mode));
    EXPECT_EQ(ReadFile("MACROS.BTN"), strip);
    ErrorBoxHook = nullptr;
}

// The settings file is said to be refused, and kept as it is, wherever it cannot be replaced.
TEST_F(Startup, SettingsThatCannotBeWrittenAtExitAreSaidSo) {
    std::vector<std::string> errors;
    ErrorBoxHook = [&](const std::string& text) { errors.push_back(text); };
    const std::string ini = "[Flags]\nPREOPEN=FALSE\n[Files]\nHSIZE=3\n";
    WriteFile("KRV.INI", ini);
    ASSERT_EQ(::chmod((dir + "KRV.INI").c_str(), 0444), 0);
    Start();
    // The value changes from 3 to 9 after the start has read the file, so an overwritten file
    // would differ from the text kept in ini.
    HistSize = 9;
    Close();
    EXPECT_EQ(errors, std::vector<std::string>{"Cannot write " + dir + "KRV.INI: Permission denied; the old file was kept"});
    EXPECT_EQ(ReadFile("KRV.INI"), ini);

    // A folder named for the file's temporary file, or for its backup, is stepped round.
    errors.clear();
    ASSERT_EQ(::chmod((dir + "KRV.INI").c_str(), 0644), 0);
    // Folders now stand at the names for the temporary and the backup file. The save must find
    // other ways and still replace the settings without a message.
    ASSERT_TRUE(QDir().mkdir(QString::fromStdString(dir + "KRV.INI.~0")));
    ASSERT_TRUE(QDir().mkdir(QString::fromStdString(dir + "KRV.INb")));
    Start();
    HistSize = 9;
    Close();
    EXPECT_EQ(errors, std::vector<std::string>{});
    // The line ends on both sides make this match the whole line; HSIZE=90 would not pass.
    EXPECT_NE(ReadFile("KRV.INI").find("\nHSIZE=9\n"), std::string::npos) << ReadFile("KRV.INI");
    ErrorBoxHook = nullptr;
}

TEST_F(Startup, ASeparatorCharacterThatBreaksFormulasIsRefusedAndSaid) {
    std::vector<std::string> errors;
    ErrorBoxHook = [&](const std::string& text) { errors.push_back(text); };
    WriteFile("KRV.INI", "[Flags]\nPREOPEN=TRUE\n[Chars]\nPERIOD=1\n");
    Start();
    EXPECT_EQ(errors, std::vector<std::string>{"Error:Invalid value, default kept in KRV.INI: PERIOD=1"});
    EXPECT_EQ(DecimalChar, '.');
    // A formula keeps its numbers when it is shown and entered again.
    PutCellText("+3.5*2", 0, 0);
    std::string shown;
    CellContentsText(FindCell(0, 0), shown);
    EXPECT_EQ(shown, "+3.5*2");
    // The text as shown goes into B1 and must give 3.5 * 2 = 7 again, so printing and reading
    // agree on the decimal point.
    PutCellText(shown, 0, 1);
    EXPECT_EQ(CellNumber(FindCell(0, 1)), 7);
    ErrorBoxHook = nullptr;
}

// A definition of the user-function file that does not compile is said once
// at start-up, with the file, its line and the function, however often it
// is called; the definitions that compile work.
TEST_F(Startup, AUserFunctionThatDoesNotCompileIsSaidOnceAtStartUp) {
    std::vector<std::string> errors;
    ErrorBoxHook = [&](const std::string& text) { errors.push_back(text); };
    WriteFile("KRV.INI", "[Flags]\nPREOPEN=TRUE\n");
    WriteFile("KRV.USR", "TAX,1 ; the tax\n@A(1)*0.2 ; twenty percent\nT5,1\n@A(1) * 0.2\n");
    Start();
    EXPECT_EQ(errors, std::vector<std::string>{"Error:Formula that does not compile in KRV.USR: @T5 (line 4)"});
    PutCellText("@T5(100)", 0, 0);
    PutCellText("@T5(200)+1", 1, 0);
    PutCellText("@TAX(100)", 2, 0);
    EXPECT_TRUE(KindHasError(Cell(FindCell(0, 0))->kind));
    EXPECT_TRUE(KindHasError(Cell(FindCell(1, 0))->kind));
    EXPECT_EQ(CellNumber(FindCell(2, 0)), 20);
    // A message still waiting in the event queue gets its chance to reach the hook before the
    // count is checked.
    QCoreApplication::processEvents();
    EXPECT_EQ(errors.size(), 1u);
    ErrorBoxHook = nullptr;
}

TEST_F(Startup, SeparatorCharactersThatClashAreRefusedAndFormulasStillRead) {
    std::vector<std::string> errors;
    ErrorBoxHook = [&](const std::string& text) { errors.push_back(text); };
    // Each value collides with a character that formulas already use: the comma between arguments,
    // the decimal point, and the quote around strings.
    const struct {
        const char* chars;
        const char* said;
    } cases[] = {
        {"PERIOD=,\n", "PERIOD=,"},
        {"SEP=.\n", "SEP=."},
        {"PERIOD=\"\n", "PERIOD=\""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.chars);
        errors.clear();
        WriteFile("KRV.INI", std::string("[Flags]\nPREOPEN=TRUE\n[Chars]\n") + c.chars);
        Start();
        EXPECT_EQ(errors, std::vector<std::string>{std::string("Error:Invalid value, default kept in KRV.INI: ") + c.said});
        PutCellText("1.5", 0, 0);
        PutCellText("2", 1, 0);
        // The formulas use the disputed characters in turn: commas between arguments, the point in
        // A1's 1.5 (1.5 + 2 = 3.5) and quotes around strings.
        const struct {
            const char* formula;
            double value;
        } formulas[] = {{"@SUM(1,2)", 3}, {"@IF(1,2,3)", 2}, {"@SUM(A1..A2)", 3.5}, {"@LENGTH(\"ab\"&\"c\")", 3}};
        for (const auto& f : formulas) {
            PutCellText(f.formula, 0, 1);
            EXPECT_EQ(CellNumber(FindCell(0, 1)), f.value) << f.formula;
        }
        Close();
    }
    ErrorBoxHook = nullptr;
}

TEST_F(Startup, FrameShowsItsBarsAndPanels) {
    WriteFile("KRV.INI", "[Flags]\nPREOPEN=FALSE\n");
    Start();
    EXPECT_EQ(form->windowTitle(), QStringLiteral("KORVEL"));
    EXPECT_EQ(form->MdiArea->background().color(), QColor(255, 255, 192));
    EXPECT_EQ(form->PnMode->Caption(), QStringLiteral("READY"));
    EXPECT_TRUE(form->prompt1->Mode());
    EXPECT_FALSE(form->prompt1->isVisible());
    EXPECT_FALSE(form->spAT->isEnabled());
    EXPECT_FALSE(form->SpMc->isEnabled());
    // Typeface table of the cells: the sorted screen fonts.
    ASSERT_FALSE(CellFontNames.empty());
    // The order ignores case. The strings are taken by value because the comparison turns its own
    // copies into capitals.
    EXPECT_TRUE(std::is_sorted(CellFontNames.begin(), CellFontNames.end(), [](std::string a, std::string b) {
        for (auto* s : {&a, &b})
            for (char& c : *s)
                c = char(toupper(static_cast<unsigned char>(c)));
        return a < b;
    }));
    EXPECT_EQ(form->Sizebox->Items().size(), 10u);
    EXPECT_EQ(form->Sizebox->Caption(), QStringLiteral("14"));
}

TEST_F(Startup, InstanceMessageRestoresAndFocusesTheMainWindow) {
    WriteFile("KRV.INI", "[Flags]\nPREOPEN=FALSE\n");
    Start();
    // A fresh name for each run keeps the test away from a running program and from other tests.
    const QString name = QStringLiteral("korvel-test-") + QUuid::createUuid().toString(QUuid::Id128);
    ASSERT_TRUE(ListenForInstanceMessage(name));
    form->showMinimized();
    QCoreApplication::processEvents();
    ASSERT_TRUE(form->isMinimized());
    QLocalSocket client;
    client.connectToServer(name);
    ASSERT_TRUE(client.waitForConnected(2000));
    // Listener and client share this thread, so the loop has to process events for the connection
    // to be noticed. A hundred rounds of up to about 30 ms give it some three seconds.
    for (int i = 0; i < 100 && form->isMinimized(); ++i) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        client.waitForDisconnected(10);
    }
    EXPECT_FALSE(form->isMinimized());
    StopInstanceMessage();
}

TEST_F(Startup, SocketLeftByAProgramThatDiedIsTakenOver) {
    const QString name = QStringLiteral("korvel-test-") + QUuid::createUuid().toString(QUuid::Id128);
    // A plain server name becomes a socket file in the temporary folder on Unix, so the stale file
    // is put at that path.
    const QByteArray path = QFile::encodeName(QDir::tempPath() + QLatin1Char('/') + name);
    // A bound socket file that nobody listens on any more.
    const int fd = socket(AF_UNIX, SOCK_STREAM, 0);
    ASSERT_GE(fd, 0);
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    std::strncpy(addr.sun_path, path.constData(), sizeof(addr.sun_path) - 1);
    ASSERT_EQ(bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof(addr)), 0);
    // Closing the descriptor does not remove the file. It stays and blocks the name, as after a
    // crash, though a connection to it would be refused.
    close(fd);
    ASSERT_TRUE(QFile::exists(QString::fromLocal8Bit(path)));
    EXPECT_TRUE(ListenForInstanceMessage(name));
    // While it answers, a second program cannot take the name.
    EXPECT_FALSE(QLocalServer().listen(name));
    // A client that gets through shows that a live listener has replaced the dead file.
    QLocalSocket client;
    client.connectToServer(name);
    EXPECT_TRUE(client.waitForConnected(2000));
    StopInstanceMessage();
}

} // namespace
} // namespace krv

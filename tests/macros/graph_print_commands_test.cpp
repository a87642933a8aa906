// The graph and print commands: the record fields they set (as the graph
// settings dialog sets them), named graphs, the graph window, the page setup
// and printing to a PDF file and to a text file.
#include <QButtonGroup>
#include <QAbstractButton>
#include <QPrinter>
#include <QProcess>
#include <QPushButton>
#include <QTimer>
#include <sys/stat.h>

#include <algorithm>
#include <cstring>
#include <functional>

#include "controls/bitmap_combo.h"
#include "controls/option_buttons.h"
#include "controls/palette_box.h"
#include "engine/files/graph_record.h"
#include "engine/files/settings_file.h"
#include "engine/store/cell_store.h"
#include "graphs/graph_dialog.h"
#include "graphs/graph_window.h"
#include "graphs/print_engine.h"
#include "macros/file_commands.h"
#include "tests/macros/macro_fixture.h"

namespace krv {
namespace {

// Runs graph and print macros from cell A1 and compares the whole records they leave, byte for
// byte, with records built by hand or by the graph dialog. The current graph, the active settings,
// the print switches and the graph printer are globals, so SetUp starts from a reset graph and a
// PDF printer, and TearDown takes the printer away again. Printed output goes to out.pdf in the
// temporary directory and is read back with pdfinfo and pdftotext, which must be installed. Text
// printing and the graph window are checked through the file and the live window.
class GraphPrintCommandsTest : public MacroFixture {
protected:
    void SetUp() override {
        MacroFixture::SetUp();
        ResetGraphSettings();
        // The fixture owns the printer and hands out a plain pointer, so page size, orientation
        // and file are known to the tests. Letter in portrait is the starting point for the
        // orientation checks.
        printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
        printer->setOutputFormat(QPrinter::PdfFormat);
        printer->setPageSize(QPageSize(QPageSize::Letter));
        printer->setPageOrientation(QPageLayout::Portrait);
        printer->setOutputFileName(QString::fromStdString(Pdf()));
        SetGraphPrinter(printer.get());
        PrinterChoice.clear();
    }
    void TearDown() override {
        // The pointer is withdrawn before the printer is destroyed with the fixture, or the print
        // code would be left with a dangling one.
        SetGraphPrinter(nullptr);
        PrintGrid = false;
        PrintFrame = 0;
        PrintMono = 1;
        // The window is a global that exists only once something has shown a graph, hence the test
        // for null.
        if (GraphView) GraphView->hide();
        MacroFixture::TearDown();
    }

    // The macro in A1 run on a fresh current graph; the record it left.
    TGraphRec RunOnResetGraph(const std::string& macro) {
        // The reset comes before the macro, so the result depends on the macro alone and can be
        // compared with a record built on ResetRecord.
        ResetGraphSettings();
        Put("A1", macro);
        Run("A1");
        return CurGraph;
    }
    // The reset works on the global graph, so that is set aside and put back, and the caller's
    // current graph is unchanged.
    static TGraphRec ResetRecord() {
        const TGraphRec saved = CurGraph;
        ResetGraphSettings();
        const TGraphRec reset = CurGraph;
        CurGraph = saved;
        return reset;
    }
    // Every byte counts, including those after the end of a text and between fields. Both records
    // must therefore start from the same reset, and a command that touches one field too many is
    // caught.
    static bool Same(const TGraphRec& a, const TGraphRec& b) { return std::memcmp(&a, &b, sizeof a) == 0; }
    static TRangeRec Rng(const std::string& text) {
        TRangeRec r;
        // An error left by an earlier calculation is cleared so that it cannot affect the parse.
        CalcError = 0;
        ParseRange(text, r);
        return r;
    }
    // A field may be filled to its last byte with no closing zero, so the length is capped at n.
    static std::string Fixed(const char* field, int n) { return std::string(field, strnlen(field, size_t(n))); }

    std::string Pdf() const { return dir + "out.pdf"; }
    static std::string Tool(const QString& tool, const QStringList& args) {
        QProcess p;
        p.start(tool, args);
        // Also false when the tool cannot be started, so a missing tool gives an empty text.
        // PdfPages then returns -1 and the page checks fail instead of crashing.
        if (!p.waitForFinished(30000)) return {};
        return p.readAllStandardOutput().toStdString();
    }
    int PdfPages() const {
        const std::string info = Tool("pdfinfo", {QString::fromStdString(Pdf())});
        const size_t at = info.find("Pages:");
        // Six is the length of \"Pages:\"; std::stoi skips the blanks that follow it.
        return at == std::string::npos ? -1 : std::stoi(info.substr(at + 6));
    }
    std::string PdfText() const { return Tool("pdftotext", {"-layout", QString::fromStdString(Pdf()), "-"}); }
    // The document's own copy of the settings, apart from ActiveSettings. The print tests check
    // that a command reaches both.
    TSheetSettings& DocSettings() { return ActiveSheet()->Document()->settings; }

    std::unique_ptr<QPrinter> printer;
};

TEST_F(GraphPrintCommandsTest, GraphCommandsSetTheRecordFields) {
    // Longer than any of the fields it goes into: a legend keeps 19 characters and a heading 39,
    // and the bytes after them stay as the reset left them.
    const std::string long50(50, 'x');
    const struct {
        // Turns a reset record into the expected one. An empty function means that the command
        // must change nothing, as for a graph kind or series number that does not exist.
        std::string macro;
        std::function<void(TGraphRec&)> expect;
    } cases[] = {
        {"{GRAPHTYPE 2,\"B\"}", [](TGraphRec& g) { g.GraphType = 1; }},
        {"{GRAPHTYPE 1,\"B\"}", [](TGraphRec& g) { g.GraphType = 16; }},
        {"{GRAPHTYPE 2,\"c\"}", [](TGraphRec& g) { g.GraphType = 13; }},
        {"{GRAPHTYPE 2,\"o\"}", [](TGraphRec& g) { g.GraphType = 10; }},
        // Only the first character counts.
        {"{GRAPHTYPE 2,\"Polar\"}", [](TGraphRec& g) { g.GraphType = 2; }},
        {"{GRAPHTYPE 0,\"t\"}", [](TGraphRec& g) { g.GraphType = 17; }},
        {"{GRAPHTYPE 3,\"W\"}", [](TGraphRec& g) { g.GraphType = 12; }},
        {"{GRAPHTYPE 2,\"Z\"}", [](TGraphRec&) {}},
        {"{GRAPHTYPE 1,\"X\"}", [](TGraphRec&) {}},
        {"{GRAPHSERIES 0,A2..A10}", [](TGraphRec& g) { g.XRange = Rng("A2..A10"); }},
        {"{GRAPHSERIES 6,B2..B10}", [](TGraphRec& g) { g.SeriesRange[5] = Rng("B2..B10"); }},
        {"{GRAPHSERIES 7,B2..B10}", [](TGraphRec&) {}},
        {"{GRAPHSERIES -1,B2..B10}", [](TGraphRec&) {}},
        {"{GRAPHLABEL 4,C2..C10,2}", [](TGraphRec& g) {
             // The last argument is the series, counted from 1, so 2 goes to index 1. The first is
             // the position, stored as given.
             g.LabelRange[1] = Rng("C2..C10");
             g.LabelPlace[1] = 4;
         }},
        // A position no list has leaves the position; a series no graph has changes nothing.
        {"{GRAPHLABEL 9,C2..C10,1}", [](TGraphRec& g) { g.LabelRange[0] = Rng("C2..C10"); }},
        {"{GRAPHLABEL 2,C2..C10,7}", [](TGraphRec&) {}},
        {"{GRAPHLEGEND 2,\"Sales\",5}", [](TGraphRec& g) { std::memcpy(g.Legends[1], "Sales", 5); }},
        {"{GRAPHLEGEND 1,\"" + long50 + "\",0}", [](TGraphRec& g) { std::memset(g.Legends[0], 'x', 19); }},
        {"{GRAPHLEGEND 0,\"Sales\",0}", [](TGraphRec&) {}},
        {"{GRAPHHEADING 0,\"" + long50 + "\"}", [](TGraphRec& g) { std::memset(g.Titles[0], 'x', 39); }},
        {"{GRAPHHEADING 3,\"Euro\"}", [](TGraphRec& g) { std::memcpy(g.Titles[3], "Euro", 4); }},
        {"{GRAPHHEADING 4,\"Euro\"}", [](TGraphRec&) {}},
        {"{GRAPHFONT 0,\"Arial,24,BI,1\"}", [](TGraphRec& g) {
             g.FontName[0].set("Arial");
             g.TextSize[0] = 24;
             g.TextStyle[0] = 3;
             g.ColourIndex[8] = 1;
         }},
        // Size and colour left out stay as they were.
        {"{GRAPHFONT 6,\"Courier New,,u\"}", [](TGraphRec& g) {
             g.FontName[6].set("Courier New");
             g.TextStyle[6] = 4;
         }},
        {"{GRAPHFONT 7,\"Arial,24,B,1\"}", [](TGraphRec&) {}},
        {"{GRAPHSCALE 1,\"M,L0,U100,K5\"}", [](TGraphRec& g) {
             // Axis 1 is Y. M switches to manual, and L, U and K give the low end, high end and
             // step.
             g.YManual = 1;
             g.YLow = 0;
             g.YHigh = 100;
             g.YStep = 5;
         }},
        {"{GRAPHSCALE 0,\"M,L-2.5,U1e3,A\"}", [](TGraphRec& g) {
             // The items act from left to right: the A at the end undoes the M, so the manual
             // switch stays as reset while both limits are kept.
             g.XLow = -2.5;
             g.XHigh = 1000;
         }},
        {"{GRAPHSCALE 0,\"D3\"}", [](TGraphRec& g) { g.Divisions = 3; }},
        {"{GRAPHSCALE 1,\"D2,E\"}", [](TGraphRec& g) {
             // One number holds the divisions of both axes. D2 for Y goes into the high byte and
             // the low byte keeps the 1 of the reset record, giving 0x0201; D3 for X in the row
             // above gives 3. E sets 0x40 for Y and 0x80 for X.
             g.Divisions = 0x0201;
             g.AxisFlags = 0x40;
         }},
        {"{GRAPHSCALE 0,\"E,N\"}", [](TGraphRec&) {}},
        {"{GRAPHSCALE 0,\"FC2,E\"}", [](TGraphRec& g) {
             g.XFormat = ParseFormatCode("C2");
             g.AxisFlags = 0x80;
         }},
        {"{GRAPHSCALE 2,\"M\"}", [](TGraphRec&) {}},
        {"{GRAPHOPTIONS 2,\"M0,H3\"}", [](TGraphRec& g) {
             // Marker and hatch are stored one above the number in the text: M0 becomes 1 and H3
             // becomes 4.
             g.Marker[1] = 1;
             g.Hatch[1] = 4;
         }},
        {"{GRAPHOPTIONS 6,\"F12,B0,S5,T4,O2\"}", [](TGraphRec& g) {
             // Line style and thickness are also stored one higher, S5 as 6 and T4 as 5. The
             // colours F and B and the O value are stored as written.
             g.ColourIndex[5] = 12;
             g.BackColour[5] = 0;
             g.LineStyle[5] = 6;
             g.Thickness[5] = 5;
             g.Show[5] = 2;
         }},
        {"{GRAPHOPTIONS 0,\"GB,S\"}", [](TGraphRec& g) { g.Options = 7; }},
        {"{GRAPHOPTIONS 0,\"S,GB\"}", [](TGraphRec& g) { g.Options = 3; }},
        {"{GRAPHOPTIONS 9,\"gv,I4,O2\"}", [](TGraphRec& g) {
             // A number that is no series sets the options of the whole graph, just as 0 does. In
             // Options, GB gives 3 and S adds 4. The G item replaces the value, so \"GB,S\" makes
             // 7 but \"S,GB\" only 3. Small letters work as well.
             g.Options = 2;
             g.ColourIndex[7] = 4;
             g.ColourIndex[6] = 2;
         }},
    };
    for (const auto& c : cases) {
        TGraphRec want = ResetRecord();
        c.expect(want);
        EXPECT_TRUE(Same(RunOnResetGraph(c.macro), want)) << c.macro;
    }
    EXPECT_TRUE(errors.empty());
}

// Values past the dialog's lists (and the palette) would index tables when
// the graph is drawn: they are ignored, and the rest of the text still acts.
TEST_F(GraphPrintCommandsTest, OptionValuesNoListHasAreIgnored) {
    const char* macros[] = {
        "{GRAPHOPTIONS 1,\"H8,M16,S6,T5\"}",      "{GRAPHOPTIONS 1,\"H-1,M-1,S-1,T-1\"}",
        "{GRAPHOPTIONS 1,\"H1.5,Mx,S,T99999999999\"}", "{GRAPHOPTIONS 1,\"F16,B-1,O4\"}",
        "{GRAPHOPTIONS 0,\"I16,O99,GX\"}",       "{GRAPHFONT 1,\"Arial,0,,16\"}",
        "{GRAPHSCALE 0,\"K256,D-1,Lx,U\"}",
    };
    for (const char* m : macros) {
        TGraphRec want = ResetRecord();
        // The size 0 and colour 16 are dropped, but the font name in the same text is still taken.
        if (std::strstr(m, "GRAPHFONT")) want.FontName[1].set("Arial");
        EXPECT_TRUE(Same(RunOnResetGraph(m), want)) << m;
    }
    TGraphRec want = ResetRecord();
    // The largest values accepted, H7 and M15, are stored as 8 and 16. The refused H99 and M300
    // before them neither stop the text nor leave anything behind.
    want.Hatch[0] = 8;
    want.Marker[0] = 16;
    EXPECT_TRUE(Same(RunOnResetGraph("{GRAPHOPTIONS 1,\"H99,H7,M300,M15\"}"), want));
    EXPECT_TRUE(errors.empty());
}

// A command stores what the dialog's control stores for the same choice.
TEST_F(GraphPrintCommandsTest, CommandsStoreWhatTheDialogStores) {
    TGrange dlg;
    // Events are processed after the page is shown, so that whatever showing it has queued is done
    // before a control is changed.
    auto open = [&](int code) {
        dlg.ShowPage(code);
        QCoreApplication::processEvents();
    };
    const struct {
        const char* macro;
        std::function<void()> dialog;
    } cases[] = {
        {"{GRAPHTYPE 2,\"m\"}", [&] { open(0), dlg.bmpBut1->SetItemindex(5); }},
        {"{GRAPHTYPE 2,\"C\"}", [&] { open(0), dlg.bmpBut1->SetItemindex(11); }},
        {"{GRAPHTYPE 1,\"d\"}", [&] { open(0), dlg.BmpBut2->SetItemindex(2); }},
        {"{GRAPHOPTIONS 3,\"M6,H3,T2,F9,B2,O1\"}", [&] {
             // The page code holds the series index times 16 plus 2: series 3 has index 2, which
             // gives 34. The colour boxes count one above the colour, so F9 is entry 10 and B2 is
             // entry 3, while the marker, hatch and thickness lists start at 0 like the numbers in
             // the text.
             open(2 * 16 + 2);
             dlg.BmpCombo1->setCurrentIndex(6);
             dlg.BmpCombo2->setCurrentIndex(3);
             dlg.BmpCombo3->setCurrentIndex(2);
             dlg.clrbox1->SetCindex(10);
             dlg.clrbox2->SetCindex(3);
             dlg.RadioGroup1->button(1)->click();
         }},
        {"{GRAPHOPTIONS 5,\"S4\"}", [&] {
             // Series 5 has index 4, so the code is 66.
             open(4 * 16 + 2);
             dlg.BmpCombo4->setCurrentIndex(4);
         }},
        {"{GRAPHOPTIONS 0,\"GV,S,I2,O15\"}", [&] {
             // The complement of -99 is 98; likewise the scale page below is ~(-20), which is 19.
             open(~(-99));
             dlg.BmpBut12->SetItemindex(2);
             dlg.BmpBut10->SetItemindex(0);
             dlg.clrbox3->SetCindex(3);
             dlg.clrbox4->SetCindex(16);
         }},
        {"{GRAPHSCALE 1,\"M,E\"}", [&] {
             open(~(-20));
             dlg.BmpBut6->SetItemindex(0);
             dlg.BmpBut7->SetItemindex(1);
             dlg.Button1->click();
         }},
    };
    for (const auto& c : cases) {
        // Kept as a copy, because the reset and the dialog then work on the same global record.
        const TGraphRec byMacro = RunOnResetGraph(c.macro);
        ResetGraphSettings();
        c.dialog();
        // The dialog is closed and its events are handled before the comparison, so a change
        // stored late is still seen, and the next row opens its page afresh.
        dlg.close();
        QCoreApplication::processEvents();
        EXPECT_TRUE(Same(CurGraph, byMacro)) << c.macro;
    }
    EXPECT_TRUE(errors.empty());
}

// A bad range stops the macro at its cell with nothing of the command done.
TEST_F(GraphPrintCommandsTest, ABadRangeStopsTheMacroBeforeAnythingChanges) {
    const std::string file = dir + "bad.txt";
    const char* macros[] = {
        "{GRAPHSERIES 1,NOWHERE}", "{GRAPHSERIES 0,A1..}", "{GRAPHLABEL 1,NOWHERE,1}", "{PRINTRANGE NOWHERE}",
        "{PRINTBORDER 1,NOWHERE}",
    };
    Put("B1", "7");
    for (std::string m : macros) {
        errors.clear();
        ResetGraphSettings();
        const TGraphRec graph = CurGraph;
        Put("A1", m + "{LET C1,1}");
        // Taken after the macro was put into A1, so that entering the cell is not counted as a
        // change by the command.
        const TSheetSettings before = ActiveSettings;
        Run("A1");
        EXPECT_TRUE(Same(CurGraph, graph)) << m;
        EXPECT_EQ(errors, std::vector<std::string>{"Error:\rSyntax Error:A1"}) << m;
        // The print commands in the list keep their range in the sheet settings, and the graph
        // commands in the record checked above, so every row is held against both.
        EXPECT_EQ(std::memcmp(&before, &ActiveSettings, sizeof before), 0) << m;
        EXPECT_TRUE(Empty("C1")) << m;
    }
    errors.clear();
    // Apart from the list because its text needs the temporary directory. The missing file shows
    // that the range is checked before the file is created.
    Put("A1", "{PRINTFILE \"" + file + "\",NOWHERE}{LET C1,1}");
    Run("A1");
    EXPECT_EQ(errors, std::vector<std::string>{"Error:\rSyntax Error:A1"});
    EXPECT_FALSE(Exists("bad.txt"));
    EXPECT_TRUE(Empty("C1"));
}

TEST_F(GraphPrintCommandsTest, NamedGraphsAreSavedUsedAndDeleted) {
    // GRAPHNAME 0 saves the current graph under a name, 1 makes a saved one current and 2 deletes
    // it. The kind goes from bar to L between the two saves, so going back to 1 shows that SALES
    // was really brought back from the row below.
    Put("A1", "{GRAPHTYPE 2,\"B\"}{GRAPHNAME 0,\"sales\"}{GRAPHTYPE 2,\"L\"}{GRAPHNAME 0,\"costs\"}");
    Put("A2", "{GRAPHNAME 1,\"Sales\"}");
    Run("A1");
    ASSERT_EQ(GraphCount, 2);
    // Positions count from 1 and 0 means not found. Names are kept in capitals, so \"sales\" and
    // \"Sales\" are one graph.
    EXPECT_EQ(FindGraph("SALES"), 1);
    EXPECT_EQ(FindGraph("COSTS"), 2);
    EXPECT_EQ(CurGraph.GraphType, 1);
    EXPECT_EQ(CurGraph.Name.str(), "SALES");

    // Deleting, a name that is no graph, an empty name and a selector out of range.
    Put("A1", "{GRAPHNAME 2,\"sales\"}{GRAPHNAME 1,\"none\"}{GRAPHNAME 0,\"\"}{GRAPHNAME 3,\"costs\"}");
    // Emptied so that the run does not go on into the old second row and use SALES again.
    Put("A2", "");
    Run("A1");
    EXPECT_EQ(GraphCount, 1);
    // COSTS moves up from 2 to 1 when the graph in front of it is deleted. The current graph is a
    // copy of its own and keeps its kind.
    EXPECT_EQ(FindGraph("COSTS"), 1);
    EXPECT_EQ(FindGraph(""), 0);
    EXPECT_EQ(CurGraph.GraphType, 1);
    EXPECT_TRUE(errors.empty());
}

TEST_F(GraphPrintCommandsTest, AFiftyFirstNamedGraphStopsTheMacro) {
    // Fills the table; each save must land in the next place.
    for (int i = 1; i <= MaxNamedGraphs; ++i) ASSERT_EQ(SaveGraphAs("G" + std::to_string(i)), i);
    // Saving under a name already there still works with a full table, as G7 takes its old place.
    // The error comes from the new name, and the LET behind it is not reached.
    Put("A1", "{GRAPHNAME 0,\"G7\"}{GRAPHNAME 0,\"ONEMORE\"}{LET C1,1}");
    Run("A1");
    EXPECT_EQ(GraphCount, 50);
    EXPECT_EQ(errors, std::vector<std::string>{"Error:Named Graphs>50"});
    EXPECT_EQ(FindGraph("ONEMORE"), 0);
    EXPECT_TRUE(Empty("C1"));
}

TEST_F(GraphPrintCommandsTest, GraphViewWaitsForTheWindowAndGraphDoesNot) {
    const struct {
        const char* macro;
        // The first argument of GRAPHVIEW: 1 asks for a normal window, 0 for a maximized one.
        bool normal;
        // The second argument in milliseconds; 0 means that no timer runs.
        int interval;
    } cases[] = {{"{GRAPHVIEW 1,0}", true, 0}, {"{GRAPHVIEW 0,500}", false, 500}};
    for (const auto& c : cases) {
        // Adds to C1 instead of setting it, so each row can see that the macro went on exactly
        // once after the wait.
        Put("A1", std::string(c.macro) + "{LET C1,C1+1}");
        const double before = Num("C1");
        bool shown = false, waiting = false, normal = false, timer = false;
        // Looks at each turn of the event loop for the window, then closes it.
        QTimer watch;
        // An interval of 0 fires on every turn of the event loop. The timer has to be started
        // before Run, because Run does not return until the window is closed, and nothing else
        // here would close it.
        watch.setInterval(0);
        QObject::connect(&watch, &QTimer::timeout, [&] {
            if (!GraphView || !GraphView->isVisible()) return;
            // Stopped first, so that the checks are made once for each window.
            watch.stop();
            shown = true;
            // The macro is still running and the LET has not been reached, which is what waiting
            // means here.
            waiting = MacroRunning && Num("C1") == before;
            normal = !(GraphView->windowState() & Qt::WindowMaximized);
            timer = GraphView->Timer1->isActive() && GraphView->Timer1->interval() == c.interval;
            // With 500 ms set, the window's own timer could still fire after the window is hidden,
            // so it is stopped before hide ends the wait.
            GraphView->Timer1->stop();
            GraphView->hide();
        });
        watch.start();
        Run("A1");
        EXPECT_TRUE(shown) << c.macro;
        EXPECT_TRUE(waiting) << c.macro;
        EXPECT_EQ(normal, c.normal) << c.macro;
        EXPECT_EQ(timer, c.interval != 0) << c.macro;
        EXPECT_EQ(Num("C1"), before + 1) << c.macro;
    }
    // GRAPH shows the window as Graph > View does and the macro goes on.
    Put("A1", "{GRAPH}{LET C2,1}");
    Run("A1");
    ASSERT_NE(GraphView, nullptr);
    // Still visible after Run has returned and C2 is set, so nothing waited for it. TearDown hides
    // it.
    EXPECT_TRUE(GraphView->isVisible());
    EXPECT_EQ(GraphView->GraphIndex, -1);
    EXPECT_EQ(Num("C2"), 1);
    EXPECT_TRUE(errors.empty());
}

TEST_F(GraphPrintCommandsTest, PrintCommandsSetUpThePageAndStoreIt) {
    const struct {
        const char* macro;
        // The settings are not reset between rows: each row expects what the earlier ones left
        // plus its own change.
        std::function<void(TSheetSettings&)> expect;
    } cases[] = {
        {"{PRINTHEAD \"Page #|^F\",1}", [](TSheetSettings& s) { s.header.set("Page #|^F"); }},
        {"{PRINTFOOT \"Budget\",0}", [](TSheetSettings& s) { s.footer.set("Budget"); }},
        {"{PRINTMARGIN \"T0.5,B1\"}", [](TSheetSettings& s) {
             // Margins are stored in the order top, left, right, bottom, so T is 0 and B is 3.
             s.margins[0] = 0.5;
             s.margins[3] = 1;
         }},
        {"{PRINTMARGIN \"l2,r1.25,T-1,Bx\"}", [](TSheetSettings& s) {
             // Small letters are taken too. The negative top and the unreadable bottom are passed
             // over, so both keep the values of the row before.
             s.margins[1] = 2;
             s.margins[2] = 1.25;
         }},
        {"{PRINTBORDER 0,A1..A3}", [](TSheetSettings& s) { s.ranges[RngBorderCols] = Rng("A1..A3"); }},
        {"{PRINTBORDER 1,A1..B1}", [](TSheetSettings& s) { s.ranges[RngBorderRows] = Rng("A1..B1"); }},
        {"{PRINTBORDER 2,A1..B1}", [](TSheetSettings&) {}},
        {"{PRINTOPTION \"S80\"}", [](TSheetSettings& s) { s.printScale = 80; }},
        {"{PRINTOPTION \"S5,S301\"}", [](TSheetSettings&) {}},
    };
    for (const auto& c : cases) {
        Put("A1", c.macro);
        // Copied after the macro was entered, so the difference is the work of the command.
        TSheetSettings want = ActiveSettings;
        c.expect(want);
        Run("A1");
        EXPECT_EQ(std::memcmp(&want, &ActiveSettings, sizeof want), 0) << c.macro;
        EXPECT_EQ(std::memcmp(&want, &DocSettings(), sizeof want), 0) << c.macro;
    }
    // The unused range of PRINTBORDER is not typed into the sheet.
    GotoCell(9, 5);
    Put("A1", "{PRINTBORDER 3,A1..B1}");
    Run("A1");
    EXPECT_TRUE(Empty("F10"));
    EXPECT_TRUE(errors.empty());
}

TEST_F(GraphPrintCommandsTest, PrintOptionSetsTheSwitchesAndTheOrientation) {
    Put("A1", "{PRINTOPTION \"L,S80,G1\"}");
    Run("A1");
    EXPECT_EQ(printer->pageLayout().orientation(), QPageLayout::Landscape);
    // The plus makes a plain number of the field, which the check can then take by reference.
    EXPECT_EQ(+ActiveSettings.printScale, 80);
    EXPECT_TRUE(PrintGrid);
    // Every switch is turned to the other side from its state before, so a letter that did nothing
    // would be noticed.
    Put("A1", "{PRINTOPTION \"P,G0,F1,M0\"}");
    Run("A1");
    EXPECT_EQ(printer->pageLayout().orientation(), QPageLayout::Portrait);
    EXPECT_FALSE(PrintGrid);
    EXPECT_EQ(PrintFrame, 1);
    EXPECT_EQ(PrintMono, 0);
    // F2 counts as off and is not passed over: PrintFrame goes from 1 to 0.
    Put("A1", "{PRINTOPTION \"F2,M1,Gx\"}");
    Run("A1");
    EXPECT_EQ(PrintFrame, 0);
    EXPECT_EQ(PrintMono, 1);
    EXPECT_FALSE(PrintGrid);
    EXPECT_TRUE(errors.empty());
}

TEST_F(GraphPrintCommandsTest, PrintRangeAndPrintAllPrintToThePdfFile) {
    Put("B20", "Apples");
    Put("C21", "Pears");
    Put("D40", "Plums");
    // Outside the first range, so it may appear only when the whole used area is printed.
    Put("A1", "{PRINTHEAD \"Fruit # of ^F\",0}{PRINTRANGE B20..C21}");
    Run("A1");
    // ASSERT, since the text checks mean nothing without a page.
    ASSERT_EQ(PdfPages(), 1);
    std::string text = PdfText();
    EXPECT_NE(text.find("Apples"), std::string::npos);
    EXPECT_NE(text.find("Pears"), std::string::npos);
    EXPECT_EQ(text.find("Plums"), std::string::npos);
    // The # in the header became the page number.
    EXPECT_NE(text.find("Fruit 1 of"), std::string::npos);
    // The printed range is remembered in the document as its print range.
    EXPECT_EQ(DocSettings().ranges[RngPrint], Rng("B20..C21"));

    // PRINTALL prints the used area, landscape once PRINTOPTION said so.
    Put("A1", "{PRINTOPTION \"L\"}{PRINTALL}");
    Run("A1");
    ASSERT_EQ(PdfPages(), 1);
    text = PdfText();
    EXPECT_NE(text.find("Plums"), std::string::npos);
    // Letter is 612 by 792 points, at 72 to the inch; landscape swaps the two.
    EXPECT_NE(Tool("pdfinfo", {QString::fromStdString(Pdf())}).find("792 x 612"), std::string::npos);
    EXPECT_TRUE(errors.empty());
}

TEST_F(GraphPrintCommandsTest, PrintGraphPrintsANamedGraphOnly) {
    Put("B1", "3");
    Put("B2", "5");
    // The graph is saved as CROP with the heading Harvest, and then the current one is renamed
    // Other. The heading in the PDF tells which of them was printed.
    Put("A1", "{GRAPHSERIES 0,C1..C2}{GRAPHSERIES 1,B1..B2}{GRAPHHEADING 0,\"Harvest\"}{GRAPHNAME 0,\"CROP\"}"
              "{GRAPHHEADING 0,\"Other\"}");
    Put("A2", "{PRINTGRAPH \"nothing\"}");
    Run("A1");
    // An unknown name prints nothing, not even the current graph.
    EXPECT_FALSE(Exists("out.pdf"));
    // Running A1 again saves CROP once more in its old place and then reaches the new A2.
    Put("A2", "{PRINTGRAPH \"crop\"}");
    Run("A1");
    ASSERT_EQ(PdfPages(), 1);
    EXPECT_NE(PdfText().find("Harvest"), std::string::npos) << PdfText();
    // The current graph is the one it was.
    EXPECT_EQ(Fixed(CurGraph.Titles[0], 40), "Other");
    EXPECT_TRUE(errors.empty());
}

TEST_F(GraphPrintCommandsTest, PrintFileWritesTheRangeAsText) {
    Put("A10", "North");
    Put("B10", "12");
    Put("A11", "South");
    Put("B11", "7");
    Put("A1", "{PRINTFILE \"" + dir + "rows.txt\",A10..B11}");
    Run("A1");
    const std::string text = ReadFile("rows.txt");
    EXPECT_NE(text.find("North"), std::string::npos);
    EXPECT_NE(text.find("South"), std::string::npos);
    // One line end for each of the two rows, so no header, blank line or page break is added.
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 2);
    EXPECT_EQ(DocSettings().ranges[RngPrint], Rng("A10..B11"));
    EXPECT_TRUE(errors.empty());
}

// A relative name starts in the directory the macro's CHDIR set.
TEST_F(GraphPrintCommandsTest, PrintFileTakesRelativeNamesFromTheMacrosDirectory) {
    Put("A10", "North");
    Put("A1", "{CHDIR \"" + dir + "\"}{PRINTFILE \"relative.txt\",A10..A10}");
    Run("A1");
    CloseTextFiles();
    // This fixture does not clear the macro directory in TearDown, so the test does it, or later
    // relative names would start here.
    MacroDirectory.clear();
    EXPECT_NE(ReadFile("relative.txt").find("North"), std::string::npos);
    EXPECT_TRUE(errors.empty());
}

// A FIFO would keep the writer waiting for a reader: it is refused.
TEST_F(GraphPrintCommandsTest, PrintFileRefusesWhatIsNoRegularFile) {
    const std::string fifo = dir + "pipe";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    Put("A10", "North");
    // The second name is the temporary directory itself. For the FIFO, an open that was tried and
    // not refused would hang this loop.
    for (const std::string& name : {fifo, dir}) {
        errors.clear();
        Put("A1", "{PRINTFILE \"" + name + "\",A10..A10}{LET C1,1}");
        Run("A1");
        EXPECT_EQ(errors.size(), 1u) << name;
        EXPECT_TRUE(Empty("C1")) << name;
        // The refusal ends the macro completely and does not leave it waiting.
        EXPECT_EQ(MacroRunning, 0);
    }
}

} // namespace
} // namespace krv

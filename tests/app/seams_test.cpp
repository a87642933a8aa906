// The seams between the lower layers and the windows: every host, port and
// services interface a lower layer calls up through is installed by the
// program itself as it starts, so that no silent stand-in answers a user.
// The headers are read for their seams, so that a new one cannot be left
// out of this table.
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <regex>
#include <set>
#include <sstream>

#include <QEvent>

#include "data/dbase/dbf_reader.h"
#include "data/dbase/dbf_writer.h"
#include "data/fill_parse.h"
#include "data/range_commands.h"
#include "data/tool_host.h"
#include "data/window_records.h"
#include "dialogs/dialog_host.h"
#include "engine/host/engine_host.h"
#include "engine/store/cell_store.h"
#include "engine/sheet/cell_entry.h"
#include "graphs/graph_window.h"
#include "macros/macro_interpreter.h"
#include "sheetview/grid.h"
#include "sheetview/range_prompt.h"
#include "sheetview/sheet_services.h"
#include "sheetview/worksheet_window.h"
#include "sheetview/worksheet_window_input.h"
#include "tests/app/app_fixture.h"

namespace krv {
namespace {

struct Seam {
    std::function<const void*()> installed;
    std::function<void()> putStandInBack;
};

// Every seam whose stand-in answers nothing, by its setter.
const std::map<std::string, Seam>& Seams() {
    // Built once, at the first call. Each key must be spelled as the setter is declared, since the
    // test compares the keys with the names found in the headers.
    static const std::map<std::string, Seam> seams = {
        {"SetEngineHost", {[] { return static_cast<const void*>(&Host()); }, [] { SetEngineHost(nullptr); }}},
        {"SetToolHost", {[] { return static_cast<const void*>(&ToolHost()); }, [] { SetToolHost(nullptr); }}},
        {"SetClipboardPort",
         {[] { return static_cast<const void*>(&ClipboardPort()); }, [] { SetClipboardPort(nullptr); }}},
        {"SetWorksheetWindowRecords",
         {[] { return static_cast<const void*>(&WindowRecords()); }, [] { SetWorksheetWindowRecords(nullptr); }}},
        {"SetPromptHost", {[] { return static_cast<const void*>(&PromptHost()); }, [] { SetPromptHost(nullptr); }}},
        {"SetSheetServices",
         {[] { return static_cast<const void*>(&SheetServices()); }, [] { SetSheetServices(nullptr); }}},
        {"SetSheetEntry", {[] { return static_cast<const void*>(&SheetEntry()); }, [] { SetSheetEntry(nullptr); }}},
        {"SetSheetCommands",
         {[] { return static_cast<const void*>(&SheetCommands()); }, [] { SetSheetCommands(nullptr); }}},
        {"SetMacroHost", {[] { return static_cast<const void*>(&MacroHost()); }, [] { SetMacroHost(nullptr); }}},
        {"SetGraphHost", {[] { return static_cast<const void*>(&GraphHost()); }, [] { SetGraphHost(nullptr); }}},
        {"SetDialogHost", {[] { return static_cast<const void*>(&DialogHost()); }, [] { SetDialogHost(nullptr); }}},
    };
    return seams;
}

// Seams whose default is the real thing; tests put stand-ins there.
const std::set<std::string> RealByDefault = {
    "SetClock",        // the system clock
    "SetSoundSink",    // the audio output
    "SetGraphPrinter", // the default printer
};

// The setters of the form "void SetX(TInterface* p);" that the program's
// headers declare.
std::set<std::string> DeclaredSeams() {
    // The whole declaration has to stand on one line that begins with void, with a single pointer
    // parameter of a one-word type. "void SetClock(TClock* c);" would match; a const or
    // namespace-qualified type, or a second parameter, would not. A member function of this form
    // counts as well.
    const std::regex setter(R"(^\s*void\s+(Set\w+)\s*\(\s*\w+\s*\*\s*\w*\s*\)\s*;)");
    std::set<std::string> found;
    // A new source folder has to be added here before its headers are read. A folder that does not
    // exist makes the iterator throw, which fails the test.
    for (const char* folder :
         {"engine", "data", "platform", "controls", "sheetview", "graphs", "macros", "dialogs", "app"})
        for (const auto& entry :
             std::filesystem::recursive_directory_iterator(std::filesystem::path(KRV_SOURCE_DIR) / folder)) {
            if (entry.path().extension() != ".h")
                continue;
            std::ifstream in(entry.path());
            std::string line;
            std::smatch m;
            while (std::getline(in, line))
                if (std::regex_search(line, m, setter))
                    found.insert(m[1]);
        }
    return found;
}

class SeamsTest : public AppFixture {};

TEST_F(SeamsTest, TheProgramInstallsEverySeamAsItStarts) {
    const std::set<std::string> declared = DeclaredSeams();
    // This loop catches a setter that was added without a row in the table; the next one catches a
    // row whose setter was removed or renamed.
    for (const std::string& name : declared)
        EXPECT_TRUE(Seams().count(name) || RealByDefault.count(name)) << name << " is not in the table";
    for (const auto& [name, seam] : Seams())
        EXPECT_TRUE(declared.count(name)) << name << " is not declared any more";

    std::map<std::string, const void*> standIns;
    for (const auto& [name, seam] : Seams()) {
        seam.putStandInBack();
        standIns[name] = seam.installed();
    }
    WriteFile("KRV.INI", "[Flags]\nPREOPEN=TRUE\nTIPS=FALSE\n");
    InitUnits();
    Start();
    for (const auto& [name, seam] : Seams())
        EXPECT_NE(seam.installed(), standIns[name]) << name << " is left on its stand-in";
    // The active pane has no row in Seams(), so it is checked on its own.
    EXPECT_NE(ActiveGrid(), nullptr) << "no source of the active pane";
}

// Counts the times a widget is shown.
class ShowCounter : public QObject {
public:
    int shown = 0;

protected:
    // Only counts: the event goes on to the base class, which does not hold it back, so the gauge
    // is shown as usual.
    bool eventFilter(QObject* watched, QEvent* e) override {
        if (e->type() == QEvent::Show)
            ++shown;
        return QObject::eventFilter(watched, e);
    }
};

// The gauge is hidden again by the time a command returns, so its state afterwards cannot tell
// whether it appeared. The show events are counted during the run instead.
TEST_F(SeamsTest, LongFillsAndDBaseImportsShowTheGaugeInTheAddressPanel) {
    struct Case {
        const char* name;
        // A plain function pointer, so the lambdas can capture nothing and get the test's folder
        // as an argument.
        void (*run)(const std::string& dir);
    };
    // The fill covers A1..B5000, 10000 cells. The import runs on the same sheet afterwards and
    // writes to column D, which the fill left alone, so a cell found in D400 comes from the
    // import.
    const Case cases[] = {
        {"fill", [](const std::string&) { DataFill(TRangeRec{0, 0, 1, 4999}, 1, false, 1, 1); }},
        {"dBase import",
         [](const std::string& dir) {
             for (int row = 0; row < 400; ++row) PutCellText(std::to_string(row), row, 0);
             // A failed ASSERT returns from the lambda only; the loop below still goes on to its
             // gauge checks.
             ASSERT_TRUE(DbfExport(TRangeRec{0, 0, 0, 399}, dir + "ROWS.DBF"));
             DbfImport(0, 3, dir + "ROWS.DBF", -1, -1);
             ASSERT_NE(FindCell(399, 3), 0u);
         }},
    };
    WriteFile("KRV.INI", "[Flags]\nPREOPEN=TRUE\nTIPS=FALSE\n");
    Start();
    for (const Case& c : cases) {
        // A new counter for each case, so that shows from the fill cannot pass for shows from the
        // import.
        ShowCounter gauge;
        form->Gauge1->installEventFilter(&gauge);
        c.run(dir);
        form->Gauge1->removeEventFilter(&gauge);
        EXPECT_GT(gauge.shown, 0) << c.name;
        EXPECT_FALSE(form->Gauge1->isVisible()) << c.name << ": the gauge stays after the end";
    }
}

} // namespace
} // namespace krv

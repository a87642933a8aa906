// The worked examples of the help's data tools page, run as a user runs them:
// the cells of the first table typed into an empty sheet, the menu item
// opened, its dialog filled as the next table gives, Ok pressed, and every
// cell of the last table compared with what the sheet shows. The tables are
// read from the page itself, so the help and the program cannot part.
#include <QApplication>
#include <QFile>
#include <QPushButton>
#include <QRadioButton>
#include <QStackedWidget>
#include <QTimer>

#include <algorithm>
#include <array>
#include <functional>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "app/commands/command_table.h"
#include "app/message_boxes.h"
#include "controls/labelled_entry.h"
#include "data/tool_state.h"
#include "dialogs/data_dialog.h"
#include "dialogs/data_form.h"
#include "engine/sheet/cell_entry.h"
#include "engine/sheet/row_text.h"
#include "engine/values/addresses.h"
#include "sheetview/grid.h"
#include "tests/app/app_fixture.h"
#include "tests/app/run_row.h"

namespace krv {
namespace {

const char* const ToolsPage = KRV_SOURCE_DIR "/docs/data-tools.md";

using TTable = std::vector<std::vector<std::string>>; // the header row first

std::string Trimmed(const std::string& s) {
    const size_t a = s.find_first_not_of(' ');
    if (a == std::string::npos) return {};
    return s.substr(a, s.find_last_not_of(' ') - a + 1);
}

// A table cell as it reads: `code` stands for code.
std::string CellText(const std::string& raw) {
    std::string s = Trimmed(raw);
    if (s.size() >= 2 && s.front() == '`' && s.back() == '`') s = s.substr(1, s.size() - 2);
    return s;
}

std::vector<std::string> SplitRow(const std::string& line) {
    std::vector<std::string> cells;
    std::string cell;
    for (size_t i = 1; i < line.size(); ++i) {
        if (line[i] == '|') {
            cells.push_back(CellText(cell));
            cell.clear();
        } else {
            cell += line[i];
        }
    }
    return cells;
}

// The column of its letters ("A" 0, "AA" 26).
int ColumnIndex(const std::string& letters) {
    int col = 0;
    for (char c : letters) col = col * 26 + (c - 'A' + 1);
    return col - 1;
}

// A sheet's cells: the header names the columns, each row starts with its number.
bool IsSheetTable(const TTable& t) { return !t.empty() && !t[0].empty() && t[0][0].empty(); }

struct TExample {
    std::string section;
    std::string item; // "Data > Fill"
    TTable before, fields, form, after;
};

void PrintTo(const TExample& e, std::ostream* os) { *os << e.section << " (" << e.item << ")"; }

// Every section of the page that opens a Data or Array item, with its tables
// in the order the page gives them.
std::vector<TExample> ReadExamples() {
    std::vector<TExample> examples;
    QFile file(QString::fromUtf8(ToolsPage));
    if (!file.open(QIODevice::ReadOnly)) return examples;
    std::istringstream in(file.readAll().toStdString());
    std::string section;
    std::vector<TTable> tables;
    auto flush = [&] {
        TExample e;
        e.section = section;
        for (const TTable& t : tables) {
            if (IsSheetTable(t)) {
                (e.item.empty() ? e.before : e.after) = t;
            } else if (t[0][0] == "Data Form") {
                e.form = t;
            } else if (t[0][0].starts_with("Data > ") || t[0][0].starts_with("Array > ")) {
                e.item = t[0][0];
                e.fields = t;
            }
        }
        if (!e.item.empty()) examples.push_back(e);
        tables.clear();
    };
    bool inTable = false;
    for (std::string line; std::getline(in, line);) {
        if (line.starts_with("#")) {
            flush();
            section = Trimmed(line.substr(line.find(' ') + 1));
        }
        if (!line.starts_with("|")) {
            inTable = false;
            continue;
        }
        if (!inTable) tables.emplace_back();
        inTable = true;
        // The row under the header only marks it as a table's.
        if (line.find_first_not_of("|-: ") == std::string::npos) continue;
        tables.back().push_back(SplitRow(line));
    }
    flush();
    return examples;
}

// An item of the Data or Array menu as the page names it ("Data > Fill");
// empty for any other row.
std::string ItemName(const TCommand& c) {
    const std::string menu = c.parent ? c.parent : "";
    if (c.kind != TCommandKind::Item || (menu != "Data1" && menu != "Array1")) return {};
    std::string name = menu.substr(0, menu.size() - 1) + " > ";
    for (const char* p = c.caption; *p; ++p)
        if (*p != '&') name += *p;
    return name;
}

const TCommand* MenuItem(const std::string& item) {
    for (const TCommand& c : CommandTable())
        if (ItemName(c) == item) return &c;
    return nullptr;
}

// A control's caption as the page names it: no "&", no colon or blanks at the end.
std::string Named(const QString& caption) {
    std::string s = caption.toStdString();
    std::erase(s, '&');
    while (!s.empty() && (s.back() == ' ' || s.back() == ':')) s.pop_back();
    return Trimmed(s);
}

// The marks of the regression's term grid from "X^0, X^1 and X^2 of variable 1".
std::array<uint8_t, RegressionTermCount> TermMarks(const std::string& text) {
    static const char* const names[RegressionTermCount] = {"X^0", "X^1", "X^2", "X^3", "X^4",
                                                           "X^5", "Sqrt(x)", "Ln(x)", "Exp(x)"};
    std::array<uint8_t, RegressionTermCount> marks{};
    const size_t of = text.find(" of variable ");
    EXPECT_NE(of, std::string::npos) << text;
    if (of == std::string::npos) return marks;
    const int variable = std::stoi(text.substr(of + 13));
    std::string list = text.substr(0, of);
    for (std::string sep : {", ", " and "})
        for (size_t at; (at = list.find(sep)) != std::string::npos;) list.replace(at, sep.size(), "|");
    std::istringstream terms(list);
    for (std::string term; std::getline(terms, term, '|');) {
        const auto* n = std::find_if(std::begin(names), std::end(names), [&](const char* x) { return term == x; });
        EXPECT_NE(n, std::end(names)) << "no term " << term;
        if (n != std::end(names)) marks[size_t(n - std::begin(names))] |= uint8_t(1 << (variable - 1));
    }
    return marks;
}

// The controls of a kind on the page; a dynamic cast, as the program's own
// controls declare no meta-object of their own.
template <class Control>
std::vector<Control*> Controls(QWidget& page) {
    std::vector<Control*> found;
    for (QWidget* w : page.findChildren<QWidget*>())
        if (auto* c = dynamic_cast<Control*>(w)) found.push_back(c);
    return found;
}

// Fills a field, chooses a radio button or presses a button, as the row says.
void Apply(QWidget& page, const std::vector<std::string>& row) {
    ASSERT_EQ(row.size(), 2u);
    const std::string& name = row[0];
    const std::string& entry = row[1];
    for (TPEdit* e : Controls<TPEdit>(page))
        if (e->isVisibleTo(&page) && Named(QString::fromStdString(e->Caption())) == name) {
            e->SetText(entry);
            // Leaving the field takes its text as a user's Tab would.
            if (e->OnExit) e->OnExit(*e);
            return;
        }
    for (QRadioButton* b : page.findChildren<QRadioButton*>())
        if (Named(b->text()) == name) {
            ASSERT_EQ(entry, "chosen") << name;
            b->click();
            return;
        }
    for (QPushButton* b : page.findChildren<QPushButton*>())
        if (Named(b->text()) == name) {
            ASSERT_EQ(entry, "pressed") << name;
            b->click();
            return;
        }
    if (const std::vector<TTermGrid*> grid = Controls<TTermGrid>(page); grid.size() == 1 && name == "Coefficients") {
        grid[0]->Terms = TermMarks(entry);
        return;
    }
    FAIL() << "no control " << name << " where the help names it";
}

// Each cell as the sheet shows it in its column, without the blanks around it.
std::string Shown(int row, int col) {
    std::string s;
    RowAsText(s, row, col, col);
    return Trimmed(s);
}

// A sheet table's rows as the page writes them, each cell's text given by
// cell (its row and column on the sheet, its text on the page).
std::string SheetTableText(const TTable& t, const std::function<std::string(int, int, const std::string&)>& cell) {
    std::string text;
    for (size_t r = 0; r < t.size(); ++r) {
        text += "|";
        for (size_t c = 0; c < t[r].size(); ++c)
            text += " " + (r == 0 || c == 0 ? t[r][c] : cell(std::stoi(t[r][0]) - 1, ColumnIndex(t[0][c]), t[r][c])) + " |";
        text += "\n";
    }
    return text;
}

class HelpExample : public AppFixture, public ::testing::WithParamInterface<TExample> {
protected:
    void SetUp() override {
        AppFixture::SetUp();
        WriteFile("KRV.INI", "[Flags]\nPREOPEN=TRUE\nTIPS=FALSE\n");
        ErrorBoxHook = [this](const std::string& text) { messages.push_back(text); };
        Start();
    }
    void TearDown() override {
        AppFixture::TearDown();
        ErrorBoxHook = nullptr;
    }
    static QDialog* ShownDialog() {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* d = dynamic_cast<TRangeDialog*>(w); d && d->isVisible()) return d;
        return nullptr;
    }
    std::vector<std::string> messages;
};

TEST_P(HelpExample, GivesTheCellsTheHelpShows) {
    const TExample& e = GetParam();
    // The cells before, typed.
    SheetTableText(e.before, [](int row, int col, const std::string& text) {
        if (!text.empty()) PutCellText(text, row, col);
        return text;
    });
    ActiveGrid()->SetSelection(TRangeRec{0, 0, 0, 0});
    // The item, its fields, Ok.
    const TCommand* item = MenuItem(e.item);
    ASSERT_NE(item, nullptr) << "no menu item " << e.item;
    RunRow(*form, item->id);
    QCoreApplication::processEvents();
    QDialog* d = ShownDialog();
    ASSERT_NE(d, nullptr) << e.item << " opens no dialog";
    static_cast<TRangeDialog*>(d)->FormActivate();
    QWidget* page = d->findChild<QStackedWidget*>()->currentWidget();
    for (size_t r = 1; r < e.fields.size(); ++r) Apply(*page, e.fields[r]);
    // The data form runs modally once Ok is pressed: its steps go to it once it shows.
    bool formShown = false;
    QTimer steps;
    QObject::connect(&steps, &QTimer::timeout, [&] {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* f = dynamic_cast<TFdlg*>(w); f && f->isVisible()) {
                steps.stop();
                formShown = true;
                for (size_t r = 1; r < e.form.size(); ++r) Apply(*f, e.form[r]);
                EXPECT_FALSE(f->isVisible()) << "the steps leave the data form open";
                f->reject();
            }
    });
    if (!e.form.empty()) steps.start(0);
    QPushButton* ok = nullptr;
    for (QPushButton* b : d->findChildren<QPushButton*>())
        if (b->text() == QStringLiteral("&Ok")) ok = b;
    ASSERT_NE(ok, nullptr);
    ok->click();
    QCoreApplication::processEvents();
    EXPECT_EQ(formShown, !e.form.empty());
    EXPECT_TRUE(messages.empty()) << messages.front();
    // The cells after, as the sheet shows them.
    ASSERT_FALSE(e.after.empty()) << "no cells after";
    const std::string shown = SheetTableText(e.after, [](int row, int col, const std::string&) { return Shown(row, col); });
    const std::string help = SheetTableText(e.after, [](int, int, const std::string& text) { return text; });
    EXPECT_TRUE(shown == help) << "the sheet shows\n" << shown << "where the help shows\n" << help;
}

std::string ExampleName(const ::testing::TestParamInfo<TExample>& info) {
    std::string name;
    for (char c : info.param.section)
        if (std::isalnum(static_cast<unsigned char>(c))) name += c;
    return name;
}

INSTANTIATE_TEST_SUITE_P(DataTools, HelpExample, ::testing::ValuesIn(ReadExamples()), ExampleName);

// Every item of the two menus has its example.
TEST(HelpExamples, EveryDataAndArrayItemHasOne) {
    std::set<std::string> shown;
    for (const TExample& e : ReadExamples()) shown.insert(e.item);
    int items = 0;
    for (const TCommand& c : CommandTable())
        if (const std::string item = ItemName(c); !item.empty()) {
            ++items;
            EXPECT_TRUE(shown.count(item)) << item << " has no example in " << ToolsPage;
        }
    EXPECT_EQ(items, 18);
}

} // namespace
} // namespace krv

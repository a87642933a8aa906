// What every file dialog of the program lists under each of its filters,
// read from the dialog itself while its command waits on it: the files whose
// names the filter's patterns match in any case, and the descriptions shown
// as the commands write them.
#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QTest>
#include <QTimer>
#include <functional>
#include <set>

#include "app/commands/command_table.h"
#include "controls/macro_button_dialog.h"
#include "dialogs/general_dialog.h"
#include "engine/files/settings_file.h"
#include "graphs/print_dialog.h"
#include "graphs/print_engine.h"
#include "tests/app/run_row.h"
#include "tests/app/shown_sheet_fixture.h"

namespace krv {
namespace {

using Names = std::set<QString>;

// One filter of a dialog: the description it shows and the files it lists
// (all: every file of the folder, and more that the program keeps there).
struct TShownFilter {
    QString description;
    Names files;
    bool all = false;
};

struct TListedDialog {
    const char* what;
    std::function<void()> open;
    std::vector<TShownFilter> filters;
};

class FileDialogLists : public ShownSheetFixture {
protected:
    void SetUp() override {
        ShownSheetFixture::SetUp();
        for (const QString& f : Files())
            WriteFile(f.toStdString(), "x");
        // The dialogs that name no folder open in the working folder, the
        // others in the program's: both are this one.
        QDir::setCurrent(QString::fromStdString(dir));
        LoadDir = SaveDir = "";
    }

    static Names Files() {
        return {"SPLIT.WKS", "lower.wks", "Mixed.Wks", "data.WK1", "old.wkb", "lines.prn", "LOUD.PRN",
                "table.dbf", "Notes.TXT", "tools.mac", "picture.bmp", "out.pdf"};
    }

    // Runs open, and use on the file dialog it shows, while it waits on it;
    // whether a file dialog showed. A dialog use leaves open is cancelled.
    static bool WithDialog(const std::function<void()>& open, const std::function<void(QFileDialog&)>& use) {
        bool seen = false;
        QTimer poll;
        poll.setInterval(10);
        QObject::connect(&poll, &QTimer::timeout, [&] {
            auto* d = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
            if (!d || seen)
                return;
            seen = true;
            poll.stop();
            use(*d);
            if (d->isVisible())
                d->reject();
        });
        poll.start();
        open();
        return seen;
    }

    // The dialog the command opens, looked at under each filter in turn and
    // then cancelled: the descriptions it shows, and for each the files listed.
    void Look(const TListedDialog& c) {
        EXPECT_TRUE(WithDialog(c.open, [&](QFileDialog& d) { LookAt(d, c); })) << c.what << ": no file dialog";
    }

    static void LookAt(QFileDialog& d, const TListedDialog& c) {
        auto* types = d.findChild<QComboBox*>(QStringLiteral("fileTypeCombo"));
        ASSERT_NE(types, nullptr);
        QStringList shown;
        for (int i = 0; i < types->count(); ++i)
            shown << types->itemText(i);
        QStringList want;
        for (const TShownFilter& f : c.filters)
            want << f.description;
        EXPECT_EQ(shown.join(QLatin1Char('|')).toStdString(), want.join(QLatin1Char('|')).toStdString()) << c.what;
        const QStringList entries = d.nameFilters();
        ASSERT_EQ(entries.size(), qsizetype(c.filters.size())) << c.what;
        for (size_t i = 0; i < c.filters.size(); ++i) {
            d.selectNameFilter(entries[qsizetype(i)]);
            const TShownFilter& f = c.filters[i];
            const Names wanted = f.all ? Files() : f.files;
            Names listed;
            // The folder is read on a thread of the dialog's; the wait ends
            // once every file wanted is there, which the same reading brings.
            QElapsedTimer t;
            t.start();
            do {
                QCoreApplication::processEvents();
                listed = Listed(d);
            } while (!std::includes(listed.begin(), listed.end(), wanted.begin(), wanted.end()) && t.elapsed() < 5000);
            if (f.all)
                EXPECT_TRUE(std::includes(listed.begin(), listed.end(), wanted.begin(), wanted.end()))
                    << c.what << " / " << f.description.toStdString() << ": " << Text(listed);
            else
                EXPECT_EQ(Text(listed), Text(wanted)) << c.what << " / " << f.description.toStdString();
        }
    }

    // The entries the dialog's list shows.
    static Names Listed(QFileDialog& d) {
        Names out;
        auto* view = d.findChild<QAbstractItemView*>(QStringLiteral("listView"));
        if (!view || !view->model())
            return out;
        const QModelIndex root = view->rootIndex();
        for (int r = 0; r < view->model()->rowCount(root); ++r)
            out.insert(view->model()->index(r, 0, root).data().toString());
        return out;
    }

    static std::string Text(const Names& names) {
        QStringList l(names.begin(), names.end());
        return l.join(QLatin1Char(' ')).toStdString();
    }

    void Command(const char* id) { RunRow(*form, id); }
};

TEST_F(FileDialogLists, EveryDialogListsTheFilesOfEachFilterInAnyCase) {
    const Names worksheets = {"SPLIT.WKS", "lower.wks", "Mixed.Wks"};
    const Names merged = {"SPLIT.WKS", "lower.wks", "Mixed.Wks", "old.wkb"};
    const Names text = {"lines.prn", "LOUD.PRN"};
    const Names dbase = {"table.dbf"};
    const std::vector<TListedDialog> cases = {
        {"File > Open", [&] { Command("Retr1"); },
         {{"Worksheets (*.wks,*.wk1)", {"SPLIT.WKS", "lower.wks", "Mixed.Wks", "data.WK1"}},
          {"Backups (*.wkb)", {"old.wkb"}},
          {"All Files", {}, true}}},
        {"File > Save As", [&] { Command("SaveAs1"); },
         {{"Worksheets(*.WKS)", {"SPLIT.WKS", "lower.wks", "Mixed.Wks", "data.WK1", "old.wkb"}}}},
        {"File > Merge", [&] { Command("Merge1"); },
         {{"Worksheet (Merge Values)", merged}, {"Worksheet (Merge Formulas)", merged}}},
        {"File > Import", [&] { Command("Import1"); },
         {{"ASCII (Import as Text)", text}, {"ASCII (Import as Values)", text}, {"dBase (*.dbf)", dbase}}},
        {"File > Export", [&] { Command("Transfer1"); },
         {{"Worksheet", worksheets},
          {"ASCII (Quoted Text)", text},
          {"ASCII (Comma Delimited Text)", text},
          {"dBase (*.dbf)", dbase}}},
        {"General > Files > Browse (autoexec)",
         [] {
             GeneralDialog()->ShowGeneralPage(GenFiles, false);
             GeneralDialog()->SpeedButton1Click(1);
             GeneralDialog()->Button2Click();
         },
         {{"Autoexec (*.wks)", worksheets}}},
        {"General > Files > Browse (toolbar)",
         [] {
             GeneralDialog()->ShowGeneralPage(GenFiles, false);
             GeneralDialog()->SpeedButton1Click(2);
             GeneralDialog()->Button2Click();
         },
         {{"Toolbar (*.mac)", {"tools.mac"}}}},
        {"Print > Print to File",
         [&] {
             Command("Print");
             auto* print = static_cast<Tmyprint*>(form->findChild<QDialog*>(QStringLiteral("myprint")));
             ASSERT_NE(print, nullptr);
             print->PrintToFileClick();
             print->hide();
         },
         {{"ASCII (*.prn)", text}, {"ASCII (*.txt)", {"Notes.TXT"}}}},
        {"Print to PDF", [] {
             std::string name;
             AskPdfFileName(name);
         },
         {{"PDF", {"out.pdf"}}}},
        {"Define Button > glyph file", [] { ChooseGlyphFile(nullptr); },
         {{"Bmp files", {"picture.bmp"}}, {"All Files", {}, true}}},
    };
    for (const TListedDialog& c : cases)
        Look(c);
}

// The filter picked in the dialog, as the user picks it in the filter box, is
// the one the command goes on with: the kind of import or export, and the
// extension a name typed without one takes.
TEST_F(FileDialogLists, TheFilterPickedIsTheOneTheCommandTakes) {
    const struct {
        const char* row;
        int downs; // presses of Down in the filter box
        QString typed, caption, shownName;
    } cases[] = {
        {"Import1", 2, "table.dbf", "Import Dbase", "table.dbf"},
        {"Import1", 1, "lines.prn", "Import Values", "lines.prn"},
        {"Transfer1", 2, "out", "Export Comma Delimited Text", "out.prn"},
        {"Transfer1", 1, "quoted", "Export Quoted Text", "quoted.prn"},
    };
    for (const auto& c : cases) {
        const bool seen = WithDialog([&] { Command(c.row); }, [&](QFileDialog& d) {
            // The commands start at the filter they took last: the first one first.
            auto* types = d.findChild<QComboBox*>(QStringLiteral("fileTypeCombo"));
            ASSERT_NE(types, nullptr);
            types->setCurrentIndex(0);
            for (int i = 0; i < c.downs; ++i)
                QTest::keyClick(types, Qt::Key_Down);
            auto* name = d.findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
            ASSERT_NE(name, nullptr);
            name->setText(c.typed);
            QTest::keyClick(name, Qt::Key_Return);
        });
        ASSERT_TRUE(seen) << c.row;
        QDialog* transfer = nullptr;
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w->isVisible() && w->windowTitle() == c.caption)
                transfer = qobject_cast<QDialog*>(w);
        ASSERT_NE(transfer, nullptr) << c.row << " " << c.caption.toStdString();
        bool named = false;
        for (QLabel* l : transfer->findChildren<QLabel*>())
            named = named || (l->isVisibleTo(transfer) && l->text().endsWith(c.shownName));
        EXPECT_TRUE(named) << c.caption.toStdString();
        transfer->hide();
    }
}

} // namespace
} // namespace krv

// The file dialogs of the real program on a virtual X display: what each one
// lists, read as a user reads it (an entry picked with the keys fills the
// name field, and the field's text is copied out through the clipboard), and
// File > Open of a file that a formula of another sheet has read.
#include <QDir>
#include <QFile>
#include <algorithm>
#include <cstdlib>

#include "tests/app/sheet_session.h"

namespace {

using namespace krv::test;

constexpr unsigned long XK_F9 = 0xffc6;

// A worksheet file whose cell holds a number.
void WriteWorksheet(const QString& path, int col, int row, int value) {
    QByteArray f;
    Record(f, 0x00, QByteArray("\x04\x04", 2));
    QByteArray d(1, char(0x7F));
    Put16(d, col);
    Put16(d, row);
    Put16(d, value);
    Record(f, 0x0D, d);
    Record(f, 0x01, QByteArray());
    QFile out(path);
    ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    out.write(f);
}

class FileDialogsE2E : public SheetSession {
protected:
    void PrepareHome() override {
        if (listFolder) {
            // The dialogs open in the folder the program starts in.
            workingDir = home + QStringLiteral("/list");
            ASSERT_TRUE(QDir().mkpath(workingDir));
            for (const QString& name : ListedFiles()) {
                if (name.endsWith(QStringLiteral(".wks"), Qt::CaseInsensitive))
                    WriteWorksheet(workingDir + QLatin1Char('/') + name, 0, 0, 1);
                else {
                    QFile f(workingDir + QLatin1Char('/') + name);
                    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
                    f.write("1\n");
                }
            }
        }
        if (budget)
            WriteWorksheet(home + QStringLiteral("/BUDGET.WKS"), 1, 5, 21);
    }
    static QStringList ListedFiles() {
        return {"SPLIT.WKS", "lower.wks", "Mixed.Wks", "old.wkb", "lines.prn", "LOUD.PRN", "table.dbf", "notes.txt"};
    }

    // Waits until a window of the program other than the main window has
    // the keys: a dialog it opened.
    bool WaitForDialog() {
        return WaitUntil([&] { return FocusedWindow() != 0 && FocusedWindow() != frame; }) && Settle();
    }

    // The text of the name field, which has the keys: selected whole and copied.
    std::string NameField() {
        PressWithCtrl('a');
        PressWithCtrl('c');
        EXPECT_TRUE(Settle());
        return ClipboardAs("UTF8_STRING").toStdString();
    }

    // The entries of the list of the dialog that has the keys, in its name
    // field: each is picked in turn with the keys, top down, and read from
    // the field it fills. The field holds a mark first, which stays when
    // nothing is listed.
    QStringList Listed() {
        PressWithCtrl('a');
        Type("zz");
        // In the list: the first entry, picked (it is the current one already).
        PressWith(XK_Shift_L, XK_Tab);
        Press(XK_Home);
        Press(' ');
        QStringList out;
        for (int i = 0; i < 20; ++i) {
            Press(XK_Tab);
            const QString name = QString::fromStdString(NameField());
            if (name == QStringLiteral("zz") || (!out.isEmpty() && name == out.back()))
                break;
            out << name;
            PressWith(XK_Shift_L, XK_Tab);
            Press(XK_Down);
        }
        out.sort(Qt::CaseInsensitive);
        return out;
    }

    // The names in the order the list shows them.
    static std::string InListOrder(QStringList names) {
        names.sort(Qt::CaseInsensitive);
        return names.join(QLatin1Char(' ')).toStdString();
    }
    // The dialog's list once it shows what is wanted (the folder is read in
    // the background), or what it showed at the deadline.
    std::string ListedOnce(const QStringList& wanted) {
        std::string listed;
        WaitUntil([&] { return (listed = InListOrder(Listed())) == InListOrder(wanted); });
        return listed;
    }

    // The next filter of the dialog that has the keys in its name field: in
    // the filter box, which Tab reaches next.
    void NextFilter() {
        Press(XK_Tab);
        Press(XK_Down);
        PressWith(XK_Shift_L, XK_Tab);
        ASSERT_TRUE(Settle());
    }

    // Keeps a picture of the screen in KRV_SHOTS, when it names a folder.
    void Shot(const char* name) {
        if (const char* dir = std::getenv("KRV_SHOTS"))
            Grab(0, 0, ScreenWidth, ScreenHeight).save(QString::fromLocal8Bit(dir) + QLatin1Char('/') + QLatin1String(name));
    }

    bool listFolder = false;
    bool budget = false;
};

TEST_F(FileDialogsE2E, EveryFileDialogListsTheFilesItsFilterNamesInAnyCase) {
    listFolder = true;
    StartProgram(QStringLiteral("krvlists"));
    if (HasFatalFailure() || IsSkipped()) return;
    const QStringList worksheets = {"SPLIT.WKS", "lower.wks", "Mixed.Wks"};
    const QStringList text = {"lines.prn", "LOUD.PRN"};

    Menu("fo");
    ASSERT_TRUE(WaitForFocus("OPEN")) << FocusedWindowName();
    EXPECT_EQ(ListedOnce(worksheets), InListOrder(worksheets)) << "File > Open, Worksheets";
    Shot("open_dialog.png");
    NextFilter();
    EXPECT_EQ(ListedOnce({"old.wkb"}), "old.wkb") << "File > Open, Backups";
    NextFilter();
    EXPECT_EQ(ListedOnce(ListedFiles()), InListOrder(ListedFiles())) << "File > Open, All Files";
    Press(XK_Escape);
    ASSERT_TRUE(WaitForMainWindow());

    const struct {
        const char* what;
        const char* keys;
        QStringList listed;
    } dialogs[] = {
        {"File > Save As", "fa", {"SPLIT.WKS", "lower.wks", "Mixed.Wks", "old.wkb"}},
        {"File > Merge", "fm", {"SPLIT.WKS", "lower.wks", "Mixed.Wks", "old.wkb"}},
        {"File > Import", "fi", text},
        {"File > Export", "fe", worksheets},
    };
    for (const auto& d : dialogs) {
        Menu(d.keys);
        ASSERT_TRUE(WaitForDialog()) << d.what;
        EXPECT_EQ(ListedOnce(d.listed), InListOrder(d.listed)) << d.what;
        Press(XK_Escape);
        ASSERT_TRUE(WaitForMainWindow()) << d.what;
    }
}

// BUDGET.WKS read for a formula of another sheet is not a sheet the user
// has open: File > Open opens it in a window of its own.
TEST_F(FileDialogsE2E, AFileAFormulaReadOpensInAWindow) {
    budget = true;
    StartProgram(QStringLiteral("krvlinks"));
    if (HasFatalFailure() || IsSkipped()) return;
    Type("+[budget.wks]B6*2");
    Press(XK_Return);
    SaveAs("links");
    Press(XK_F9);
    ASSERT_TRUE(Settle());
    Menu("fo");
    ASSERT_TRUE(WaitForFocus("OPEN")) << FocusedWindowName();
    Type(home.toStdString() + "/BUDGET.WKS");
    Press(XK_Return);
    ASSERT_TRUE(WaitForMainWindow());
    // The window that opened is BUDGET.WKS's: a number typed into it is
    // saved into that file.
    Type("7");
    Press(XK_Return);
    Menu("fs");
    EXPECT_TRUE(WaitUntil([&] {
        SavedSheet s;
        return s.Read(home + QStringLiteral("/BUDGET.WKS")) && s.Number(0, 0) == 7 && s.Number(1, 5) == 21;
    })) << "BUDGET.WKS did not open";
    SavedSheet links;
    ASSERT_TRUE(links.Read(home + QStringLiteral("/LINKS.WKS")));
    EXPECT_EQ(links.Number(0, 0), 42);
}

} // namespace

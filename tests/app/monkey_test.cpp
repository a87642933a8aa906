// Random keys and clicks on a sheet with some content, as a monkey gives
// them to the running program: menus by Alt and by "/", the keys of the
// dialogs they open, Tab, Alt+letters, function keys, clicks and right clicks
// on cells and in dialogs, the popups. A seed makes the choices (the
// program's timers may still answer at other steps on a busy machine), the
// steps are counted, and what they open, modal loops among them, is closed
// again by Esc, or by force where Esc fails, so that a run always ends.
#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "engine/sheet/cell_entry.h"
#include "sheetview/grid.h"
#include "sheetview/range_prompt.h"
#include "sheetview/worksheet_window.h"
#include "tests/app/entry_fixture.h"
#include "tests/confined_writes.h"

namespace krv {
namespace {

constexpr int Steps = 500;
// Esc presses the closing may take before it closes what is left itself, and
// the forced closes it tries before it gives up.
constexpr int ClosingEscs = 60;
constexpr size_t MaxForced = 4;

// The windows open over the main window, topmost first: a popup, a modal
// dialog, then any other shown window.
std::vector<QWidget*> OpenWindows(QWidget* main) {
    std::vector<QWidget*> open;
    auto add = [&open](QWidget* w) {
        if (w && std::find(open.begin(), open.end(), w) == open.end())
            open.push_back(w);
    };
    add(QApplication::activePopupWidget());
    add(QApplication::activeModalWidget());
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w != main && w->isVisible() &&
            (w->windowType() == Qt::Dialog || w->windowType() == Qt::Window || w->windowType() == Qt::Tool))
            add(w);
    return open;
}

// Keeps the program open: Exit and the close of the main window are
// refused while the monkey plays.
class TKeepOpen : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject*, QEvent* e) override { return e->type() == QEvent::Close; }
};

// One step a turn of the event loop, also inside the modal loops a step
// opens: the next step is asked for before this one runs. Keys and clicks go
// to the windows as the window system gives them, and Qt takes them on to a
// popup, the control holding the keys or the one under the pointer.
class TMonkey : public QObject {
public:
    TMonkey(TForm1& form, unsigned seed) : form_(form), random_(seed) {}

    void Play() {
        QTimer::singleShot(0, this, [this] { Step(); });
        loop_.exec();
    }
    // What Esc left open after the steps, one entry a forced close.
    const std::vector<std::string>& LeftOpen() const { return left_; }

private:
    void Step() {
        if (done_)
            return;
        QTimer::singleShot(0, this, [this] { Step(); });
        if (taken_ < Steps) {
            ++taken_;
            Act();
            return;
        }
        const std::vector<QWidget*> open = OpenWindows(&form_);
        if (open.empty() && InReady())
            return Finish();
        if (escs_++ < ClosingEscs) {
            // A window behind the one with the keys: the user clicks it first.
            if (!open.empty() && !QApplication::activePopupWidget() && !QApplication::activeModalWidget() &&
                QApplication::activeWindow() != open.front()) {
                open.front()->activateWindow();
                return;
            }
            return Key(Qt::Key_Escape);
        }
        // What Esc did not close is noted and closed here, a few times at most.
        left_.push_back(Describe(open));
        if (left_.size() > MaxForced)
            return Finish();
        if (!open.empty()) {
            if (auto* dialog = qobject_cast<QDialog*>(open.front()))
                dialog->reject();
            else
                open.front()->hide();
        } else if (RangePromptActive) {
            EndPointPrompt(false);
        } else if (form_.Editing) {
            form_.EditCancel();
        } else {
            form_.EscKeyClick();
        }
    }
    // The loop ends when the modal loops inside it have: whatever is still
    // shown goes, so that they do.
    void Finish() {
        done_ = true;
        for (QWidget* w : OpenWindows(&form_))
            w->hide();
        loop_.quit();
    }
    std::string Describe(const std::vector<QWidget*>& open) const {
        std::string s;
        if (!open.empty()) {
            QWidget* w = open.front();
            s = std::string(w->metaObject()->className()) + " \"" + w->windowTitle().toStdString() + "\"";
        } else {
            s = "mode " + form_.PnMode->Caption().toStdString() + (form_.Editing ? ", editing" : "") +
                (form_.Pointing ? ", pointing" : "") + (RangePromptActive ? ", range prompt" : "");
        }
        if (QWidget* f = QApplication::focusWidget())
            s += std::string(", the keys in ") + f->metaObject()->className() + " " + f->objectName().toStdString() +
                 " of \"" + f->window()->windowTitle().toStdString() + "\"";
        return s;
    }
    // No entry, no pointing and no range prompt open in the main window.
    bool InReady() const { return !form_.Editing && !form_.Pointing && !RangePromptActive; }

    int Pick(int n) { return std::uniform_int_distribution<int>(0, n - 1)(random_); }

    // Where the window system and Qt take a key: the popup, else the modal
    // window on top, else the active window; there the control that holds
    // its keys.
    QWidget* KeyTarget() const {
        QWidget* window = QApplication::activePopupWidget();
        if (!window)
            window = QApplication::activeModalWidget();
        if (!window)
            window = QApplication::activeWindow();
        if (!window)
            window = &form_;
        QWidget* f = window->focusWidget();
        return f && f->isVisible() ? f : window;
    }
    void Key(Qt::Key key, Qt::KeyboardModifiers mods = Qt::NoModifier) { QTest::keyClick(KeyTarget(), key, mods); }
    void Char(char c) { QTest::keyClick(KeyTarget(), c); }
    // A click at a point of a shown window, on the control under it.
    static void Click(QWidget* window, QPoint at, Qt::MouseButton button, Qt::KeyboardModifiers mods) {
        QWidget* under = window->childAt(at);
        if (!under)
            under = window;
        QTest::mouseClick(under, button, mods, under->mapFrom(window, at));
    }

    void Act() {
        static constexpr char Typed[] = "abcxyz0123456789/+-*.@(),'= ";
        static constexpr char MenuLetters[] = "FEVSRCMDAGWH";
        static constexpr char CtrlLetters[] = "BIUCXVDZ";
        static constexpr std::array Keys = {Qt::Key_Return, Qt::Key_Escape,   Qt::Key_Tab,    Qt::Key_Backtab,
                                            Qt::Key_Up,     Qt::Key_Down,     Qt::Key_Left,   Qt::Key_Right,
                                            Qt::Key_Home,   Qt::Key_End,      Qt::Key_PageUp, Qt::Key_PageDown,
                                            Qt::Key_Delete, Qt::Key_Backspace, Qt::Key_Insert, Qt::Key_Space};
        // Dialogs and menus answer Esc: a monkey that keeps them open a while
        // goes deeper, one that opens modal loops inside modal loops stops.
        if (OpenWindows(&form_).size() > 2 && Pick(3) == 0)
            return Key(Qt::Key_Escape);
        switch (Pick(10)) {
        case 0:
        case 1:
        case 2: return Char(Typed[Pick(int(sizeof Typed) - 1)]);
        case 3: return Key(Keys[size_t(Pick(int(Keys.size())))]);
        case 4: return Key(Qt::Key(Qt::Key_F1 + Pick(12)), Pick(4) == 0 ? Qt::ShiftModifier : Qt::NoModifier);
        case 5: {
            // A menu of the bar, or a dialog's accelerator.
            const char letter = Pick(2) == 0 ? MenuLetters[Pick(int(sizeof MenuLetters) - 1)] : char('A' + Pick(26));
            return Key(Qt::Key(letter), Qt::AltModifier);
        }
        case 6: return Key(Qt::Key(CtrlLetters[Pick(int(sizeof CtrlLetters) - 1)]), Qt::ControlModifier);
        case 7:
        case 8: return ClickCell();
        default: return ClickInWindow();
        }
    }

    // A click on a cell of the active pane: left, right (the popup) or with
    // Shift on the right (Properties).
    void ClickCell() {
        TForm2* sheet = ActiveSheet();
        if (!sheet || QApplication::activeModalWidget() || QApplication::activePopupWidget())
            return ClickInWindow();
        QWidget* cells = sheet->ActivePane()->GetCellPanel();
        const TGrid* pane = sheet->ActivePane();
        const TRect r = pane->CellRect(pane->Toprow() + Pick(8), pane->Leftcol() + Pick(5));
        const QPoint at = cells->mapTo(cells->window(), QPoint((r.left + r.right) / 2, (r.top + r.bottom) / 2));
        const int how = Pick(6);
        Click(cells->window(), at, how < 3 ? Qt::LeftButton : Qt::RightButton,
              how == 5 ? Qt::ShiftModifier : Qt::NoModifier);
    }

    // A click somewhere in the window on top: a button, a field, a list.
    void ClickInWindow() {
        const std::vector<QWidget*> open = OpenWindows(&form_);
        QWidget* w = open.empty() ? &form_ : open.front();
        if (!w->isVisible() || w->width() <= 0 || w->height() <= 0)
            return;
        Click(w, QPoint(Pick(w->width()), Pick(w->height())), Qt::LeftButton, Qt::NoModifier);
    }

    TForm1& form_;
    std::mt19937 random_;
    QEventLoop loop_;
    int taken_ = 0, escs_ = 0;
    std::vector<std::string> left_;
    bool done_ = false;
};

// The monkey plays in a process of its own that may change files only in its
// folder: its file dialogs reach the whole disk, where a rename or a delete
// typed at random would land on whatever they list.
bool Confined() { return std::getenv(test::ConfinedWritesVariable) != nullptr; }

// How a line of the output says what Esc left open.
constexpr char EscLeftNote[] = "Esc left, seed ";

// The longest the process may take; a monkey's run takes seconds.
constexpr int ConfinedRunLimitMs = 240'000;

class Monkey : public EntryFixture, public ::testing::WithParamInterface<unsigned> {
protected:
    void SetUp() override {
        if (!Confined())
            return;
        // The monkey's Save As and exports land in the program directory.
        previousDir_ = QDir::currentPath();
        QDir::setCurrent(home.path());
        EntryFixture::SetUp();
        if (HasFatalFailure())
            return;
        // Numbers, labels, a formula and a date in the first screen.
        for (int row = 0; row < 6; ++row) {
            PutCellText(std::to_string(row * 7 + 1), row, 0);
            PutCellText("'item" + std::to_string(row), row, 1);
        }
        PutCellText("@SUM(A1..A6)", 6, 0);
        PutCellText("3/4/97", 7, 2);
        ActiveSheet()->RepaintPanes();
        form->show();
        form->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(form));
    }
    void TearDown() override {
        if (!Confined())
            return;
        EntryFixture::TearDown();
        QDir::setCurrent(previousDir_);
    }

    // This test again, in a process whose writes stay in a folder of its own
    // (also its temporary files, its settings and its runtime folder).
    void RunConfined() {
        if (!test::CanConfineWrites())
            GTEST_SKIP() << "this kernel cannot keep a process's writes in one folder";
        QTemporaryDir folder;
        ASSERT_TRUE(folder.isValid());
        const QString run = folder.filePath(QStringLiteral("run"));
        ASSERT_TRUE(QDir().mkdir(run, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner));
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QString::fromLatin1(test::ConfinedWritesVariable), folder.path());
        env.insert(QStringLiteral("TMPDIR"), folder.path());
        env.insert(QStringLiteral("HOME"), folder.path());
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), run);
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        QProcess child;
        child.setProcessEnvironment(env);
        child.setProcessChannelMode(QProcess::MergedChannels);
        child.start(QCoreApplication::applicationFilePath(),
                    {QStringLiteral("--gtest_filter=%1.%2").arg(info->test_suite_name(), info->name())});
        ASSERT_TRUE(child.waitForStarted());
        const bool ended = child.waitForFinished(ConfinedRunLimitMs);
        if (!ended) {
            child.kill();
            child.waitForFinished();
        }
        const QByteArray out = child.readAll();
        EXPECT_TRUE(ended) << "seed " << GetParam() << ": the monkey did not stop";
        EXPECT_TRUE(child.exitStatus() == QProcess::NormalExit && child.exitCode() == 0)
            << "seed " << GetParam() << ":\n" << out.right(12000).toStdString();
        for (const QByteArray& line : out.split('\n'))
            if (line.startsWith(EscLeftNote))
                std::printf("%s\n", line.constData());
    }

    QString previousDir_;
};

// Whatever the keys and clicks did, the program comes through them (under
// the sanitizers, in their build), and what they opened closes again: by Esc,
// or, where Esc leaves a window or a state (written to the output), by the
// window's own close and the line's own cancel, so that the run ends.
TEST_P(Monkey, RandomKeysAndClicksLeaveTheProgramWholeAndReadyAgain) {
    if (!Confined())
        return RunConfined();
    TKeepOpen keepOpen;
    form->installEventFilter(&keepOpen);
    TMonkey monkey(*form, GetParam());
    monkey.Play();
    form->removeEventFilter(&keepOpen);
    for (const std::string& w : monkey.LeftOpen())
        std::printf("%s%u: %s\n", EscLeftNote, GetParam(), w.c_str());
    EXPECT_TRUE(OpenWindows(form).empty()) << "seed " << GetParam();
    EXPECT_TRUE(!form->Editing && !form->Pointing && !RangePromptActive)
        << "seed " << GetParam() << ": the main window is not back in READY, mode " << Mode();
}

INSTANTIATE_TEST_SUITE_P(Seeds, Monkey, ::testing::Range(1u, 9u));

} // namespace
} // namespace krv

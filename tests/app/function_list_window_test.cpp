// The function list: its entries from the @function catalogue, the user
// functions and the macro keywords, the search, the pick, and the pick
// buttons that put the entry into the edit line.
#include <QLineEdit>
#include <QListWidget>
#include <QTimer>
#include <algorithm>

#include "app/edit_line.h"
#include "app/function_list_window.h"
#include "shown_sheet_fixture.h"
#include "engine/functions/user_functions.h"
#include "macros/macro_keywords.h"
#include "run_row.h"
#include "platform/beep.h"
#include "platform/vkeys.h"

namespace krv {
namespace {

class FunctionList_ : public ShownSheetFixture {
protected:
    TGetFun& Show(int mode) {
        TGetFun& w = GetFun();
        w.Mode = mode;
        w.show();
        QCoreApplication::processEvents();
        return w;
    }
    static QStringList Texts(const TGetFun& w) {
        QStringList out;
        for (int i = 0; i < w.ListBox1->count(); ++i) out.push_back(w.ListBox1->item(i)->text());
        return out;
    }
    static QString Current(const TGetFun& w) {
        return w.ListBox1->currentItem() ? w.ListBox1->currentItem()->text() : QString();
    }
    // The frame is active again after the modal list, as a window manager makes it.
    void Refocus() {
        QCoreApplication::processEvents();
        form->activateWindow();
        form->Edit1->setFocus();
        QCoreApplication::processEvents();
        ASSERT_TRUE(form->Edit1->hasFocus());
    }
    void TearDown() override {
        if (GetFun().isVisible()) GetFun().done(0);
        GetFun().Edit1->clear();
        ShownSheetFixture::TearDown();
    }
};

TEST_F(FunctionList_, EntryTextsCarryTheArgumentNumber) {
    struct Case {
        const char* name;
        int arg;
        const char* text;
    } cases[] = {
        {"ABS", 1, "ABS(1)"},
        {"PI", 0, "PI"},
        {"SUM", 5, "SUM( var )(5)"},
        {"ABCDEFGHIJ", 5, "ABCDEFGHIJ( var"},
        {"ABCDEFGHIJKLMNO", 2, "ABCDEFGHIJKLMNO"},
        {"ABCDEFGHIJKLMNOPQ", 0, "ABCDEFGHIJKLMNO"},
    };
    for (const Case& c : cases) EXPECT_EQ(FuncEntryText(c.name, c.arg), c.text) << c.name;

    const std::vector<std::string> all = BuiltInEntries();
    EXPECT_TRUE(std::is_sorted(all.begin(), all.end()));
    for (const char* e : {"NOT(1)", "ABS(1)", "SUM( var )(5)", "PI"})
        EXPECT_NE(std::find(all.begin(), all.end(), e), all.end()) << e;
}

TEST_F(FunctionList_, FunctionModeListsBuiltInsThenTheUserFunctions) {
    UserFuncCount = 2;
    UserFuncs[1].name.set("ZED");
    UserFuncs[1].argCount = 5;
    UserFuncs[2].name.set("AREA");
    UserFuncs[2].argCount = 2;
    TGetFun& w = Show(TGetFun::ModeFunctions);
    EXPECT_EQ(w.windowTitle(), QStringLiteral("Functions"));
    const QStringList texts = Texts(w);
    const int external = int(texts.indexOf(QStringLiteral("--External--")));
    ASSERT_EQ(external, int(BuiltInEntries().size()));
    EXPECT_EQ(texts.mid(external + 1), (QStringList{QStringLiteral("AREA(2)"), QStringLiteral("ZED( var )(5)")}));
    EXPECT_EQ(Current(w), texts[0]); // an empty search selects the first
    Shot(&w, "function-list");

    // Typing jumps to the first entry that begins with the text.
    w.Edit1->setText(QStringLiteral("ab"));
    EXPECT_EQ(Current(w), QStringLiteral("ABS(1)"));
    w.Edit1->setText(QStringLiteral("abqq"));
    EXPECT_EQ(Current(w), QStringLiteral("ABS(1)"));
    w.Accept();
    EXPECT_EQ(w.result(), TGetFun::ResultOk);
    EXPECT_EQ(w.Pick, "ABS(");

    w.show();
    QCoreApplication::processEvents();
    EXPECT_EQ(w.Pick, "");
    w.ListBox1->setCurrentRow(external);
    w.Accept();
    EXPECT_EQ(w.Pick, "--External--");
    UserFuncCount = 0;
}

TEST_F(FunctionList_, MoreUserFunctionsThanTheListHoldsAreCutAtItsEnd) {
    UserFuncCount = MaxUserFuncs;
    for (int i = 1; i <= MaxUserFuncs; ++i) {
        UserFuncs[size_t(i)].name.set("U" + std::to_string(i));
        UserFuncs[size_t(i)].argCount = 1;
    }
    EXPECT_EQ(UserFunctionEntries().size(), size_t(FuncEntryListMax));
    UserFuncCount = 0;
}

TEST_F(FunctionList_, MacroModeListsTheKeywordsInTableOrder) {
    TGetFun& w = Show(TGetFun::ModeMacros);
    EXPECT_EQ(w.windowTitle(), QStringLiteral("Macros"));
    const QStringList texts = Texts(w);
    // Every main word in table order, then the first alternative word.
    ASSERT_EQ(texts.size(), MainKeywordCount + 1);
    for (int i = 1; i <= MainKeywordCount + 1; ++i)
        EXPECT_EQ(texts[i - 1].toStdString(), MacroKeywords[size_t(i)].name) << i;
    EXPECT_EQ(texts.front(), QStringLiteral("?"));
    // A click takes the pick; Esc then closes with Cancel and keeps it.
    w.ListBox1->setCurrentRow(int(texts.indexOf(QStringLiteral("WRITELN"))));
    w.ListBox1Click();
    EXPECT_EQ(w.Edit1->text(), QStringLiteral("WRITELN"));
    QTest::keyClick(w.Edit1, Qt::Key_Escape);
    EXPECT_EQ(w.result(), TGetFun::ResultCancel);
    EXPECT_EQ(w.Pick, "WRITELN");
}

TEST_F(FunctionList_, ThePickButtonsPutTheEntryIntoTheEditLineAtTheCaret) {
    // Not editing: the buttons beep.
    form->FocusGrid();
    ResetBeeps();
    RunRow(*form, "spAT");
    EXPECT_EQ(BeepCount(), 1);

    EXPECT_FALSE(form->spAT->isEnabled());
    form->EditEnter();
    EXPECT_TRUE(form->spAT->isEnabled());
    EXPECT_TRUE(form->SpMc->isEnabled());
    form->Edit1->setFocus();
    form->SetEditText("2+");
    form->Edit1->setCursorPosition(2);
    QTimer::singleShot(0, [] {
        GetFun().Edit1->setText(QStringLiteral("sq"));
        QTest::keyClick(GetFun().Edit1, Qt::Key_Return);
    });
    RunRow(*form, "spAT");
    EXPECT_EQ(form->EditText(), "2+@SQRT(");
    EXPECT_EQ(form->Edit1->cursorPosition(), 8);

    // At the caret inside the text, after a "{" already there.
    Refocus();
    form->SetEditText("{}");
    form->Edit1->setCursorPosition(1);
    QTimer::singleShot(0, [] {
        GetFun().Edit1->setText(QStringLiteral("BEEP"));
        QTest::keyClick(GetFun().Edit1, Qt::Key_Return);
    });
    RunRow(*form, "SpMc");
    EXPECT_EQ(form->EditText(), "{BEEP}");

    // F1 after a trailing "@" opens the function list; Esc adds nothing more.
    Refocus();
    form->SetEditText("@");
    form->Edit1->setCursorPosition(1);
    QTimer::singleShot(0, [] { QTest::keyClick(GetFun().Edit1, Qt::Key_Escape); });
    int key = VK_F1;
    form->PreviewKeyDown(key, TShiftState{});
    EXPECT_EQ(key, 0);
    EXPECT_EQ(form->EditText(), "@");
    form->SetEditText("");
    form->EditExit();
    EXPECT_FALSE(form->spAT->isEnabled());
    EXPECT_FALSE(form->SpMc->isEnabled());
}

} // namespace
} // namespace krv

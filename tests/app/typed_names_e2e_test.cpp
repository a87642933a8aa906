// Names typed into the file dialogs and given on the command line, in the
// real program: the question, the check and the file read or written are
// all about the one file the name finds on disk.
#include <QDir>
#include <QFile>

#include "tests/app/sheet_session.h"

namespace {

using namespace krv::test;

class TypedNamesE2E : public SheetSession {
protected:
    void PrepareHome() override {
        for (const auto& [path, value] : files) {
            QByteArray f;
            Record(f, 0x00, QByteArray("\x04\x04", 2));
            QByteArray d(1, char(0x7F));
            Put16(d, 0);
            Put16(d, 0);
            Put16(d, value);
            Record(f, 0x0D, d);
            Record(f, 0x01, QByteArray());
            const QString full = home + QLatin1Char('/') + path;
            ASSERT_TRUE(QDir().mkpath(QFileInfo(full).absolutePath()));
            QFile out(full);
            ASSERT_TRUE(out.open(QIODevice::WriteOnly));
            out.write(f);
        }
        for (const QString& a : homeArguments)
            arguments << home + QLatin1Char('/') + a;
    }
    // A1 of a worksheet file under home; NaN when it cannot be read.
    double A1(const QString& path) {
        SavedSheet s;
        return s.Read(home + QLatin1Char('/') + path) ? s.Number(0, 0) : std::nan("");
    }
    // Whether a second window of that title (a question over the dialog that
    // has the keys) is shown and has taken the keys: an answer typed while it
    // is only mapped would go to the dialog under it.
    bool QuestionOver(const QString& title) {
        const XApi::Window dialog = FocusedWindow();
        return WaitUntil([&] { return ShownWindows(title).size() >= 2; }, 5000) && WaitUntil([&] {
                   return FocusedWindow() != dialog && FocusedWindowName().find(title.toStdString()) != std::string::npos;
               }, 5000);
    }
    void Enter(const std::string& text) {
        Type(text);
        Press(XK_Return);
        ASSERT_TRUE(Settle());
    }

    std::vector<std::pair<QString, int>> files; // under home, A1
    QStringList homeArguments;                  // under home
};

TEST_F(TypedNamesE2E, SaveAsAsksAboutTheFileItWouldReplace) {
    files = {{QStringLiteral("SPLIT.WKS"), 11}};
    StartProgram(QStringLiteral("krvsplit"));
    if (HasFatalFailure() || IsSkipped()) return;
    Enter("777");
    Menu("fa");
    ASSERT_TRUE(WaitForFocus("SAVE AS")) << FocusedWindowName();
    Type(home.toStdString() + "/split");
    Press(XK_Return);
    ASSERT_TRUE(QuestionOver(QStringLiteral("SAVE AS"))) << "no question before SPLIT.WKS is replaced";
    // No: back in the dialog, nothing written; Esc leaves it.
    Press(XK_Escape);
    ASSERT_TRUE(WaitUntil([&] { return ShownWindows(QStringLiteral("SAVE AS")).size() == 1; }));
    ASSERT_TRUE(WaitForFocus("SAVE AS")) << "the dialog did not take the keys back: " << FocusedWindowName();
    Press(XK_Escape);
    ASSERT_TRUE(WaitForMainWindow());
    EXPECT_EQ(A1(QStringLiteral("SPLIT.WKS")), 11);
    EXPECT_FALSE(QFile::exists(home + QStringLiteral("/SPLIT.WKB")));

    // Yes replaces the file found, not a new one of the name as typed.
    Menu("fa");
    ASSERT_TRUE(WaitForFocus("SAVE AS")) << FocusedWindowName();
    Type(home.toStdString() + "/split");
    Press(XK_Return);
    ASSERT_TRUE(QuestionOver(QStringLiteral("SAVE AS")));
    PressWith(XK_Alt_L, 'y');
    ASSERT_TRUE(WaitUntil([&] { return A1(QStringLiteral("SPLIT.WKS")) == 777; })) << A1(QStringLiteral("SPLIT.WKS"));
    EXPECT_EQ(A1(QStringLiteral("SPLIT.WKB")), 11);
    EXPECT_EQ(QDir(home).entryList({QStringLiteral("*.wks"), QStringLiteral("*.WKS")}, QDir::Files, QDir::Name),
              QStringList{QStringLiteral("SPLIT.WKS")});
}

TEST_F(TypedNamesE2E, OpenFindsAListedFileTypedInAnotherCase) {
    files = {{QStringLiteral("BTN.WKS"), 42}};
    StartProgram(QStringLiteral("krvbtn"));
    if (HasFatalFailure() || IsSkipped()) return;
    Menu("fo");
    ASSERT_TRUE(WaitForFocus("OPEN")) << FocusedWindowName();
    Type(home.toStdString() + "/btn.wks");
    Press(XK_Return);
    ASSERT_TRUE(WaitForMainWindow()) << "no sheet opened: " << FocusedWindowName();
    // The sheet is the file's: a save writes 42 + 1 back to it.
    Press(XK_Down);
    Enter("+A1+1");
    Menu("fs");
    EXPECT_TRUE(WaitUntil([&] {
        SavedSheet s;
        return s.Read(home + QStringLiteral("/BTN.WKS")) && s.Number(0, 1) == 43;
    }));
}

TEST_F(TypedNamesE2E, TheCommandLineOpensTheFileItNamesAndNotACaseVariant) {
    files = {{QStringLiteral("Data/a.wks"), 111}, {QStringLiteral("data/a.wks"), 222}};
    homeArguments = {QStringLiteral("data/a.wks")};
    StartProgram(QStringLiteral("krvdata"));
    if (HasFatalFailure() || IsSkipped()) return;
    // B1 doubles the A1 read.
    Press(XK_Right);
    Enter("+A1*2");
    Menu("fs");
    ASSERT_TRUE(WaitUntil([&] {
        SavedSheet s;
        return s.Read(home + QStringLiteral("/data/a.wks")) && s.Number(1, 0) == 444;
    })) << "data/a.wks was not the file read and written";
    EXPECT_EQ(A1(QStringLiteral("Data/a.wks")), 111);
    EXPECT_FALSE(QFile::exists(home + QStringLiteral("/Data/a.wkb")));

    // A name that both folders match is refused with a message, not opened.
    Menu("fo");
    ASSERT_TRUE(WaitForFocus("OPEN")) << FocusedWindowName();
    Type(home.toStdString() + "/DATA/A.WKS");
    Press(XK_Return);
    EXPECT_TRUE(QuestionOver(QStringLiteral("OPEN"))) << "no word that several files match";
}

} // namespace

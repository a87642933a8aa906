// Where the Save As dialog opens, in the real program started in a folder of
// its own, away from its program folder: a bare name typed into the dialog
// is saved in the folder the dialog opened in.
#include <QDir>
#include <QFile>

#include "tests/app/sheet_session.h"

namespace {

using namespace krv::test;

class SaveAsFolderE2E : public SheetSession {
protected:
    void PrepareHome() override {
        workingDir = home + QStringLiteral("/started");
        ASSERT_TRUE(QDir().mkpath(workingDir));
        if (document.isEmpty())
            return;
        // The start file, in a third folder.
        ASSERT_TRUE(QDir().mkpath(home + QStringLiteral("/books")));
        QByteArray f;
        Record(f, 0x00, QByteArray("\x04\x04", 2));
        Record(f, 0x01, QByteArray());
        QFile out(home + document);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(f);
        QFile ini(home + QStringLiteral("/KRV.INI"));
        ASSERT_TRUE(ini.open(QIODevice::WriteOnly));
        ini.write("[Flags]\nPREOPEN=TRUE\nTIPS=FALSE\n[Files]\nAUTOEXEC=" + (home + document).toUtf8() + "\n");
    }

    // File > Save As answered with a bare name; where the file was written.
    QString SaveAsBareName(const std::string& stem) {
        Menu("fa");
        EXPECT_TRUE(WaitForFocus("SAVE AS")) << FocusedWindowName();
        Type(stem);
        Press(XK_Return);
        const QString name = QString::fromStdString(stem).toUpper() + QStringLiteral(".WKS");
        QString found;
        WaitUntil([&] {
            for (const QString& folder : {workingDir, home + QStringLiteral("/books"), home})
                if (QFile::exists(folder + QLatin1Char('/') + name))
                    found = folder + QLatin1Char('/') + name;
            return !found.isEmpty();
        });
        return found;
    }

    QString document; // the start file, under home
};

TEST_F(SaveAsFolderE2E, ANewSheetIsSavedWhereTheProgramWasStarted) {
    StartProgram(QStringLiteral("krvstarted"));
    if (HasFatalFailure() || IsSkipped()) return;
    Type("5");
    Press(XK_Return);
    EXPECT_EQ(SaveAsBareName("fresh"), workingDir + QStringLiteral("/FRESH.WKS"));
}

TEST_F(SaveAsFolderE2E, AnOpenedSheetIsSavedWhereItIs) {
    document = QStringLiteral("/books/DOC.WKS");
    StartProgram(QStringLiteral("krvbooks"));
    if (HasFatalFailure() || IsSkipped()) return;
    Type("5");
    Press(XK_Return);
    EXPECT_EQ(SaveAsBareName("again"), home + QStringLiteral("/books/AGAIN.WKS"));
}

} // namespace

// Saving, in the real program, a worksheet whose folder takes no new file
// while the file itself is writable: the file is written in place, a box
// says that no backup was kept, and the document counts as saved, so the
// exit asks nothing.
#include <QDir>
#include <QFile>

#include <sys/stat.h>

#include "tests/app/sheet_session.h"

namespace {

using namespace krv::test;

class SaveInPlaceE2E : public SheetSession {
protected:
    void PrepareHome() override {
        // Permission bits stop root nowhere.
        RunProgramUnprivileged();
        if (HasFatalFailure()) return;
        folder = home + QStringLiteral("/shut");
        ASSERT_TRUE(QDir().mkpath(folder));
        QByteArray f;
        Record(f, 0x00, QByteArray("\x04\x04", 2));
        QByteArray one(1, char(0x7F));
        Put16(one, 0);
        Put16(one, 0);
        Put16(one, 1);
        Record(f, 0x0D, one); // A1 holds 1
        Record(f, 0x01, QByteArray());
        QFile sheet(folder + QStringLiteral("/T.WKS"));
        ASSERT_TRUE(sheet.open(QIODevice::WriteOnly));
        sheet.write(f);
        sheet.close();
        QFile ini(home + QStringLiteral("/KRV.INI"));
        ASSERT_TRUE(ini.open(QIODevice::WriteOnly));
        ini.write("[Flags]\nPREOPEN=TRUE\nTIPS=FALSE\n[Files]\nAUTOEXEC=" + (folder + QStringLiteral("/T.WKS")).toUtf8() +
                  "\n");
        ini.close();
        for (const QString& file : {folder + QStringLiteral("/T.WKS"), home + QStringLiteral("/KRV.INI")})
            ASSERT_EQ(::chmod(file.toLocal8Bit().constData(), 0666), 0);
        ASSERT_EQ(::chmod(folder.toLocal8Bit().constData(), 0555), 0);
    }
    void TearDown() override {
        if (!folder.isEmpty()) ::chmod(folder.toLocal8Bit().constData(), 0755);
        SheetSession::TearDown();
    }
    QString folder;
};

TEST_F(SaveInPlaceE2E, AWritableFileInAFolderThatTakesNoNewFileIsSavedInPlace) {
    StartProgram(QStringLiteral("krvinplace"));
    if (HasFatalFailure() || IsSkipped()) return;
    Type("7");
    Press(XK_Return);
    Type("/fs");
    // The note comes in a box over the main window.
    ASSERT_TRUE(WaitUntil([&] { return FocusedWindow() != 0 && FocusedWindow() != frame; })) << FocusedWindowName();
    ASSERT_TRUE(Settle());
    Press(XK_Return);
    ASSERT_TRUE(WaitForMainWindow()) << FocusedWindowName();
    SavedSheet saved;
    ASSERT_TRUE(saved.Read(folder + QStringLiteral("/T.WKS"))) << "the file is not whole";
    EXPECT_EQ(saved.Number(0, 0), 7) << "the file was not saved";
    EXPECT_EQ(QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::System), QStringList{QStringLiteral("T.WKS")});
    // Saved, the document is not modified: File > Exit asks nothing.
    Type("/fx");
    EXPECT_TRUE(korvel.waitForFinished(15000)) << "the program still runs, showing " << FocusedWindowName();
    EXPECT_EQ(korvel.exitCode(), 0);
}

} // namespace

// Names of FIFOs in the real program on a virtual X display: a worksheet
// opened at start shows a picture label naming one, the user types another
// picture label naming a second, and a macro plays a third in the media
// window. None may hold the program: it goes on taking keys, and what it
// saves is read back here.
#include <sys/stat.h>

#include "tests/app/sheet_session.h"

namespace {

using namespace krv::test;

class FifoE2E : public SheetSession {
protected:
    void PrepareHome() override {
        const std::string dir = home.toStdString();
        for (const char* fifo : {"/shown.fifo", "/typed.fifo", "/film.fifo"})
            ASSERT_EQ(::mkfifo((dir + fifo).c_str(), 0600), 0) << fifo;
        Label(0, 0, "|<" + dir + "/shown.fifo");
        Label(7, 0, "'{PLAYWAVE \"" + dir + "/film.fifo\",4}{LET A5,9}{FILESAVE}");
        Name("\\A", 7, 0, 7, 0);
        SheetSession::PrepareHome();
    }
};

TEST_F(FifoE2E, PicturesAndMediaNamingAFifoNeverHoldTheProgram) {
    StartProgram(QStringLiteral("krvfifo"));
    if (HasFatalFailure() || IsSkipped()) return;
    Press(XK_Down);
    Type("|<" + home.toStdString() + "/typed.fifo");
    Press(XK_Return);
    Press(XK_Down);
    Type("7");
    Press(XK_Return);
    Type("/fs");
    auto cells = SavedNumbers(1);
    EXPECT_EQ(cells.count({0, 2}) ? cells.at({0, 2}) : -1, 7) << "the worksheet was not saved";

    PressWithCtrl('a');
    cells = SavedNumbers(2);
    EXPECT_EQ(cells.count({0, 4}) ? cells.at({0, 4}) : -1, 9) << "the macro did not go on";
}

} // namespace

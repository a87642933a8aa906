// The prompt line: question, answer controls, accept and cancel, layout and look.
#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QTest>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "controls/prompt_line.h"

namespace krv {
namespace {

// A prompt line in an active window, counting its events.
class PromptLine : public ::testing::Test {
protected:
    PromptLine() {
        window.resize(400, 60);
        prompt = new Tprompt(&window);
        // Stands in for the pane that has the focus while a prompt is open.
        pane = new QLineEdit(&window);
        pane->setGeometry(0, 30, 100, 20);
        // The answer is logged as it reads at the moment of the event, so one string checks both.
        prompt->Onaccept = [this](Tprompt& s) {
            EXPECT_EQ(&s, prompt);
            log.push_back("accept " + s.Text());
        };
        prompt->Oncancel = [this](Tprompt& s) {
            EXPECT_EQ(&s, prompt);
            log.push_back("cancel " + s.Text());
        };
        window.show();
        window.activateWindow();
        // focusWidget() is null while no window of the program is active, and Type and Press would
        // have no target. EXPECT is used because ASSERT returns from the function, which a
        // constructor doesn't allow.
        EXPECT_TRUE(QTest::qWaitForWindowActive(&window));
        pane->setFocus();
    }
    // Keys go where the focus is, as on the screen.
    QWidget* Focus() const { return QApplication::focusWidget(); }
    void Type(const char* s) { QTest::keyClicks(Focus(), QString::fromLatin1(s)); }
    void Press(Qt::Key k) { QTest::keyClick(Focus(), k); }
    // UpdateAll runs the repaints that are due before the backing image is read. It doesn't force
    // one, which the check of a changed question relies on.
    TColor Pixel(int x, int y) {
        TCustomControl::UpdateAll(prompt);
        return FromQRgb(prompt->Backing().pixel(x, y));
    }

    // Owns prompt and pane as their parent and deletes them with itself.
    QWidget window;
    Tprompt* prompt;
    QLineEdit* pane;
    std::vector<std::string> log;
};

TEST_F(PromptLine, QuestionKeepsFortyCharactersAndTextTwoHundredFiftyFive) {
    prompt->SetCaption(" PROPERTY : Specify Range of the cells to be formatted");
    EXPECT_EQ(prompt->Caption(), std::string(" PROPERTY : Specify Range of the cells to be formatted").substr(0, 40));
    // The limit holds in both answer controls: true shows the edit, false the list box.
    for (bool mode : {true, false}) {
        prompt->SetMode(mode);
        prompt->SetText(std::string(300, 'A'));
        EXPECT_EQ(prompt->Text(), std::string(255, 'A')) << mode;
    }
}

TEST_F(PromptLine, StarSwitchesBetweenEditAndListWithoutBeingTyped) {
    prompt->SetMode(true);
    prompt->SetText("B2");
    prompt->FocusAnswer();
    ASSERT_EQ(Focus(), prompt->AnswerEdit());
    // End drops the selection that FocusAnswer makes, so the star meets the plain text B2 with the
    // cursor behind it.
    QTest::keyClick(Focus(), Qt::Key_End);
    Type("*");
    EXPECT_FALSE(prompt->Mode());
    EXPECT_FALSE(prompt->AnswerEdit()->isVisible());
    EXPECT_TRUE(prompt->AnswerList()->isVisible());
    EXPECT_EQ(prompt->AnswerEdit()->text(), "B2");
    // The answer keeps the focus; a star typed again switches back.
    EXPECT_EQ(Focus(), prompt->AnswerList());
    Type("*");
    EXPECT_EQ(Focus(), prompt->AnswerEdit());
    EXPECT_TRUE(prompt->Mode());
    EXPECT_EQ(prompt->AnswerEdit()->text(), "B2");

    prompt->SetMode(false);
    prompt->FocusAnswer();
    // The list box takes the C; the star then switches to the edit and stays out of the list box's
    // text.
    Type("C*");
    EXPECT_TRUE(prompt->Mode());
    EXPECT_EQ(prompt->AnswerList()->currentText(), "C");
    EXPECT_TRUE(log.empty());
}

// The offered answer is selected in either control: what is typed replaces it.
TEST_F(PromptLine, TypingReplacesTheOfferedAnswer) {
    for (bool mode : {true, false}) {
        prompt->SetMode(mode);
        prompt->SetItems({"ALPHA", "BETA"});
        // A6 is not among the items, so in list mode it stands in the box's own edit. Were it not
        // selected, typing would add to it, as in A6B1.
        prompt->SetText("A6");
        prompt->FocusAnswer();
        Type("B1");
        EXPECT_EQ(prompt->Text(), "B1") << mode;
    }
}

TEST_F(PromptLine, EnterAcceptsAndEscCancelsInEitherAnswerControl) {
    struct Case {
        bool mode;
        Qt::Key key;
        const char* expect;
    } cases[] = {
        {true, Qt::Key_Return, "accept A1..C3"},
        {true, Qt::Key_Enter, "accept A1..C3"},
        {true, Qt::Key_Escape, "cancel A1..C3"},
        {false, Qt::Key_Return, "accept A1..C3"},
        {false, Qt::Key_Escape, "cancel A1..C3"},
    };
    for (const Case& c : cases) {
        log.clear();
        prompt->SetMode(c.mode);
        prompt->SetItems({"ALPHA", "BETA"});
        // The 3 is typed afterwards, so the log shows that the event carries what was typed and
        // not just what was set. End comes first, or the 3 would replace the selected answer.
        prompt->SetText("A1..C");
        prompt->FocusAnswer();
        QTest::keyClick(Focus(), Qt::Key_End);
        Type("3");
        Press(c.key);
        EXPECT_EQ(log, std::vector<std::string>{c.expect}) << c.mode << " " << c.key;
        // Neither key reached the control as a character.
        EXPECT_EQ(prompt->Text(), "A1..C3");
        // An editable QComboBox by default adds the typed text to its items on Enter, which would
        // make 3 here.
        EXPECT_EQ(prompt->AnswerList()->count(), 2) << "Enter must not add to the list";
    }
    // Sent to the list box itself rather than to its edit, Enter still accepts.
    log.clear();
    // Works on what the last case left: list mode with A1..C3 in it.
    QTest::keyClick(prompt->AnswerList(), Qt::Key_Return);
    EXPECT_EQ(log, std::vector<std::string>{"accept A1..C3"});
}

// The two controls keep separate texts: SetText writes to the one shown and SetMode copies nothing
// across, so TYPED is back after the switch.
TEST_F(PromptLine, TextReadsTheControlNowShown) {
    prompt->SetMode(true);
    prompt->SetText("TYPED");
    prompt->SetMode(false);
    prompt->SetText("LISTED");
    EXPECT_EQ(prompt->Text(), "LISTED");
    prompt->SetMode(true);
    EXPECT_EQ(prompt->Text(), "TYPED");
}

TEST_F(PromptLine, ItemsAreCopiedIntoTheList) {
    // The byte 0xC4 followed by R is not valid UTF-8, so the name comes back intact only if each
    // byte is treated as one character on the way in and out.
    std::vector<std::string> names{"COSTS", "TOTALS", "\xC4RGER"};
    prompt->SetItems(names);
    names.clear();
    EXPECT_EQ(prompt->Items(), (std::vector<std::string>{"COSTS", "TOTALS", "\xC4RGER"}));
    prompt->SetMode(false);
    prompt->AnswerList()->setCurrentIndex(2);
    EXPECT_EQ(prompt->Text(), "\xC4RGER");
}

TEST_F(PromptLine, FocusedEditSelectsItsTextSoTypingReplacesIt) {
    prompt->SetMode(true);
    prompt->SetText("B2..D4");
    prompt->FocusAnswer();
    ASSERT_EQ(Focus(), prompt->AnswerEdit());
    Type("TOTALS");
    EXPECT_EQ(prompt->Text(), "TOTALS");

    // Moves the focus away, so that FocusAnswer has to bring it back, this time to the list box.
    pane->setFocus();
    prompt->SetMode(false);
    prompt->SetText("B2..D4");
    prompt->FocusAnswer();
    // The list box holds the focus itself and hands keys to its edit.
    EXPECT_EQ(Focus(), prompt->AnswerList());
    // Without End the X would replace the selected text; with it the X goes after D4.
    QTest::keyClick(Focus(), Qt::Key_End);
    Type("X");
    EXPECT_EQ(prompt->Text(), "B2..D4X");
}

TEST_F(PromptLine, ButtonsFireTheirEventsAndLeaveTheFocusInTheAnswer) {
    prompt->SetMode(true);
    prompt->SetText("A1");
    prompt->FocusAnswer();
    QTest::mouseClick(prompt->AcceptButton(), Qt::LeftButton, {}, QPoint(5, 5));
    // Accepting did not clear the answer, so cancel still reads A1.
    QTest::mouseClick(prompt->CancelButton(), Qt::LeftButton, {}, QPoint(5, 5));
    EXPECT_EQ(log, (std::vector<std::string>{"accept A1", "cancel A1"}));
    EXPECT_EQ(Focus(), prompt->AnswerEdit());
    // A press that is released off the button does nothing.
    QTest::mousePress(prompt->AcceptButton(), Qt::LeftButton, {}, QPoint(5, 5));
    EXPECT_TRUE(prompt->AcceptButton()->Down());
    QTest::mouseRelease(prompt->AcceptButton(), Qt::LeftButton, {}, QPoint(-20, 5));
    EXPECT_FALSE(prompt->AcceptButton()->Down());
    EXPECT_EQ(log.size(), 2u);
}

TEST_F(PromptLine, ButtonsAndAnswerFollowTheSize) {
    struct Case {
        int w, h;
    } cases[] = {{200, 24}, {400, 30}, {300, 24}};
    for (const Case& c : cases) {
        prompt->resize(c.w, c.h);
        // For 200 x 24: h = 23 and x = 200 - 3 - 46 = 151, so accept covers columns 151 to 174 and
        // cancel 175 to 198. The answer starts at 151 - 1 - 128 = 22.
        const int h = c.h - 1;
        const int x = c.w - 3 - 2 * h;
        EXPECT_EQ(prompt->AcceptButton()->geometry(), QRect(x, 1, h + 1, h)) << c.w;
        EXPECT_EQ(prompt->CancelButton()->geometry(), QRect(x + h + 1, 1, h + 1, h)) << c.w;
        // The cancel button ends one pixel short of the inner right edge.
        EXPECT_EQ(prompt->CancelButton()->geometry().right() + 1, c.w - 1) << c.w;
        // The hidden control is laid out as well, so switching the mode doesn't make the answer
        // jump.
        for (QWidget* a : {static_cast<QWidget*>(prompt->AnswerEdit()), static_cast<QWidget*>(prompt->AnswerList())}) {
            EXPECT_EQ(a->x(), x - 1 - 128) << c.w;
            EXPECT_EQ(a->width(), 128) << c.w;
            // Top and height stay as the constructor set them.
            EXPECT_EQ(a->y(), 0) << c.w;
            EXPECT_EQ(a->height(), 22) << c.w;
        }
    }
}

TEST_F(PromptLine, PaintsPanelBevelQuestionAndGlyphs) {
    prompt->SetBevelouter(TBevelCut::Lowered);
    prompt->SetColor(clNavy);
    TFont f;
    f.weight = 700;
    prompt->SetFont(f);
    prompt->SetFontColor(clWhite);
    prompt->SetCaption(" MMMM");
    prompt->resize(300, 24);
    prompt->SetMode(true);
    // Lowered: grey top-left, white bottom-right; the panel's colour inside.
    EXPECT_EQ(Pixel(0, 0), clGray);
    EXPECT_EQ(Pixel(299, 23), clWhite);
    EXPECT_EQ(Pixel(1, 1), clNavy);

    // The question starts at x = 0 and sits in the vertical middle.
    QImage probe(10, 10, QImage::Format_RGB32);
    // Nothing is drawn on the probe; it gives a canvas that measures text in the prompt's font.
    TCanvas measure(&probe);
    measure.SetFont(f);
    const int top = (24 - measure.TextHeight()) / 2;
    const int lead = measure.TextWidth(std::string_view(" "));
    // The starting values lie outside the scanned area, so 1000 means that no ink was found. The
    // scan stops at x = 100, left of the answer at 122, and leaves out row 23, where the lowered
    // bevel is white too.
    int inkLeft = 1000, inkTop = 1000, inkBottom = -1;
    for (int y = 0; y < 24; ++y)
        for (int x = 0; x < 100; ++x)
            if (Pixel(x, y) == clWhite && y < 23) {
                inkLeft = std::min(inkLeft, x);
                inkTop = std::min(inkTop, y);
                inkBottom = std::max(inkBottom, y);
            }
    ASSERT_LT(inkLeft, 1000);
    // The caption begins with a blank, so ink starts about one blank in; the slack allows for the
    // space a letter keeps at its side.
    EXPECT_GE(inkLeft, lead - 1);
    EXPECT_LE(inkLeft, lead + 3);
    EXPECT_GE(inkTop, top);
    EXPECT_LT(inkBottom, top + measure.TextHeight());

    // A new question shows once the line is painted again.
    auto ink = [&] {
        int n = 0;
        // Rows 1 to 22 leave out both bevel rows.
        for (int y = 1; y < 23; ++y)
            for (int x = 0; x < 100; ++x)
                n += Pixel(x, y) == clWhite;
        return n;
    };
    const int before = ink();
    prompt->SetCaption("");
    // SetCaption asks for no repaint, so the old letters are still there. Hiding and showing the
    // line paints it again without them.
    EXPECT_EQ(ink(), before);
    prompt->hide();
    prompt->show();
    EXPECT_EQ(ink(), 0);
}

TEST(PromptGlyphs, CheckMarkAndCrossAreOwnSixteenPixelDrawings) {
    const QImage& check = Tprompt::Glyph(141);
    const QImage& cross = Tprompt::Glyph(142);
    ASSERT_EQ(check.size(), QSize(16, 16));
    ASSERT_EQ(cross.size(), QSize(16, 16));
    // The key colour marks what the button face shows through.
    EXPECT_EQ(FromQRgb(check.pixel(0, 0)), Tprompt::GlyphKey);
    EXPECT_EQ(FromQRgb(check.pixel(6, 12)), clGreen);
    EXPECT_EQ(FromQRgb(cross.pixel(8, 8)), clRed);
    // Near the top the middle column lies between the arms of the cross, so it keeps the key
    // colour.
    EXPECT_EQ(FromQRgb(cross.pixel(8, 1)), Tprompt::GlyphKey);
}

TEST_F(PromptLine, ButtonsShowTheirGlyphOnTheFace) {
    TPromptButton* b = prompt->AcceptButton();
    TCustomControl::UpdateAll(b);
    const QImage& face = b->Backing();
    int green = 0, key = 0;
    for (int y = 0; y < face.height(); ++y)
        for (int x = 0; x < face.width(); ++x) {
            green += FromQRgb(face.pixel(x, y)) == clGreen;
            key += FromQRgb(face.pixel(x, y)) == Tprompt::GlyphKey;
        }
    // Green is counted over the whole face, so the test doesn't depend on where the glyph sits. A
    // key pixel left over would mean the glyph was copied with its background.
    EXPECT_GT(green, 20);
    EXPECT_EQ(key, 0);
    EXPECT_EQ(FromQRgb(face.pixel(0, 0)), clWhite); // raised edge
}

TEST_F(PromptLine, EditTakesTheEditColour) {
    // Changes the edit's background; its text stays black.
    prompt->SetEcolor(clYellow);
    EXPECT_EQ(FromQColor(prompt->AnswerEdit()->palette().color(QPalette::Base)), clYellow);
    EXPECT_EQ(FromQColor(prompt->AnswerEdit()->palette().color(QPalette::Text)), clBlack);
}

} // namespace
} // namespace krv

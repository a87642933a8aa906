// The cell-format picker: codes in and out, the parts each format shows.
#include <QLabel>
#include <QLineEdit>
#include <QTest>
#include <string>
#include <vector>

#include "control_fixture.h"
#include "controls/format_picker.h"
#include "controls/labelled_entry.h"
#include "controls/option_buttons.h"

namespace krv {
namespace {

// Feeds one-byte format codes to the picker and reads them back with Format(). SetFormat picks an
// entry in the format list and fills the part that belongs to it: the digits field or one of the
// option lists. Format() builds the code again from those parts, so a change in a part changes the
// code. One rule shapes the tests: SetFormat skips a code equal to the last one it was given,
// until SetSticky is called. Tests of clicks and focus need Show, the others work on a hidden
// window.
class FormatPicker : public ControlTest {
protected:
    FormatPicker() { picker = new TWformat(&window); }
    ~FormatPicker() override { delete picker; }
    TWformat* picker;
};

TEST_F(FormatPicker, CodesRoundTripThroughTheParts) {
    // For the numeric formats the high half of the code picks the format and the low half holds
    // digits: 0x53 is Eng with 3. In the 0x20 group bit 3 separates the two uses: 0x25 is Currency
    // with 5 digits, 0x2B is Frac with option 3.
    struct Case {
        uint8_t in;
        int item;
        int option; // -1: no option list
        // Differs from in where several codes mean one format: 0x7F and 0x63 both come back as
        // General's 0x71, 0x4A loses bit 3 and becomes 0x42, and 0x8F loses its top bit.
        uint8_t out;
    } cases[] = {
        {0x02, TWformat::Fixed, -1, 0x02},      {0x1F, TWformat::Scientific, -1, 0x1F},
        {0x53, TWformat::Eng, -1, 0x53},        {0x2B, TWformat::Frac, 3, 0x2B},
        {0x4A, TWformat::Comma, -1, 0x42},      {0x58, TWformat::Eng, -1, 0x58},
        {0x28, TWformat::Frac, 0, 0x28},        {0x2F, TWformat::Frac, 7, 0x2F},
        {0x25, TWformat::Currency, -1, 0x25},   {0x40, TWformat::Comma, -1, 0x40},
        {0x71, TWformat::General, -1, 0x71},    {0x7F, TWformat::General, -1, 0x71},
        {0x63, TWformat::General, -1, 0x71},    {0x70, TWformat::PlusMinus, -1, 0x70},
        {0x7D, TWformat::PlusMinus, -1, 0x70},  {0x3A, TWformat::Percent, -1, 0x32},
        {0x72, TWformat::Date, 0, 0x72},        {0x79, TWformat::Date, 1, 0x79},
        {0x73, TWformat::Date, 2, 0x73},        {0x7A, TWformat::Date, 3, 0x7A},
        {0x74, TWformat::Date, 4, 0x74},        {0x77, TWformat::Time, 0, 0x77},
        {0x78, TWformat::Time, 1, 0x78},        {0x7B, TWformat::Time, 2, 0x7B},
        {0x7C, TWformat::Time, 3, 0x7C},        {0x76, TWformat::Hidden, -1, 0x76},
        {0x75, TWformat::Text, -1, 0x75},       {0x7E, TWformat::Label, -1, 0x7E},
        {0x8F, TWformat::Fixed, -1, 0x0F},
    };
    // One picker serves the whole table, so two neighbouring rows must not have the same code: the
    // second would be skipped.
    for (const Case& c : cases) {
        picker->SetFormat(c.in);
        EXPECT_EQ(picker->FormatList->Itemindex(), c.item) << std::hex << int(c.in);
        if (c.option >= 0) {
            // TimeList is the fallback here, so a row for a further format with options needs its
            // own branch.
            const TBmpBut* list = c.item == TWformat::Frac ? picker->DenomList
                                  : c.item == TWformat::Date ? picker->DateList
                                                             : picker->TimeList;
            EXPECT_EQ(list->Itemindex(), c.option) << std::hex << int(c.in);
        }
        // Cast to int because the test library would print a uint8_t as a character.
        EXPECT_EQ(int(picker->Format()), int(c.out)) << std::hex << int(c.in);
    }
    // Reset gives the sheet's default.
    picker->FormatList->SetItemindex(TWformat::Reset);
    // Not a round trip: reading 0x7F selects General, while choosing Reset writes 0x7F.
    EXPECT_EQ(picker->Format(), 0x7F);
}

TEST_F(FormatPicker, DigitsAreClampedToWhatTheCodeHolds) {
    // Text that is no number counts as 0 and a negative one is raised to 0. Too large a number
    // drops to the format's limit: 20 on 0x02 gives 15, so 0x0F, while 9 on 0x22 gives 7, so 0x27.
    // The eleven nines exceed a 32-bit int and must still end at the limit.
    struct Case {
        uint8_t format;
        const char* digits;
        uint8_t out;
    } cases[] = {
        {0x02, "20", 0x0F},  {0x02, "-3", 0x00}, {0x02, "abc", 0x00}, {0x12, "7", 0x17},
        // Currency keeps bit 3 clear, or the code would read as a fraction.
        // Percent and comma likewise hold only bits 0-2.
        {0x22, "9", 0x27},   {0x22, "15", 0x27}, {0x22, "7", 0x27},   {0x42, "99999999999", 0x47},
        {0x32, "12", 0x37},  {0x52, "12", 0x5C},
    };
    for (const Case& c : cases) {
        // Needed because several rows start from the same code, which SetFormat would otherwise
        // skip.
        picker->SetSticky(true); // the next write always applies
        picker->SetFormat(c.format);
        picker->Digits->SetText(c.digits);
        EXPECT_EQ(int(picker->Format()), int(c.out)) << std::hex << int(c.format) << " " << c.digits;
        // The field shows the digits the format holds.
        EXPECT_EQ(picker->Digits->Vali(), c.out & 15) << std::hex << int(c.format) << " " << c.digits;
    }
    EXPECT_EQ(TWformat::MaxDigits(TWformat::Currency), 7);
}

// A click in the Digits field takes its old number whole: typing replaces it.
TEST_F(FormatPicker, AClickInTheDigitsFieldSelectsItsNumber) {
    Show();
    picker->SetFormat(0x27);  // C7 leaves 7 in the field
    picker->SetFormat(0x71);  // General keeps it
    picker->FormatList->SetItemindex(TWformat::Currency);
    QLineEdit* digits = picker->Digits->Edit();
    // The field was hidden under General, and the click below needs it on screen.
    ASSERT_TRUE(digits->isVisible());
    // Close to the right edge, past the digit. A plain caret there would make the typed 2 into 72.
    QTest::mouseClick(digits, Qt::LeftButton, {}, QPoint(digits->width() - 4, digits->height() / 2));
    QTest::keyClicks(digits, "2");
    EXPECT_EQ(digits->text(), QStringLiteral("2"));
    EXPECT_EQ(int(picker->Format()), 0x22);
    // Twenty on currency is as many as the code holds, and the field says so.
    digits->selectAll();
    // Keys arrive one by one: 2 is accepted, then 0 makes 20, which is cut to 7.
    QTest::keyClicks(digits, "20");
    EXPECT_EQ(digits->text(), QStringLiteral("7"));
    EXPECT_EQ(int(picker->Format()), 0x27);
}

TEST_F(FormatPicker, SameCodeTwiceDoesNothingUntilStickyIsWritten) {
    picker->SetFormat(0x02);
    picker->Digits->SetText("5");
    // The comparison is with the last code given, not with the current state: the digits now say
    // 5, so Format() would differ, yet 0x02 is still skipped.
    picker->SetFormat(0x02);
    EXPECT_EQ(picker->Digits->Text(), "5");
    ASSERT_TRUE(picker->DenomList->Sticky());
    picker->SetSticky(false);
    EXPECT_FALSE(picker->FormatList->Sticky());
    EXPECT_FALSE(picker->DateList->Sticky());
    EXPECT_TRUE(picker->DenomList->Sticky()); // not passed on to the denominators
    picker->SetFormat(0x02);
    // Now the same code is applied and replaces the 5.
    EXPECT_EQ(picker->Digits->Text(), "2");
}

TEST_F(FormatPicker, EachFormatShowsItsPartAndNote) {
    struct Case {
        int item;
        const char* shown; // digits, date, time, denom, note, none
        const char* note;
    } cases[] = {
        {TWformat::Fixed, "digits", ""},     {TWformat::Percent, "digits", ""},
        {TWformat::Frac, "denom", ""},       {TWformat::Date, "date", ""},
        {TWformat::Time, "time", ""},        {TWformat::General, "note", "Remove Trailing Zeros"},
        {TWformat::PlusMinus, "note", "Show a Bar"}, {TWformat::Hidden, "note", "Hide Cell Contents"},
        {TWformat::Text, "note", "Display Contents as Text"}, {TWformat::Label, "note", "All Data Converted to Labels"},
        {TWformat::Reset, "note", "Reset to Global Format"},
    };
    std::vector<QWidget*> senders;
    picker->Onclick = [&](QWidget& s) { senders.push_back(&s); };
    for (const Case& c : cases) {
        picker->FormatList->SetItemindex(c.item);
        const std::string s = c.shown;
        // The window is not shown in this test, so isVisible() would be false throughout.
        // isVisibleTo tells whether the part would appear along with the picker.
        EXPECT_EQ(picker->DigitsGroup->isVisibleTo(picker), s == "digits") << c.item;
        EXPECT_EQ(picker->DateList->isVisibleTo(picker), s == "date") << c.item;
        EXPECT_EQ(picker->TimeList->isVisibleTo(picker), s == "time") << c.item;
        EXPECT_EQ(picker->DenomList->isVisibleTo(picker), s == "denom") << c.item;
        EXPECT_EQ(picker->NoteGroup->isVisibleTo(picker), s == "note") << c.item;
        if (s == "note") {
            EXPECT_EQ(static_cast<QLabel*>(picker->Note)->text().toStdString(), c.note);
        }
    }
    // Guards back(), which is undefined on an empty vector.
    ASSERT_FALSE(senders.empty());
    EXPECT_EQ(senders.back(), picker->FormatList);
    picker->DateList->SetItemindex(2);
    // The last case left the date list hidden, yet a choice made in it is still reported, with the
    // list itself as sender.
    EXPECT_EQ(senders.back(), picker->DateList);
    EXPECT_TRUE(picker->DateList->Sticky());
}

TEST_F(FormatPicker, EnterInTheFormatListMovesToThePart) {
    Show();
    picker->SetFormat(0x72);
    picker->setFocus();
    // The picker hands its own focus to the format list.
    EXPECT_EQ(Focus(), picker->FormatList);
    QTest::keyClick(picker->FormatList, Qt::Key_Return);
    EXPECT_EQ(Focus(), picker->DateList);
    int enters = 0;
    picker->OnEnterKey = [&](TWformat&) { ++enters; };
    QTest::keyClick(picker->DateList, Qt::Key_Return);
    // Return in the part leaves the picker through OnEnterKey, whereas Return in the format list
    // only moves the focus inward.
    EXPECT_EQ(enters, 1);
    QTest::keyClick(picker->DateList, Qt::Key_Escape);
    EXPECT_EQ(Focus(), picker->FormatList);
    // 0x04 is Fixed with 4 digits, so Return now has the digits field as its target.
    picker->SetFormat(0x04);
    QTest::keyClick(picker->FormatList, Qt::Key_Return);
    EXPECT_EQ(Focus(), static_cast<QWidget*>(picker->Digits->Edit()));
}

TEST_F(FormatPicker, StartsWithItsDefaultSizeAndOptionItems) {
    EXPECT_EQ(picker->size(), QSize(200, 224));
    // Dates start on the second entry, the one that code 0x79 selects.
    EXPECT_EQ(picker->DateList->Itemindex(), 1);
    EXPECT_EQ(picker->TimeList->Itemindex(), 0);
    EXPECT_EQ(picker->DenomList->Itemindex(), 0);
    EXPECT_EQ(picker->FormatList->Accels(), "FSEACMG+PDTHXLR");
    EXPECT_EQ(picker->Digits->MaxVal, 15);
}

} // namespace
} // namespace krv

// The controls laid out by hand show their texts whole: the Define Button
// dialog's buttons and the format picker's digits field with two digits.
#include <QLineEdit>
#include <QPushButton>
#include <string>
#include <vector>

#include "control_fixture.h"
#include "controls/format_picker.h"
#include "controls/labelled_entry.h"
#include "controls/macro_button_dialog.h"
#include "text_fits.h"

namespace krv {
namespace {

using ControlTexts = ControlTest;

TEST_F(ControlTexts, FixedLayoutsShowTheirTextsWhole) {
    TBardlg define;
    TWformat picker(&window);
    picker.Digits->SetText("15");
    struct Case {
        const QWidget* w;
        const char* what;
    } cases[] = {
        {define.OkButton, "Ok"},
        {define.CancelButton, "Cancel"},
        {define.BlankButton, "Blank Glyph"},
        {define.ResetButton, "Reset"},
        {picker.Digits->Edit(), "Digits 15"},
    };
    for (const Case& c : cases)
        EXPECT_TRUE(test::TextFits(*c.w)) << c.what << " is " << c.w->width() << " pixels wide";
    // The buttons stay inside the dialog, side by side.
    const QPushButton* row[] = {define.OkButton, define.CancelButton, define.BlankButton, define.ResetButton};
    for (int i = 1; i < 4; ++i)
        EXPECT_LT(row[i - 1]->geometry().right(), row[i]->geometry().left()) << i;
    EXPECT_LE(define.ResetButton->geometry().right(), define.width() - 8);
}

} // namespace
} // namespace krv

// The push buttons every dialog builds: Ok and Cancel, and their row.
#include <QBoxLayout>
#include <QDialog>
#include <QPushButton>
#include <QSignalSpy>
#include <gtest/gtest.h>

#include "controls/dialog_buttons.h"

namespace krv {
namespace {

// Presses the buttons of the two helpers and counts their callbacks. SetUp shows the dialog first,
// so the final check that it is hidden can pass only if Cancel closed it.
class DialogButtonsTest : public ::testing::Test {
protected:
    void SetUp() override { dialog.show(); }

    QDialog dialog;
};

TEST_F(DialogButtonsTest, OkIsTheDefaultAndEachButtonRunsItsOwnPress) {
    int ok = 0, cancel = 0;
    const auto [okButton, cancelButton] = OkCancelButtons(dialog, [&] { ++ok; }, [&] { ++cancel; });
    EXPECT_EQ(okButton->text(), QStringLiteral("&Ok"));
    EXPECT_EQ(cancelButton->text(), QStringLiteral("&Cancel"));
    EXPECT_TRUE(okButton->isDefault());
    EXPECT_FALSE(cancelButton->isDefault());
    okButton->click();
    cancelButton->click();
    // Cancel is pressed twice so that the counts differ: callbacks wired the wrong way round would
    // give 2 and 1.
    cancelButton->click();
    EXPECT_EQ(ok, 1);
    EXPECT_EQ(cancel, 2);
}

TEST_F(DialogButtonsTest, TheOkCancelRowRejectsOnCancel) {
    auto* column = new QVBoxLayout(&dialog);
    int ok = 0;
    const auto [okButton, cancelButton] = AddOkCancelRow(dialog, *column, [&] { ++ok; });
    EXPECT_EQ(okButton->objectName(), QStringLiteral("Button1"));
    EXPECT_EQ(cancelButton->objectName(), QStringLiteral("Button2"));
    QSignalSpy rejected(&dialog, &QDialog::rejected);
    okButton->click();
    EXPECT_EQ(ok, 1);
    // Checked before Cancel is pressed: a zero here shows that Ok ran its callback without
    // rejecting, so the later 1 is Cancel's.
    EXPECT_EQ(rejected.count(), 0);
    cancelButton->click();
    EXPECT_EQ(rejected.count(), 1);
    EXPECT_FALSE(dialog.isVisible());
}

} // namespace
} // namespace krv

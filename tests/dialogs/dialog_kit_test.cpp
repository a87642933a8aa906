// What every dialog builds on: pointing a range field through the range
// prompt and the dialogs kept for the run.
#include <QDialog>

#include "controls/labelled_entry.h"
#include "dialog_host_fixture.h"
#include "dialogkit/dialog_kit.h"

namespace krv::test {

namespace {

class DialogKitTest : public DialogHostFixture {
protected:
    void SetUp() override {
        DialogHostFixture::SetUp();
        field = new TPEdit(&dialog);
        dialog.show();
    }

    QDialog dialog;
    TPEdit* field = nullptr;
};

TEST_F(DialogKitTest, PointingHidesTheDialogAndTheAnswerFillsTheField) {
    struct Case {
        const char* name;
        const char* typed; // nullptr: the prompt is cancelled
        const char* field;
    } cases[] = {
        {"an answer replaces the text", "C1..C3", "C1..C3"},
        {"a cancel gives the starting range", nullptr, "B2..B4"},
        {"an empty answer keeps the text", "", "A1"},
    };
    for (const Case& c : cases) {
        field->SetText("A1");
        int answered = 0;
        PointField(dialog, *field, "Specify Range", R("B2..B4"), [&] {
            EXPECT_FALSE(dialog.isVisible()) << c.name;
            ++answered;
        });
        EXPECT_FALSE(dialog.isVisible()) << c.name;
        ASSERT_TRUE(RangePromptActive) << c.name;
        EXPECT_EQ(PromptCaption(), " Specify Range") << c.name;
        EXPECT_EQ(PromptRange, R("B2..B4")) << c.name;
        if (c.typed)
            Answer(c.typed);
        else
            EndPointPrompt(false);
        EXPECT_EQ(field->Text(), c.field) << c.name;
        EXPECT_EQ(answered, 1) << c.name;
        EXPECT_TRUE(dialog.isVisible()) << c.name;
    }
}

TEST_F(DialogKitTest, ADialogGoneWhilePointingTakesNoAnswer) {
    auto* gone = new QDialog;
    auto* gonesField = new TPEdit(gone);
    bool answered = false;
    PointField(*gone, *gonesField, "Specify Range", R("A1"), [&] { answered = true; });
    delete gone;
    Answer("C1");
    EXPECT_FALSE(answered);
    EXPECT_FALSE(RangePromptActive);
}

TEST_F(DialogKitTest, WithNoSheetPointingKeepsTheDialogUp) {
    TCellTable* const kept = CellTable;
    CellTable = nullptr;
    bool answered = false;
    PointField(dialog, *field, "PROPERTY : Specify Range", R("A1"), [&] { answered = true; });
    CellTable = kept;
    EXPECT_FALSE(RangePromptActive);
    EXPECT_TRUE(dialog.isVisible());
    EXPECT_FALSE(answered);
}

// A kept dialog that counts its reloads; a window of its own, as the data
// dialogs are, so that only the kept slot ties it to its owner.
class TCountingDialog : public QDialog {
public:
    explicit TCountingDialog(QWidget* owner) : QDialog(nullptr) {
        (void)owner;
        ++made;
    }
    void FormActivate() {
        if (Reload) ++reloads;
        Reload = false;
    }
    static inline int made = 0;
    bool Reload = false;
    int reloads = 0;
};

TEST_F(DialogKitTest, AKeptDialogIsMadeOnceAndGoesWithItsOwner) {
    TCountingDialog::made = 0;
    auto* owner = new QWidget;
    QPointer<TCountingDialog> slot;
    TCountingDialog& first = KeptDialog(slot, owner);
    EXPECT_EQ(&KeptDialog(slot, owner), &first);
    EXPECT_EQ(TCountingDialog::made, 1);
    delete owner;
    EXPECT_TRUE(slot.isNull());

    // Without an owner it stays for the run.
    KeptDialog(slot, nullptr);
    EXPECT_EQ(TCountingDialog::made, 2);
    EXPECT_FALSE(slot.isNull());
    delete slot.data();
}

TEST_F(DialogKitTest, ShowingAKeptDialogAgainReloadsItAtOnce) {
    QWidget owner;
    QPointer<TCountingDialog> slot;
    TCountingDialog& d = ShowKeptDialog(slot, &owner);
    EXPECT_TRUE(d.isVisible());
    // The first showing leaves the reload to the activation.
    EXPECT_TRUE(d.Reload);
    EXPECT_EQ(d.reloads, 0);
    d.FormActivate();
    ShowKeptDialog(slot, &owner);
    EXPECT_EQ(d.reloads, 2);
    EXPECT_FALSE(d.Reload);
}

} // namespace

} // namespace krv::test

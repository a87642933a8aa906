// Every dialog kept between uses, opened by its command: opened again after
// it closed it starts where it started the first time, and it closes when
// the sheet it was opened over closes.
#include <QApplication>
#include <QDialog>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QTimer>

#include "tests/app/command_fixture.h"
#include "tests/app/run_row.h"

namespace krv {
namespace {

struct KeptCase {
    const char* item; // the command that opens the dialog
    bool modal;       // shown modally: the command returns once it closes
};

void PrintTo(const KeptCase& c, std::ostream* os) { *os << c.item; }

class KeptDialogs : public CommandFixture, public ::testing::WithParamInterface<KeptCase> {
protected:
    // The dialog shown, other than the main window; nullptr when none is.
    static QDialog* ShownDialog() {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* d = qobject_cast<QDialog*>(w); d && d->isVisible())
                return d;
        return nullptr;
    }
    // Runs the command and look on the dialog it shows, while it is shown.
    void WhileShown(const std::function<void(QDialog&)>& look) {
        bool looked = false;
        auto lookAt = [&] {
            QCoreApplication::processEvents();
            QDialog* d = ShownDialog();
            ASSERT_NE(d, nullptr) << "nothing shown";
            looked = true;
            look(*d);
        };
        if (GetParam().modal) {
            QTimer::singleShot(0, [&] {
                lookAt();
                if (QDialog* d = ShownDialog())
                    d->close();
            });
            RunRow(*form, GetParam().item);
        } else {
            RunRow(*form, GetParam().item);
            lookAt();
        }
        EXPECT_TRUE(looked);
    }
    // The last control of the dialog that Tab reaches.
    static QWidget* LastField(QDialog& d) {
        QWidget* last = nullptr;
        for (QWidget* w = d.nextInFocusChain(); w && w != &d; w = w->nextInFocusChain())
            if (w->window() == &d && (w->focusPolicy() & Qt::TabFocus) && w->isEnabled() && w->isVisibleTo(&d))
                last = w;
        return last;
    }
};

TEST_P(KeptDialogs, OpenedAgainItStartsWhereItStartedFirst) {
    QWidget* first = nullptr;
    WhileShown([&](QDialog& d) {
        first = d.focusWidget();
        ASSERT_NE(first, nullptr);
        QWidget* last = LastField(d);
        ASSERT_NE(last, first) << "a dialog of one field";
        last->setFocus();
        ASSERT_EQ(d.focusWidget(), last);
        if (!GetParam().modal)
            d.close();
    });
    WhileShown([&](QDialog& d) {
        EXPECT_EQ(d.focusWidget(), first) << (d.focusWidget() ? d.focusWidget()->metaObject()->className() : "none");
        if (!GetParam().modal)
            d.close();
    });
}

// No sheet closes while a modal dialog is up: these are the others.
class KeptModelessDialogs : public KeptDialogs {};

TEST_P(KeptModelessDialogs, ItClosesWithTheSheetItWasOpenedOver) {
    QPointer<QDialog> shown;
    WhileShown([&](QDialog& d) { shown = &d; });
    ASSERT_TRUE(shown);
    // A second view of the same document keeps it open when the first closes.
    TForm2* const first = ActiveSheet();
    RunRow(*form, "NewView1");
    ASSERT_EQ(SheetWindows().size(), 2u);
    form->SheetArea()->setActiveSubWindow(first->SubWindow());
    RunRow(*form, "Close1");
    QCoreApplication::processEvents();
    ASSERT_EQ(SheetWindows().size(), 1u);
    EXPECT_TRUE(shown->isVisible()) << "closed while its document was still open";
    RunRow(*form, "CloseAll1");
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::processEvents();
    ASSERT_TRUE(SheetWindows().empty());
    EXPECT_FALSE(shown->isVisible());
}

const KeptCase Modeless[] = {{"Colwidth1", false}, {"Copy1", false},    {"Print", false},        {"Name1", false},
                             {"Justify2", false},  {"Audit1", false},   {"FindReplace1", false}, {"Properties1", false},
                             {"Fill1", false},     {"Add1", false}};
const KeptCase Modal[] = {{"Comments1", true}, {"Format1", true}};

std::string CaseName(const ::testing::TestParamInfo<KeptCase>& info) { return info.param.item; }

INSTANTIATE_TEST_SUITE_P(Modeless, KeptDialogs, ::testing::ValuesIn(Modeless), CaseName);
INSTANTIATE_TEST_SUITE_P(Modal, KeptDialogs, ::testing::ValuesIn(Modal), CaseName);
INSTANTIATE_TEST_SUITE_P(Modeless, KeptModelessDialogs, ::testing::ValuesIn(Modeless), CaseName);

} // namespace
} // namespace krv

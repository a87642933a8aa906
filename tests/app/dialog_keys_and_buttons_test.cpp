// Esc typed in a dialog's entry field closes the dialog as Esc anywhere else
// in it does, and the menu items of a family open their page by their Tag.
#include <QAction>
#include <QDialog>
#include <QLineEdit>
#include <QPushButton>
#include <QStackedWidget>
#include <QTimer>
#include <functional>

#include "controls/format_picker.h"
#include "controls/labelled_entry.h"
#include "controls/list_menu.h"
#include "controls/option_buttons.h"
#include "shown_sheet_fixture.h"
#include "dialogs/data_dialog.h"
#include "dialogs/doc_info_dialog.h"
#include "dialogs/find_dialog.h"
#include "dialogs/general_dialog.h"
#include "dialogs/properties_dialog.h"
#include "dialogs/range_names_dialog.h"
#include "dialogs/special_copy_dialog.h"
#include "dialogs/width_dialog.h"

namespace krv {
namespace {

class DialogEsc : public ShownSheetFixture {
protected:
    void Run(const char* item) {
        form->WMInitMenu();
        form->Item(item)->trigger();
        QCoreApplication::processEvents();
    }
    template <class Dialog>
    static Dialog* Shown() {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* d = dynamic_cast<Dialog*>(w); d && d->isVisible())
                return d;
        return nullptr;
    }
    // Esc typed into the field, as the keyboard sends it to the focus.
    static void EscIn(QDialog* d, TPEdit* field) {
        d->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(d));
        // A window shown again may still count as active to the platform only.
        if (!d->isActiveWindow())
            QApplication::setActiveWindow(d);
        field->setFocus();
        ASSERT_EQ(QApplication::focusWidget(), field->Edit());
        QTest::keyClick(field->Edit(), Qt::Key_Escape);
        QCoreApplication::processEvents();
    }
};

TEST_F(DialogEsc, EscInAnEntryFieldClosesTheDialogAndKeepsTheText) {
    struct Case {
        const char* item;
        std::function<std::pair<QDialog*, TPEdit*>()> opened;
        const char* text = "B2..C3";
    } cases[] = {
        {"Copy1", [] { auto* d = Shown<Tcopydlg>(); return std::pair<QDialog*, TPEdit*>{d, d ? d->PEdit1 : nullptr}; }},
        {"Colwidth1", [] { auto* d = Shown<TWideform>(); return std::pair<QDialog*, TPEdit*>{d, d ? d->PEdit4 : nullptr}; }, "12"},
        {"Rowheight1", [] { auto* d = Shown<TWideform>(); return std::pair<QDialog*, TPEdit*>{d, d ? d->PEdit1 : nullptr}; }},
        {"FindReplace1", [] { auto* d = Shown<TFind>(); return std::pair<QDialog*, TPEdit*>{d, d ? d->PEdit1 : nullptr}; }},
        {"Name1", [] { auto* d = Shown<TRangeDlg>(); return std::pair<QDialog*, TPEdit*>{d, d ? d->PEdit1 : nullptr}; }},
        {"Fill1", [] { auto* d = Shown<TSortDlg>(); return std::pair<QDialog*, TPEdit*>{d, d ? d->P[4] : nullptr}; }},
    };
    for (const Case& c : cases) {
        Select("B2..C3");
        Run(c.item);
        const auto [d, field] = c.opened();
        ASSERT_NE(d, nullptr) << c.item;
        field->SetText(c.text);
        EscIn(d, field);
        EXPECT_FALSE(d->isVisible()) << c.item;
        EXPECT_EQ(field->Text(), c.text) << c.item;
    }
}

TEST_F(DialogEsc, PropertiesRangeFieldEscGoesToTheTabMenuThenCloses) {
    Select("A1");
    Run("Properties1");
    TPropty* d = PropertiesDialog();
    ASSERT_TRUE(d->isVisible());
    ASSERT_FALSE(d->Compact());
    EscIn(d, d->PEdit1);
    EXPECT_TRUE(d->isVisible());
    EXPECT_TRUE(d->ttabmenu1->hasFocus());
    EXPECT_EQ(d->PEdit1->Text(), "A1");
    QTest::keyClick(d->ttabmenu1, Qt::Key_Escape);
    EXPECT_FALSE(d->isVisible());
    // The compact form has no tab menu to go to: the first Esc closes.
    Run("Lock1");
    ASSERT_TRUE(d->Compact());
    EscIn(d, d->PEdit1);
    EXPECT_FALSE(d->isVisible());
}

// A click in the format picker leaves the focus in its list, which keeps
// Esc for itself; the dialog still takes it: to the tab menu, then closed.
TEST_F(DialogEsc, PropertiesEscAfterAClickInTheFormatPicker) {
    Select("A1");
    Run("Properties1");
    TPropty* d = PropertiesDialog();
    ASSERT_TRUE(d->isVisible());
    d->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(d));
    d->ttabmenu1->SetItemIndex(0);
    QCoreApplication::processEvents();
    QTest::mouseClick(d->Wformat1->FormatList, Qt::LeftButton, Qt::NoModifier, QPoint(20, 24));
    QCoreApplication::processEvents();
    ASSERT_TRUE(d->Wformat1->isAncestorOf(QApplication::focusWidget()));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    EXPECT_TRUE(d->isVisible());
    EXPECT_TRUE(d->ttabmenu1->hasFocus());
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    EXPECT_FALSE(d->isVisible());
}

TEST_F(DialogEsc, TaggedItemsOpenTheirDialogAtTheirTagsPage) {
    const std::pair<const char*, int> properties[] = {{"Format2", 0}, {"Typeface1", 2}, {"Border1", 5}};
    for (const auto& [item, page] : properties) {
        Run(item);
        TPropty* d = PropertiesDialog();
        ASSERT_TRUE(d->isVisible()) << item;
        EXPECT_TRUE(d->Compact()) << item;
        EXPECT_EQ(d->Notebook1->currentIndex(), page) << item;
        d->BitBtn2Click();
    }
    // The general dialog runs modally: look at it once it shows.
    const std::pair<const char*, int> general[] = {{"Format1", 0}, {"Color1", 3}, {"Additional1", 5}};
    for (const auto& [item, page] : general) {
        int shown = -1;
        QTimer::singleShot(0, [&shown] {
            if (auto* d = Shown<TGendlg>()) {
                shown = d->Notebook1->currentIndex();
                d->Button2Click();
            }
        });
        Run(item);
        EXPECT_EQ(shown, page) << item;
    }
}

TEST_F(DialogEsc, OkCancelRowsOfTheSmallDialogs) {
    Run("Copy1");
    Run("Colwidth1");
    TDocinfo info(form);
    info.show();
    for (QDialog* d : {static_cast<QDialog*>(Shown<Tcopydlg>()), static_cast<QDialog*>(Shown<TWideform>()),
                       static_cast<QDialog*>(&info)}) {
        ASSERT_NE(d, nullptr);
        auto* ok = d->findChild<QPushButton*>(QStringLiteral("Button1"));
        auto* cancel = d->findChild<QPushButton*>(QStringLiteral("Button2"));
        ASSERT_TRUE(ok && cancel) << d->windowTitle().toStdString();
        EXPECT_EQ(ok->text(), QStringLiteral("&Ok"));
        EXPECT_TRUE(ok->isDefault());
        EXPECT_EQ(cancel->text(), QStringLiteral("&Cancel"));
        // Side by side at the right, Ok first.
        EXPECT_EQ(ok->y(), cancel->y());
        EXPECT_LT(ok->x(), cancel->x());
        EXPECT_GT(cancel->geometry().right(), d->width() / 2);
    }
    // Cancel leaves the document's title alone; Ok stores it.
    info.Edit1->setText(QStringLiteral("Budget"));
    info.Button2->click();
    EXPECT_FALSE(info.isVisible());
    EXPECT_EQ(ActiveSettings.title.str(), "");
    info.show();
    info.Edit1->setText(QStringLiteral("Budget"));
    info.Button1->click();
    EXPECT_FALSE(info.isVisible());
    EXPECT_EQ(ActiveSettings.title.str(), "Budget");
}

} // namespace
} // namespace krv

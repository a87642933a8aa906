// Alt and a letter act as the key is read: a button's accelerator clicks it
// before the next key, and a label's selects its field's text, whether the
// keys were elsewhere in the window or in the field already.
#include "platform/accelerators.h"

#include <QComboBox>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QVBoxLayout>
#include <gtest/gtest.h>

namespace krv {
namespace {

struct FieldCase {
    const char* what;
    bool combo;       // an editable combo box rather than a line edit
    bool keysInField; // the field has the keys when Alt+N comes
};

void PrintTo(const FieldCase& c, std::ostream* os) { *os << c.what; }

// A name field under "&Name:" and a "&Create" button that takes the name.
class Accelerators : public ::testing::TestWithParam<FieldCase> {
protected:
    static void SetUpTestSuite() { TakeAcceleratorsAsTyped(); }

    void Build(bool combo) {
        auto* column = new QVBoxLayout(&dialog);
        auto* label = new QLabel(QStringLiteral("&Name:"), &dialog);
        if (combo) {
            auto* box = new QComboBox(&dialog);
            box->setEditable(true);
            edit = box->lineEdit();
            field = box;
        } else {
            edit = new QLineEdit(&dialog);
            field = edit;
        }
        label->setBuddy(field);
        create = new QPushButton(QStringLiteral("&Create"), &dialog);
        QObject::connect(create, &QPushButton::clicked, [this] { created.push_back(edit->text()); });
        column->addWidget(label);
        column->addWidget(field);
        column->addWidget(create);
        dialog.show();
        dialog.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&dialog));
    }
    static void Alt(Qt::Key key) { QTest::keyClick(QApplication::focusWidget(), key, Qt::AltModifier); }

    QDialog dialog;
    QLineEdit* edit = nullptr;
    QWidget* field = nullptr;
    QPushButton* create = nullptr;
    QStringList created;
};

TEST_P(Accelerators, AltLetterSelectsTheLabelsField) {
    const FieldCase& c = GetParam();
    Build(c.combo);
    edit->setText(QStringLiteral("TOTAL"));
    (c.keysInField ? field : static_cast<QWidget*>(create))->setFocus(Qt::OtherFocusReason);
    edit->deselect();
    edit->end(false);
    Alt(Qt::Key_N);
    EXPECT_TRUE(field->hasFocus());
    EXPECT_EQ(edit->selectedText(), QStringLiteral("TOTAL"));
    QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("COSTS"));
    EXPECT_EQ(edit->text(), QStringLiteral("COSTS"));
}

INSTANTIATE_TEST_SUITE_P(Fields, Accelerators,
                         ::testing::Values(FieldCase{"LineEditWithTheKeys", false, true},
                                           FieldCase{"LineEditFromAButton", false, false},
                                           FieldCase{"ComboBoxWithTheKeys", true, true}),
                         [](const ::testing::TestParamInfo<FieldCase>& info) { return std::string(info.param.what); });

// Alt+C clicks Create before the keys typed after it reach the field, and a
// second Alt+C at once clicks it again: two names, each as it was typed.
TEST_F(Accelerators, AButtonsAcceleratorClicksItBeforeTheNextKey) {
    Build(false);
    edit->setFocus(Qt::OtherFocusReason);
    QTest::keyClicks(edit, QStringLiteral("TOTAL"));
    Alt(Qt::Key_C);
    Alt(Qt::Key_N);
    QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("COSTS"));
    Alt(Qt::Key_C);
    EXPECT_EQ(created, QStringList({QStringLiteral("TOTAL"), QStringLiteral("COSTS")}));
}

} // namespace
} // namespace krv

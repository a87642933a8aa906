/*
 * Copies one range onto another in a chosen mode, with a factor for scaling. A show with Reload
 * set puts the grid selection into the source field; after that the fields keep what the user left
 * in them. Ok hides the dialog, evaluates the factor, reads both ranges and passes them to
 * RangeCopySpecial, then marks the sheet modified and refreshes the view.
 */
#include "dialogs/special_copy_dialog.h"

#include <QCoreApplication>
#include <QEvent>
#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>
#include <tuple>

#include "controls/number_text.h"
#include "data/range_commands.h"
#include "data/tool_host.h"
#include "dialogkit/dialog_kit.h"
#include "engine/formula/recalc.h"
#include "engine/values/addresses.h"
#include "engine/store/cell_store.h"
#include "platform/text.h"
#include "sheetview/grid.h"
#include "sheetview/worksheet_window.h"

namespace krv {

Tcopydlg::Tcopydlg(QWidget* owner) : QDialog(owner) {
    setObjectName(QStringLiteral("copydlg"));
    setWindowTitle(QStringLiteral("Copy"));
    setModal(false);
    auto* column = new QVBoxLayout(this);
    auto field = [this, column](const char* name, const char* caption) {
        auto* f = new TPEdit(this);
        f->setObjectName(QString::fromLatin1(name));
        f->SetCaption(caption);
        f->SetMaxlength(40);
        f->SetMargin(56);
        f->SetButton(true);
        f->setFixedHeight(24);
        // SavedRange is what FieldRange gets to fall back on, and it is selected again after the
        // answer, so pointing does not cost the user the original selection.
        f->OnDblClick = [this](TPEdit& sender) {
            PointField(*this, sender, "PROPERTY: Specify Range", FieldRange(sender, SavedRange),
                       [this] { SetGridSelection(SavedRange); });
        };
        column->addWidget(f);
        return f;
    };
    PEdit1 = field("PEdit1", "&From: ");
    PEdit2 = field("PEdit2", "&To: ");
    auto* group = new QGroupBox(QStringLiteral("Type of Copy"), this);
    auto* types = new QVBoxLayout(group);
    auto radio = [&](const char* name, const char* caption) {
        auto* b = new QRadioButton(QString::fromLatin1(caption), group);
        b->setObjectName(QString::fromLatin1(name));
        types->addWidget(b);
        return b;
    };
    rb1 = radio("rb1", "&Value");
    rb2 = radio("rb2", "&Transpose");
    rb3 = radio("rb3", "&Invert");
    rb4 = radio("rb4", "&Formula");
    rb5 = radio("rb5", "&Scale");
    rb1->setChecked(true);
    Edit1 = new QLineEdit(group);
    Edit1->setObjectName(QStringLiteral("Edit1"));
    Edit1->installEventFilter(this);
    types->addWidget(Edit1);
    column->addWidget(group);
    std::tie(Button1, Button2) = AddOkCancelRow(*this, *column, [this] { Button1Click(); });
    PEdit2->SetText("");
    resize(300, 300);
}

bool Tcopydlg::eventFilter(QObject* watched, QEvent* e) {
    if (watched == Edit1) {
        // A press on the factor ticks "Scale"; leaving it puts in the value.
        if (e->type() == QEvent::MouseButtonPress)
            rb5->setChecked(true);
        // The factor may be typed as an expression; leaving the field replaces it with its value.
        // An empty field stays empty. Button1Click evaluates the text itself and does not rely on
        // this step.
        if (e->type() == QEvent::FocusOut && !Edit1->text().isEmpty()) {
            std::string s;
            Edit1->setText(ToQString(GeneralNumberText(EvaluateText(FromQString(Edit1->text()), s))));
        }
    }
    return QDialog::eventFilter(watched, e);
}

void Tcopydlg::showEvent(QShowEvent* e) {
    QDialog::showEvent(e);
    FormActivate();
}

void Tcopydlg::FormActivate() {
    if (!Reload)
        return;
    SavedRange = GetGridSelection();
    // Cleared here, so a later show keeps the edited source. The destination is not touched by a
    // reload either.
    Reload = false;
    std::string s;
    RangeTextPlain(SavedRange, s);
    PEdit1->SetText(s);
}

int Tcopydlg::CopyType() const {
    if (rb1->isChecked())
        return CopyValue;
    if (rb2->isChecked())
        return CopyTranspose;
    if (rb3->isChecked())
        return CopyInvert;
    if (rb5->isChecked())
        return CopyScale;
    // rb4 needs no test: the radio buttons of one group box exclude each other and rb1 is ticked
    // at the start, so only rb4 is left here.
    return CopyFormula;
}

void Tcopydlg::Button1Click() {
    hide();
    // Lets the hide take effect on screen before the copy starts.
    QCoreApplication::processEvents();
    std::string s;
    // Worked out whatever the mode; an empty field passes 0.
    const double factor = Edit1->text().isEmpty() ? 0.0 : EvaluateText(FromQString(Edit1->text()), s);
    const TRangeRec source = FieldRange(*PEdit1, TRangeRec{});
    const TRangeRec destination = FieldRange(*PEdit2, TRangeRec{});
    // Both ranges are checked before CurRange or a cell changes.
    if (!IsValidRange(source) || !IsValidRange(destination))
        return;
    CurRange = source;
    RangeCopySpecial(CopyType(), source, destination, factor);
    if (TForm2* f = ActiveSheet())
        f->SetModified();
    ToolHost().RefreshActiveView();
}

} // namespace krv

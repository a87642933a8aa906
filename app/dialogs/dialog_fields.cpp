#include "app/dialogs/dialog_fields.h"

#include <QBoxLayout>
#include <QDialog>
#include <QPushButton>
#include <QWidget>

#include "app/main_window.h"
#include "controls/number_text.h"
#include "engine/formula/recalc.h"
#include "engine/store/addresses.h"
#include "engine/store/cell_store.h"
#include "sheetview/grid.h"
#include "sheetview/range_prompt.h"

namespace krv {

void EvaluateOnExit(TPEdit& field) {
    field.OnExit = [](TPEdit& f) {
        if (f.Text().empty())
            return;
        std::string s;
        const double v = EvaluateText(f.Text(), s);
        f.SetText(GeneralNumberText(v));
    };
}

TRangeRec FieldRange(const TPEdit& field, const TRangeRec& fallback) {
    if (field.Text().empty())
        return fallback;
    TRangeRec r;
    ParseRange(field.Text(), r);
    return r;
}

TRangeRec FieldRangeOrEmpty(const TPEdit& field) {
    TRangeRec range;
    CalcError = 0;
    ParseRange(field.Text(), range);
    if (CalcError) ClearRange(range);
    CalcError = 0;
    return range;
}

void ReturnFocusToSheet() {
    if (!Form1)
        return;
    Form1->activateWindow();
    Form1->FocusGrid();
}

void PointField(QWidget& dialog, TPEdit& field, const std::string& prompt, const TRangeRec& at,
                const TRangeRec& saved) {
    dialog.hide();
    PointPrompt(prompt, [&dialog, &field, saved](const std::string& answer) {
        field.SetText(answer);
        SetGridSelection(saved);
        dialog.show();
        dialog.raise();
        dialog.activateWindow();
    }, at);
}

QPushButton* DialogButton(QWidget* parent, const char* caption, std::function<void()> click) {
    auto* b = new QPushButton(QString::fromLatin1(caption), parent);
    QObject::connect(b, &QPushButton::clicked, b, [click = std::move(click)] { click(); });
    return b;
}

std::pair<QPushButton*, QPushButton*> AddOkCancelRow(QDialog& dialog, QBoxLayout& column, std::function<void()> ok) {
    QPushButton* okButton = DialogButton(&dialog, "&Ok", std::move(ok));
    QPushButton* cancelButton = DialogButton(&dialog, "&Cancel", [&dialog] { dialog.reject(); });
    okButton->setObjectName(QStringLiteral("Button1"));
    okButton->setDefault(true);
    cancelButton->setObjectName(QStringLiteral("Button2"));
    auto* row = new QHBoxLayout;
    row->addStretch(1);
    row->addWidget(okButton);
    row->addWidget(cancelButton);
    column.addLayout(row);
    return {okButton, cancelButton};
}

} // namespace krv

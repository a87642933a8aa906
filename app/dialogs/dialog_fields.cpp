#include "app/dialogs/dialog_fields.h"

#include <QWidget>

#include "app/main_window.h"
#include "controls/number_text.h"
#include "engine/formula/recalc.h"
#include "engine/store/addresses.h"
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

} // namespace krv

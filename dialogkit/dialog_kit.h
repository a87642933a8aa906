#pragma once
// What every dialog builds on: number fields that evaluate what was typed,
// range fields pointed at through the range prompt, the push buttons (from
// the controls, where the dialogs below the kit take them too), and the
// dialogs made once and kept for the run.
#include <QObject>
#include <QPointer>
#include <functional>
#include <string>

#include "controls/dialog_buttons.h"
#include "controls/labelled_entry.h"
#include "engine/store/records.h"
#include "platform/typed_keys.h"

class QDialog;
class QWidget;

namespace krv {

// Leaving the field replaces an expression by its value's text.
void EvaluateOnExit(TPEdit& field);
// The field's text parsed as a range, or fallback when the field is empty.
TRangeRec FieldRange(const TPEdit& field, const TRangeRec& fallback);
// The field's text parsed as a range; the empty range when it is none (the
// parse error is cleared).
TRangeRec FieldRangeOrEmpty(const TPEdit& field);
// The range's text, as the range prompt would give it, into the field.
void SetFieldRange(TPEdit& field, const TRangeRec& range);

// Pointing a range field: hides the dialog, lets the windows catch up and
// opens the range prompt at start. A non-empty answer (on cancel the starting
// range) goes into the field, answered runs, and the dialog shows itself
// again in front.
void PointField(QWidget& dialog, TPEdit& field, const std::string& prompt, const TRangeRec& start,
                std::function<void()> answered = {});

// Esc anywhere in the dialog, before any of its controls takes the key, runs
// esc; an open drop-down list keeps its Esc and only closes.
void OnEscInDialog(QDialog& dialog, std::function<void()> esc);

// Keeps a kept dialog in step with what it is shown for: shown again after
// it closed, it starts at its first field (back from pointing a field it
// stays where it was); with closesWithSheet, when the sheet window it was
// shown over goes and no other window shows that document, it closes too.
void WatchKeptDialog(QWidget& dialog, bool closesWithSheet);

// The dialog of a slot, made on first use and kept until its owner goes
// (or for the run when there is none). Every dialog kept for the run is made
// here, never through a pointer of its own. To be shown by ShowKeptDialog it
// provides `bool Reload` (the next activation reads the sheet and settings
// again) and `void FormActivate()` (that reading, done when Reload is set;
// its showEvent calls it too). A dialog about no one sheet declares
// `static constexpr bool StaysWhenSheetsClose = true`.
template <class Dialog>
Dialog& KeptDialog(QPointer<Dialog>& slot, QWidget* owner) {
    if (!slot) {
        slot = new Dialog(owner);
        if (owner) QObject::connect(owner, &QObject::destroyed, slot, [d = slot.data()] { delete d; });
        WatchKeptDialog(*slot, !requires { Dialog::StaysWhenSheetsClose; });
    }
    return *slot;
}

// The kept dialog reloaded from the sheet and settings (through its Reload
// flag and activation handler) and brought to the front.
template <class Dialog>
Dialog& ShowKeptDialog(QPointer<Dialog>& slot, QWidget* owner) {
    Dialog& dialog = KeptDialog(slot, owner);
    dialog.Reload = true;
    if (dialog.isVisible()) dialog.FormActivate();
    dialog.show();
    dialog.raise();
    GiveKeysTo(&dialog);
    return dialog;
}

} // namespace krv

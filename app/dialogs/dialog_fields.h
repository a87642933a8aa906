#pragma once
// What the small dialogs share: number fields that evaluate what was typed,
// range fields pointed at through the range prompt, and their push buttons.
#include <functional>
#include <string>
#include <utility>

#include "controls/labelled_entry.h"
#include "engine/store/records.h"

class QBoxLayout;
class QDialog;
class QPushButton;
class QWidget;

namespace krv {

// Leaving the field replaces an expression by its value's text.
void EvaluateOnExit(TPEdit& field);
// The field's text parsed as a range, or fallback when the field is empty.
TRangeRec FieldRange(const TPEdit& field, const TRangeRec& fallback);
// The field's text parsed as a range; the empty range when it is none (the
// parse error is cleared).
TRangeRec FieldRangeOrEmpty(const TPEdit& field);
// From now on, whenever a dialog closes and no other dialog or window takes
// the keys, the main window gets them back: the entry being typed, or else
// the active pane.
void ReturnFocusWhenDialogsClose(QWidget& mainWindow);
// Hides the dialog and opens the range prompt at the range; the answer (on
// cancel the starting range) goes into the field, the saved range is
// selected again and the dialog shows itself again.
void PointField(QWidget& dialog, TPEdit& field, const std::string& prompt, const TRangeRec& at,
                const TRangeRec& saved);

// Esc anywhere in the dialog, before any of its controls takes the key, runs
// esc; an open drop-down list keeps its Esc and only closes.
void OnEscInDialog(QDialog& dialog, std::function<void()> esc);

// A push button of a dialog; a press runs click.
QPushButton* DialogButton(QWidget* parent, const char* caption, std::function<void()> click);

// "&Ok" (the default button, named Button1) and "&Cancel" (Button2) at the
// right end of a row added to the dialog's column: Ok runs ok, Cancel rejects.
std::pair<QPushButton*, QPushButton*> AddOkCancelRow(QDialog& dialog, QBoxLayout& column, std::function<void()> ok);

} // namespace krv

#pragma once
// The push buttons of a dialog: the part of the dialog kit that needs
// nothing above the controls, so that the controls' and the sheet's own
// dialogs build their buttons as every other dialog does.
#include <functional>
#include <utility>

class QBoxLayout;
class QDialog;
class QPushButton;
class QWidget;

namespace krv {

// A push button of a dialog; a press runs click.
QPushButton* DialogButton(QWidget* parent, const char* caption, std::function<void()> click);

// "&Ok" (the default button) running ok and "&Cancel" running cancel, for
// the dialog to place.
std::pair<QPushButton*, QPushButton*> OkCancelButtons(QWidget& dialog, std::function<void()> ok,
                                                      std::function<void()> cancel);
// The Ok and Cancel buttons (named Button1 and Button2) at the right end of
// a row added to the dialog's column: Ok runs ok, Cancel rejects.
std::pair<QPushButton*, QPushButton*> AddOkCancelRow(QDialog& dialog, QBoxLayout& column, std::function<void()> ok);

} // namespace krv

#pragma once
// The edit line: every cell entry is composed here. Keys arrive in the
// program's order (the main window's preview, then the line's own key-down
// and character handlers) before the line edits its text. It holds only
// what the sheet can hold: other characters typed are refused with a beep.
#include <QLineEdit>

namespace krv {

class TForm1;

class TEditLine : public QLineEdit {
public:
    TEditLine(TForm1* form, QWidget* parent);

protected:
    void keyPressEvent(QKeyEvent* e) override;
    void keyReleaseEvent(QKeyEvent* e) override;
    void focusInEvent(QFocusEvent* e) override;
    void focusOutEvent(QFocusEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;
    bool event(QEvent* e) override;

private:
    // Text that came in otherwise (pasted by key, menu or mouse, or dropped):
    // what the sheet cannot hold becomes "?", and the user is told how much.
    void KeepStorable(const QString& text);

    TForm1* form_;
};

} // namespace krv

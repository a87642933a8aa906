#pragma once
// The edit line: every cell entry is composed here. Keys arrive in the
// program's order (the main window's preview, then the line's own key-down
// and character handlers) before the line edits its text.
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
    TForm1* form_;
};

} // namespace krv

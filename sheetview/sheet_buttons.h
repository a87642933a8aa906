#pragma once
// Macro buttons on a worksheet: push buttons over the first pane's cells
// that run a macro text when clicked. A new button is in edit mode: presses
// move it (inside) or resize it (along its edges) instead of clicking it,
// until a press on its outermost left column or top row ends edit mode. A
// right click opens the "User Button" dialog. The worksheet file keeps each
// button anchored to the cell under its top-left corner.
#include <QDialog>
#include <QPushButton>
#include <functional>
#include <string>

class QLineEdit;
class QPlainTextEdit;
class QRubberBand;

namespace krv {

class TGrid;
class TForm2;

// The main window's button-drawing mode: 0 off, 1 on.
extern int ButtonDrawMode;
// The name of the last quick graph: the caption of a drawn button.
extern std::string QuickGraphName;

// Runs a button's macro text; the macro interpreter above installs it.
using TButtonMacroRunner = std::function<void(const std::string& macro)>;
void SetButtonMacroRunner(TButtonMacroRunner runner);
// Called when a drawn button is made: the main window releases its
// drawing buttons.
extern std::function<void()> OnButtonDrawn;

constexpr int ButtonCaptionMax = 20;
constexpr int ButtonMacroMax = 255;

// The "User Button" dialog: caption and macro of a button.
class TBtndlg : public QDialog {
public:
    static constexpr int ResultOk = 3, ResultCancel = 2, ResultDelete = 4;
    explicit TBtndlg(QWidget* parent);
    QLineEdit* Edit1;
    QPlainTextEdit* Memo1;
    QPushButton *OkButton, *CancelButton, *DeleteButton;
};

class TMbtn : public QPushButton {
public:
    explicit TMbtn(QWidget* parent);

    std::string Macro; // at most ButtonMacroMax characters
    int AnchorRow = 0, AnchorCol = 0;
    int Dx = 0, Dy = 0; // offset from the anchor cell's top-left corner, pixels
    bool EditMode = true;
    bool Pressed = false;

    // After a move or a resize.
    std::function<void(TMbtn&)> Onmodify;
    std::function<void(TMbtn&)> OnClick;
    std::function<void(TMbtn&, int& key)> OnKeyDown;
    // Shows the dialog and returns its modal result; tests answer it.
    static inline std::function<int(TBtndlg&)> RunDialog;

    std::string Caption() const;
    void SetCaption(const std::string& caption);
    // 15 move, 0 outside, else the edges near the point: 1 left, 2 right,
    // 4 top, 8 bottom. The point is in the button's coordinates.
    int HitTest(const QPoint& p) const;
    // The right click: the "User Button" dialog for this button.
    void EditButton();

protected:
    void mousePressEvent(QMouseEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;
    void keyReleaseEvent(QKeyEvent* e) override;
    void paintEvent(QPaintEvent* e) override;

private:
    // The outline being dragged, in screen coordinates.
    QRect DragOutline(const QPoint& global) const;
    void ShowOutline(const QRect& screen);

    QPoint pressAt_;
    int pressCode_ = 0;
    bool dragging_ = false;
    QRect outline_;
    QRubberBand* band_ = nullptr;
};

// The rubber band of the button-drawing mode on a pane (pane coordinates of
// its cell panel). Each returns false when drawing mode is off.
bool ButtonBandDown(TForm2& form, TGrid& pane, int x, int y);
bool ButtonBandMove(TGrid& pane, int x, int y);
bool ButtonBandUp(TForm2& form, TGrid& pane, int x, int y);

} // namespace krv

#pragma once
// The entry field of the dialogs: a caption label, a one-line edit and an
// optional 20-pixel area at the right, either a push button (to start
// pointing at a range) or a spin that steps the number (Updn, with or
// without Button). The text reads as a
// string, a real (Valr) or an integer (Vali); F9 lets the host evaluate it;
// Up and Down move to the neighbouring fields. In a dialog, Esc is the
// dialog's first: the field clears or hands back the focus only when the
// dialog leaves the key.
#include <QImage>
#include <QPointer>
#include <functional>
#include <memory>
#include <string>

#include "platform/clock.h"
#include "platform/control.h"

class QLabel;
class QLineEdit;
class QCursor;
class QKeyEvent;

namespace krv {

class TPEdit;
using TPEditNotify = std::function<void(TPEdit& sender)>;
using TPEditKeyEvent = std::function<void(TPEdit& sender, int& key, TShiftState shift)>;
using TcalcEvent = std::function<void(TPEdit& sender, std::string& temp)>;
using TevalEvent = std::function<void(TPEdit& sender, double& r)>;

class TPEdit : public TCustomControl {
public:
    static constexpr int AreaWidth = 20;
    static constexpr int MaxText = 255;
    static constexpr int MaxNumberText = 40;
    static constexpr int RepeatDelay = 400;
    static constexpr int RepeatInterval = 100;
    static constexpr TColor FocusColor = clBlue;

    explicit TPEdit(QWidget* owner = nullptr);
    ~TPEdit() override;

    // Bitmap 100: three 16 x 16 spin images side by side (normal, upper half
    // pressed, lower half pressed); bitmap 300: the 20 x 20 button face.
    static const QImage& SpinGlyph();
    static const QImage& ButtonGlyph();
    // Cursor 1 of the screen, shown over a field with a push button.
    static const QCursor& PointCursor();

    // The full caption; the label may show it shortened (Ellipse).
    const std::string& Caption() const { return caption_; }
    void SetCaption(const std::string& s);
    std::string ShownCaption() const;
    int Margin() const { return margin_; }
    void SetMargin(int m);
    bool Ellipse() const { return ellipse_; }
    void SetEllipse(bool on);
    std::string Text() const;
    void SetText(const std::string& s);
    int Maxlength() const { return maxLength_; }
    void SetMaxlength(int n);
    bool Button() const { return button_; }
    void SetButton(bool on);
    bool Updn() const { return updn_; }
    void SetUpdn(bool on);

    // A text that is not a number in full reads as its longest numeric
    // start ("12abc" is 12); with none, or one too large, it reads 0.
    double Valr();
    void SetValr(double x);
    int Vali() const;
    void SetVali(int i);
    bool Int = false;
    double Inc = 0.1;
    double MinVal = 0;
    double MaxVal = 0; // 0: no upper bound

    // The decimal separator of numbers typed and shown.
    static char DecimalSeparator;

    TPEditKeyEvent OnKeyDown;
    TPEditNotify OnClick;
    TPEditNotify OnDblClick;
    TPEditNotify OnEnter;
    TPEditNotify OnExit;
    TPEditNotify OnMod;
    TcalcEvent oncalc;
    TevalEvent Onval;

    QLabel* Label() const { return label_; }
    TColor LabelColor() const;
    QLineEdit* Edit() const { return edit_; }
    TRect AreaRect() const;
    // 0 released, 1 pressed or the spin's upper half, 2 the lower half.
    int AreaState() const { return state_; }

    // One spin step of +Inc (up) or -Inc.
    void Step(bool up);

    // The caption's margin, the text box and the right area, so that a
    // layout gives the field room.
    QSize sizeHint() const override;

protected:
    void Paint(TCanvas& canvas) override;
    void Resized() override;
    void MouseDown(TMouseButton b, TShiftState shift, int x, int y) override;
    void MouseMove(TShiftState shift, int x, int y) override;
    void MouseUp(TMouseButton b, TShiftState shift, int x, int y) override;
    void focusInEvent(QFocusEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    void Layout();
    // The 20-pixel area at the right: the push button, or the spin.
    bool HasArea() const { return button_ || updn_; }
    void FitCaption(const std::string& s, bool force);
    void DrawArea();
    void DrawArea(TCanvas& c);
    void TakeStep();
    void EditKeyDown(int& key, TShiftState shift);
    // Offers the key to the field's dialog, as its Cancel button would
    // take it; true when the dialog took it.
    bool DialogTakesEsc(const QKeyEvent& e);
    void MoveToNeighbour(int delta);
    void EditFocusIn();
    void EditFocusOut();
    void SetLabelColor(TColor c);

    QLabel* label_;
    QLineEdit* edit_;
    std::string caption_;
    int margin_ = 8;
    bool ellipse_ = false;
    int maxLength_ = 16;
    bool button_ = false;
    bool updn_ = false;
    bool pressed_ = false;
    int state_ = 0;
    double step_ = 0;
    QPointer<QWidget> remembered_;
    QMetaObject::Connection focusWatch_;
    std::unique_ptr<TTimer> timer_;
};

} // namespace krv

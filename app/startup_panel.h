#pragma once
// The start-up panel: shown while the program starts, and again as the
// About panel with its button reading "&Continue".
#include <QDialog>

#include "platform/control.h"

class QPushButton;

namespace krv {

// Set once start-up has closed the start-up panel.
extern uint8_t SplashDone;

class TOpenupPaint : public TCustomControl {
public:
    using TCustomControl::TCustomControl;

protected:
    void Paint(TCanvas& c) override;
};

class Topenup : public QDialog {
public:
    explicit Topenup(QWidget* owner = nullptr);
    TOpenupPaint* PaintBox1;
    QPushButton* Button1;
    void Button1Click();
};

} // namespace krv

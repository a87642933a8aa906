#pragma once
// The RGB colour picker: a palette of swatches for quick choices coupled
// with red, green and blue sliders and number fields, and a preview. A
// slider move selects the nearest swatch, and a new nearest swatch snaps
// the sliders to its colour.
#include <QWidget>
#include <array>
#include <functional>
#include <string>

#include "platform/canvas.h"

class QFrame;
class QLabel;
class QLineEdit;
class QSlider;

namespace krv {

class Tclrbox;

class Tcformat : public QWidget {
public:
    explicit Tcformat(QWidget* owner = nullptr);

    // The sliders' red, green and blue.
    TColor Color() const;
    void SetColor(TColor c);
    std::string Caption() const;
    void SetCaption(const std::string& s);
    int Margin() const { return margin_; }
    void SetMargin(int m);
    bool Ignore() const { return ignore_; }
    void SetIgnore(bool on);

    std::function<void(Tcformat& sender)> Onchange;
    std::function<void(QWidget& sender)> Onclick;
    std::function<void(Tcformat& sender)> OnEnterKey;

    QLabel* CaptionLabel;
    QWidget* Inner;
    Tclrbox* Palette;
    std::array<QSlider*, 3> Sliders{};
    std::array<QLineEdit*, 3> Fields{};
    QFrame* Preview;
    TColor PreviewColor() const { return preview_; }

protected:
    void resizeEvent(QResizeEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    void SliderChanged(int row, int pos);
    void PaletteChanged();
    void FieldChanged(int row);
    void UserChange(QWidget& sender);
    void ShowPreview(TColor c);
    void SetCaptionColor(TColor c);

    QFrame* frame_;
    int margin_ = 14;
    bool ignore_ = false;
    TColor stored_ = clBlack;
    TColor preview_ = clBlack;
};

} // namespace krv

#pragma once
// A small square button that does one of two opposite things depending on
// the half pressed (upper or lower, left or right, either side of the
// anti-diagonal), or one thing in the plain mode; it may repeat while held.
#include <QImage>
#include <functional>
#include <memory>
#include <string>

#include "platform/clock.h"
#include "platform/control.h"

namespace krv {

enum class Tspmode { None, Horiz, Vert, Diag };

class Tspdbtn;
using TspdbtnNotify = std::function<void(Tspdbtn& sender)>;

class Tspdbtn : public TCustomControl {
public:
    static constexpr int RepeatDelay = 400;
    static constexpr int RepeatInterval = 100;

    explicit Tspdbtn(QWidget* owner = nullptr);
    ~Tspdbtn() override;

    Tspmode Mode() const { return mode_; }
    void SetMode(Tspmode m);
    // Three images side by side (released, first half, second half) in the
    // split modes; the whole glyph in mode None. 1 x 1: no picture.
    const QImage& Glyph() const { return glyph_; }
    void SetGlyph(const QImage& g);
    bool Rep() const { return rep_; }
    void SetRep(bool on);
    const std::string& Caption() const { return caption_; }
    void SetCaption(const std::string& s);

    // 0 none, 1 the first half, 2 the second.
    int PressedHalf() const { return half_; }

    TspdbtnNotify OnClick;
    TspdbtnNotify OnUpclick;
    TspdbtnNotify OnDnclick;

protected:
    void Paint(TCanvas& canvas) override;
    void MouseDown(TMouseButton b, TShiftState shift, int x, int y) override;
    void MouseUp(TMouseButton b, TShiftState shift, int x, int y) override;

private:
    void FireHalf();

    Tspmode mode_ = Tspmode::None;
    QImage glyph_;
    bool rep_ = false;
    std::string caption_;
    bool pressed_ = false;
    int half_ = 0;
    std::unique_ptr<TTimer> timer_;
};

} // namespace krv

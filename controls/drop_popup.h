#pragma once
// The borderless window a drop-down box opens directly above itself. A Qt
// popup takes every mouse press while it is open, so a left press anywhere
// outside it closes it (in place of a mouse hook over the whole desktop);
// a press on the box that opened it only closes it, without reaching the
// box, so that pressing the box again closes the list without a choice.
#include <QPointer>
#include <QWidget>
#include <functional>

namespace krv {

class TDropPopup : public QWidget {
public:
    explicit TDropPopup(QWidget* box);

    // Shows the popup with its bottom-left corner at the box's top-left.
    void DropAbove(int width, int height);
    std::function<void()> OnClosed;

protected:
    void mousePressEvent(QMouseEvent* e) override;
    void hideEvent(QHideEvent* e) override;

private:
    QPointer<QWidget> box_;
};

} // namespace krv

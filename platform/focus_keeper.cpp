#include "platform/focus_keeper.h"

#include <QApplication>
#include <QEvent>
#include <QWidget>
#include <QWindow>

namespace krv {

namespace {

// Whether the widget the top-level window shows is disabled.
bool ShowsDisabledWidget(const QWindow* w) {
    while (w->parent())
        w = w->parent();
    for (const QWidget* top : QApplication::topLevelWidgets())
        if (top->windowHandle() == w)
            return !top->isEnabled();
    return false;
}

class TFocusKeeper : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* e) override {
        // The press reaches the window after the X focus was asked for it;
        // asked again for the window that has the keys, the focus stays.
        if (e->type() == QEvent::MouseButtonPress && watched->isWindowType()) {
            auto* pressed = static_cast<QWindow*>(watched);
            QWindow* const keys = QGuiApplication::focusWindow();
            if (keys && keys != pressed && ShowsDisabledWidget(pressed))
                keys->requestActivate();
        }
        return false;
    }
};

} // namespace

void KeepKeysOffDisabledWindows() { qApp->installEventFilter(new TFocusKeeper(qApp)); }

} // namespace krv

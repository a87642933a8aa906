/*
 * Keeps one media window, made by the first play request and reused by later ones, which sets the
 * path and the shown name and then opens and plays the file.
 */
#include "macros/media_player_window.h"

#include <QFrame>
#include <QLabel>
#include <QPointer>
#include <QVBoxLayout>

#include "platform/media_player.h"
#include "platform/text.h"

namespace krv {

namespace {
// A QPointer turns null by itself when the widget is destroyed, so the test before a play also
// catches a window that is gone and makes a new one.
QPointer<TForm3> Window;
} // namespace

TForm3::TForm3(QWidget* parent) : QWidget(parent, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint) {
    setWindowTitle(QStringLiteral("MEDIA PLAYER"));
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(4, 4, 4, 4);
    auto* bevel = new QFrame(this);
    bevel->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    outer->addWidget(bevel);
    auto* column = new QVBoxLayout(bevel);
    Label1 = new QLabel(QStringLiteral("Current File:"), bevel);
    Label2 = new QLabel(bevel);
    Label2->setMinimumWidth(220);
    MediaPlayer1 = new TMediaPlayer(bevel);
    column->addWidget(Label1);
    column->addWidget(Label2);
    column->addWidget(MediaPlayer1);
}

TForm3* MediaPlayerWindow() { return Window; }

void PlayInMediaWindow(const std::string& displayName, const std::string& path) {
    if (!Window) Window = new TForm3;
    Window->show();
    Window->raise();
    // The path must be in place before Open, and Open comes before Play.
    Window->MediaPlayer1->FileName = path;
    Window->Label2->setText(ToQString(displayName));
    Window->MediaPlayer1->Open();
    Window->MediaPlayer1->Play();
}

} // namespace krv

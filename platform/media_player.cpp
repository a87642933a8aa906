/*
 * Puts a row of five buttons over a QMediaPlayer and draws their icons at run time. Each button
 * calls the public method of the same name, so a click and a call from code take the same path.
 * FileName is read in Open alone: setting it has no effect on the player until Open is called,
 * which must come before Play for a new file.
 */
#include "platform/media_player.h"

#include <QAudioOutput>
#include <QFile>
#include <QHBoxLayout>
#include <QMediaPlayer>
#include <QPainter>
#include <QPixmap>
#include <QToolButton>
#include <QUrl>

#include <filesystem>
#include <system_error>

namespace krv {

namespace {

enum class TGlyph { Play, Pause, Stop, Next, Prev };

// Play, Pause and Stop are drawn in colour, Next and Prev in black.
QIcon MediaGlyph(TGlyph g) {
    QPixmap pm(16, 16);
    // A new pixmap's contents are undefined until filled.
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    // With no outline, a shape covers just its given size: each Pause bar is 3 by 10 pixels.
    p.setPen(Qt::NoPen);
    // x is the left edge of a triangle 6 wide. Next has it at 3 to 9 and its bar at 11 to 13; Prev
    // has the bar at 3 to 5 and the triangle at 7 to 13, an exact mirror image.
    const auto triangle = [&p](int x, bool right) {
        const QPolygon t = right ? QPolygon({QPoint(x, 3), QPoint(x + 6, 8), QPoint(x, 13)})
                                 : QPolygon({QPoint(x + 6, 3), QPoint(x, 8), QPoint(x + 6, 13)});
        p.drawPolygon(t);
    };
    switch (g) {
    case TGlyph::Play:
        p.setBrush(QColor(0, 160, 0));
        p.drawPolygon(QPolygon({QPoint(4, 2), QPoint(13, 8), QPoint(4, 14)}));
        break;
    case TGlyph::Pause:
        p.setBrush(QColor(200, 160, 0));
        p.drawRect(4, 3, 3, 10);
        p.drawRect(9, 3, 3, 10);
        break;
    case TGlyph::Stop:
        p.setBrush(QColor(200, 0, 0));
        p.drawRect(4, 4, 8, 8);
        break;
    case TGlyph::Next:
        p.setBrush(Qt::black);
        triangle(3, true);
        p.drawRect(11, 3, 2, 10);
        break;
    case TGlyph::Prev:
        p.setBrush(Qt::black);
        p.drawRect(3, 3, 2, 10);
        triangle(7, false);
        break;
    }
    return QIcon(pm);
}

QToolButton* MediaButton(QWidget* parent, TGlyph glyph, const char* tip) {
    auto* b = new QToolButton(parent);
    b->setIcon(MediaGlyph(glyph));
    b->setToolTip(QString::fromLatin1(tip));
    // Takes the keyboard focus on a click as well as by Tab.
    b->setFocusPolicy(Qt::StrongFocus);
    return b;
}

} // namespace

TMediaPlayer::TMediaPlayer(QWidget* parent) : QWidget(parent) {
    player_ = new QMediaPlayer(this);
    output_ = new QAudioOutput(this);
    // Without an audio output the player would run silently.
    player_->setAudioOutput(output_);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(1);
    PlayButton = MediaButton(this, TGlyph::Play, "Play");
    PauseButton = MediaButton(this, TGlyph::Pause, "Pause");
    StopButton = MediaButton(this, TGlyph::Stop, "Stop");
    NextButton = MediaButton(this, TGlyph::Next, "Next");
    PrevButton = MediaButton(this, TGlyph::Prev, "Prev");
    for (QToolButton* b : {PlayButton, PauseButton, StopButton, NextButton, PrevButton}) row->addWidget(b);
    // Takes up the spare width, so the buttons stay packed together.
    row->addStretch(1);
    connect(PlayButton, &QToolButton::clicked, this, [this] { Play(); });
    connect(PauseButton, &QToolButton::clicked, this, [this] { Pause(); });
    connect(StopButton, &QToolButton::clicked, this, [this] { Stop(); });
    connect(NextButton, &QToolButton::clicked, this, [this] { Next(); });
    connect(PrevButton, &QToolButton::clicked, this, [this] { Prev(); });
}

void TMediaPlayer::Open() {
    // The media framework opens the file on this thread: a FIFO or a device
    // would hold it there, so such a name plays nothing. A missing file is
    // the player's error.
    std::error_code ec;
    // The error_code overload does not throw. Links are followed, so a link to a FIFO is judged as
    // a FIFO.
    const std::filesystem::file_status st = std::filesystem::status(FileName, ec);
    // A status that cannot be read counts as not existing, so that name too goes on to the player
    // and ends as its error.
    const bool playable = !std::filesystem::exists(st) || std::filesystem::is_regular_file(st);
    // The empty URL also removes the previous source, so a refused name does not leave the old
    // file to be played.
    player_->setSource(playable ? QUrl::fromLocalFile(QFile::decodeName(FileName.c_str())) : QUrl());
}
void TMediaPlayer::Play() { player_->play(); }
void TMediaPlayer::Pause() { player_->pause(); }
void TMediaPlayer::Stop() { player_->stop(); }
// The duration is 0 until the media is known; until then this goes to the start, as Prev does.
void TMediaPlayer::Next() { player_->setPosition(player_->duration()); }
void TMediaPlayer::Prev() { player_->setPosition(0); }

} // namespace krv

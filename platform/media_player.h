#pragma once
// A media player control: a row of Play, Pause, Stop, Next and Prev buttons
// over a media file that the platform's media framework decodes and plays.
#include <QWidget>
#include <string>

class QAudioOutput;
class QMediaPlayer;
class QToolButton;

namespace krv {

class TMediaPlayer : public QWidget {
public:
    explicit TMediaPlayer(QWidget* parent = nullptr);

    // A path on disk.
    std::string FileName;
    // Opens FileName; a file that cannot be played shows in the player's
    // error, and a FIFO, a device or a directory gives the player nothing.
    void Open();
    void Play();
    void Pause();
    void Stop();
    // Next goes to the end of the file, Prev back to its start.
    void Next();
    void Prev();

    QMediaPlayer* Player() const { return player_; }
    QToolButton* PlayButton;
    QToolButton* PauseButton;
    QToolButton* StopButton;
    QToolButton* NextButton;
    QToolButton* PrevButton;

private:
    QMediaPlayer* player_;
    QAudioOutput* output_;
};

} // namespace krv

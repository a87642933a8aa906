#pragma once
// "MEDIA PLAYER": the small window in which a macro plays a media file. Made
// at its first use and kept until the program ends.
#include <QWidget>
#include <string>

class QLabel;

namespace krv {

class TMediaPlayer;

class TForm3 : public QWidget {
public:
    explicit TForm3(QWidget* parent = nullptr);
    QLabel* Label1;
    QLabel* Label2;
    TMediaPlayer* MediaPlayer1;
};

// The window, once made; nullptr before.
TForm3* MediaPlayerWindow();
// Shows the window (not modally) and starts playing the file there.
void PlayInMediaWindow(const std::string& displayName, const std::string& path);

} // namespace krv

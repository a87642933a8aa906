#pragma once
// The tips window and its tips file next to the program: a count line,
// then tips, each a "!" line with its title followed by its body lines.
#include <QDialog>
#include <string>
#include <vector>

class QCheckBox;
class QLabel;
class QListWidget;
class QPushButton;

namespace krv {

// The tips file, KRV.TPS next to the program.
std::string TipsFileName();
// Only a regular file is read: a missing one, a directory or a FIFO is not
// opened, so nothing waits on it.
bool TipsFileReadable(const std::string& file);

struct TTip {
    int count = 0;       // from the first line; 0 when it is not a number
    bool found = false;  // the file holds tip n
    std::string title;
    std::vector<std::string> body;
};
// Tip n (from 1) of the file; false when the file cannot be read.
bool ReadTip(const std::string& file, int n, TTip& tip);

class TTipform : public QDialog {
public:
    explicit TTipform(QWidget* owner = nullptr);

    QLabel *Label1, *Label2, *Image1;
    QListWidget* ListBox1;
    QCheckBox* CheckBox1;
    QPushButton *Button1, *Button2;
    // 100 until the file has been read.
    int TipCount = 100;
    int CurrentTip = 0;

    // n = -1: a random tip.
    void TipShow(int n);
    void TipAddWrapped(const std::string& line);
    void Button2Click();

protected:
    void showEvent(QShowEvent* e) override;
};

// Shows the tips window once, modally, when the tips file is there.
void ShowTipsFile(QWidget* owner);

} // namespace krv

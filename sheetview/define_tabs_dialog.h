#pragma once
// "Define Tabs": edits the lines of a tab bar, one tab per line.
#include <QDialog>
#include <string>
#include <vector>

class QLabel;
class QPlainTextEdit;
class QPushButton;

namespace krv {

class TTabdlg : public QDialog {
public:
    // exec() answers these.
    static constexpr int ResultOk = 1;
    static constexpr int ResultCancel = 2;

    explicit TTabdlg(QWidget* owner);

    // The memo's lines; a line break after the last line starts no new one.
    std::vector<std::string> Lines() const;
    void SetLines(const std::vector<std::string>& lines);

    QLabel* Tabs;
    QPlainTextEdit* Memo1;
    QPushButton* OkButton;
    QPushButton* ResetButton;
    QPushButton* CancelButton;

protected:
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    void MemoChanged();
};

} // namespace krv

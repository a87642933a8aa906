#pragma once
// "Document Info": the title and comments of the active document, who
// saved it last and when it was made. The comments keep the memo's lines
// last line first, each ending in a carriage return, in at most 255
// characters.
#include <QDialog>
#include <string>
#include <vector>

class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;

namespace krv {

constexpr int DocTitleMax = 80;
constexpr size_t DocCommentsMax = 255;

std::string CommentsFromLines(const std::vector<std::string>& lines);
std::vector<std::string> LinesFromComments(const std::string& comments);

class TDocinfo : public QDialog {
public:
    explicit TDocinfo(QWidget* owner = nullptr);

    QLineEdit* Edit1;
    QPlainTextEdit* Memo1;
    QLabel *RevisedBy, *Created;
    QPushButton *Button1, *Button2;

    void Button1Click();

protected:
    void showEvent(QShowEvent* e) override;
};

} // namespace krv

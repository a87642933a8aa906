#pragma once
// The small box in which a macro asks for a value or a label: the question
// is its caption and, for a screen without title bars, stands over the
// field too; the answer goes into Edit1, "&Ok" closes it.
#include <QDialog>
#include <string>

class QLabel;
class QLineEdit;
class QPushButton;

namespace krv {

class TLbinput : public QDialog {
public:
    explicit TLbinput(QWidget* parent = nullptr);
    // The question, as caption and over the field.
    void SetPrompt(const std::string& prompt);
    QLabel* Prompt;
    QLineEdit* Edit1;
    QPushButton* Button1;
    void Button1Click() { close(); }
};

// Shows a TLbinput with the prompt as its caption, modally; the answer is
// what Edit1 holds however the box was closed.
std::string AskMacroInput(const std::string& prompt);

} // namespace krv

#pragma once
// "System Metrics": the program's directories and version, the active
// worksheet's used area and memory, and the memory pool's figures. Every
// fact comes from the program itself or the platform's own answers: no
// file of the machine is read, so nothing waits.
#include <QDialog>
#include <map>
#include <string>

class QLabel;

namespace krv {

// The values by their captions ("Exe:", "Range:", "Used:" of the sheet is
// "Sheet Used:", of the pool "Used:").
std::map<std::string, std::string> SystemFacts();

class TStatusDlg : public QDialog {
public:
    explicit TStatusDlg(QWidget* owner = nullptr);
    // The value label of a caption of SystemFacts.
    QLabel* Value(const std::string& caption) const;

protected:
    void showEvent(QShowEvent* e) override;

private:
    std::map<std::string, QLabel*> values_;
};

} // namespace krv

#pragma once
// The help file (ExeStem + ".HLP", HTML) in the program's own
// viewer window, which stays open beside the main window.
#include <QDialog>
#include <string>

class QTextBrowser;

namespace krv {

// The copy of the help file built into the program.
inline const std::string BuiltInHelpFile = ":/help/KRV.HLP";
// The help file beside the executable (whatever the case of its name), else
// the built-in copy.
std::string HelpFileName();

class THelpViewer : public QDialog {
public:
    explicit THelpViewer(QWidget* owner);
    // The help is about no one sheet: it stays open when sheets close.
    static constexpr bool StaysWhenSheetsClose = true;
    // Loads the file and shows its index; a missing file is said in the window.
    void ShowIndex(const std::string& fileName);
    QTextBrowser* Browser() const { return browser_; }

private:
    QTextBrowser* browser_;
};

// Opens the help file at its index with the main window as owner.
void ShowHelpFile();
// The viewer once it has been opened, else nullptr.
THelpViewer* HelpViewer();

} // namespace krv

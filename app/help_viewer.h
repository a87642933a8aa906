#pragma once
// The help: the pages of the user's documentation (docs/*.md), built into
// the program, in its own viewer window that stays open beside the main
// window, with a search over every page.
#include <QDialog>
#include <QString>
#include <string>

class QLineEdit;
class QTextBrowser;

namespace krv {

// The help's contents page; the other pages lie beside it.
inline const std::string BuiltInHelpFile = ":/help/README.md";
// Where a search's results page is shown: its path is the searched text.
inline const QString HelpSearchScheme = QStringLiteral("search");

// The anchor name of a heading, as the pages' links name it: lower case,
// blanks as "-", other characters but letters, digits, "-" and "_" left out.
QString HeadingAnchor(const QString& heading);

class THelpViewer : public QDialog {
public:
    explicit THelpViewer(QWidget* owner);
    // The help is about no one sheet: it stays open when sheets close.
    static constexpr bool StaysWhenSheetsClose = true;
    // Loads the file and shows its index; a missing file is said in the window.
    void ShowIndex(const std::string& fileName);
    // Lists the sections of every page that hold the text.
    void Search(const QString& text);
    QTextBrowser* Browser() const { return browser_; }
    QLineEdit* SearchField() const { return search_; }

private:
    QTextBrowser* browser_;
    QLineEdit* search_;
};

// Opens the help at its contents with the main window as owner.
void ShowHelpFile();
// The viewer once it has been opened, else nullptr.
THelpViewer* HelpViewer();

} // namespace krv

#pragma once
// The small pick list that helps type a formula or a macro in the edit line:
// the @functions with their argument counts and the user functions, or the
// macro keywords. Typing jumps to the first entry that begins with the text.
#include <QDialog>
#include <string>
#include <string_view>
#include <vector>

class QLineEdit;
class QListWidget;

namespace krv {

constexpr int FuncEntryMax = 15;
// The working list holds no more entries than this, built-in or user.
constexpr int FuncEntryListMax = 200;

// An entry of the list: the name with its argument number, at most 15
// characters ("ABS(1)"; 5, an argument list, as "( var )" then "(5)").
std::string FuncEntryText(std::string_view name, int argNumber);
// Byte order, whole texts compared.
void SortEntries(std::vector<std::string>& entries);
// The built-in @functions ("NOT(1)" among them), sorted.
std::vector<std::string> BuiltInEntries();
// The user functions of the user-function file, sorted.
std::vector<std::string> UserFunctionEntries();

class TGetFun : public QDialog {
public:
    enum { ModeFunctions = 1, ModeMacros = 2 };
    enum { ResultOk = 1, ResultCancel = 2 };

    explicit TGetFun(QWidget* parent = nullptr);

    QLineEdit* Edit1;
    QListWidget* ListBox1;
    int Mode = 0;
    std::string Pick;

    void FormActivate();
    void Edit1Change();
    void ListBox1Click();
    void ListBox1DblClick();
    void TakePick();
    void Accept();

protected:
    void showEvent(QShowEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* e) override;
};

// The window of the run, made on first use.
TGetFun& GetFun();

// Opens the list in mode and puts the entry chosen into the line at its
// caret, after lead unless the text there ends with one; beeps unless the
// line has the focus.
void PickIntoLine(QLineEdit* line, int mode, char lead);

} // namespace krv

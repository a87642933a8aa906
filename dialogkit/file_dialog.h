#pragma once
// The platform's open and save dialogs, described the way the commands ask
// for them: a title, a filter of "text|patterns" pairs, a default extension,
// a start directory. The name typed or picked is found on disk the way the
// program finds every name, before the dialog closes: the existence check,
// the overwrite question and their messages are about the file that will be
// read or written. Tests answer the dialogs through FileDialogHook.
#include <QString>
#include <functional>
#include <string>

class QWidget;

namespace krv {

struct TDiskName;

// What the typed name becomes.
enum class TFileNameRule {
    File,      // found on disk; a new file as typed
    Worksheet, // ".WKS" added without an extension; a new file in upper case
};

struct TFileDialogSpec {
    bool save = false;
    QString title;
    // "Description|*.a;*.b|Description|*.c" as the commands write it.
    QString filter;
    int filterIndex = 1; // 1-based
    QString defaultExt;
    QString fileName;    // a name, or patterns that only repeat the filter
    QString initialDir; // empty, or a folder gone: the working folder
    bool overwritePrompt = false;
    // A name without an extension takes that of the filter chosen.
    bool suffixFromFilter = false;
    TFileNameRule rule = TFileNameRule::File;
    QWidget* owner = nullptr; // none: the active window
};

struct TFileDialogResult {
    bool ok = false;
    QString fileName;    // full path, as found on disk
    int filterIndex = 1; // the filter chosen, 1-based
};

// When set, every dialog asks this instead of the user; the name it answers
// is found on disk as a typed one is (a name of several matches is refused,
// through ShowError), but no question is asked.
extern std::function<TFileDialogResult(const TFileDialogSpec&)> FileDialogHook;

// Shows the dialog in its start folder. A choice makes its directory the
// current directory, as the platform's dialogs do.
TFileDialogResult ExecuteFileDialog(const TFileDialogSpec& spec);

// The name chosen in a dialog of that rule, found on disk.
TDiskName FindChosenName(TFileNameRule rule, const std::string& chosen);

// The filter in the platform's form: "Description (*.a *.b)" entries. The
// platform takes the patterns from the parentheses that end an entry, and
// the dialog shows the description without them, as the command wrote it
// ("Worksheets (*.wks,*.wk1)" keeps its own parentheses).
QStringList DialogNameFilters(const QString& filter);

// The current directory with a trailing separator.
std::string CurrentDirectory();

} // namespace krv

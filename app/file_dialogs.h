#pragma once
// The platform's open and save dialogs, described the way the commands ask
// for them: a title, a filter of "text|patterns" pairs, a default extension,
// a start directory. Tests answer them through FileDialogHook.
#include <QString>
#include <functional>
#include <string>

namespace krv {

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
    bool oldStyle = false;
};

struct TFileDialogResult {
    bool ok = false;
    QString fileName;    // full path
    int filterIndex = 1; // the filter chosen, 1-based
};

// When set, every dialog asks this instead of the user.
extern std::function<TFileDialogResult(const TFileDialogSpec&)> FileDialogHook;

// Shows the dialog in its start folder. A choice makes its directory the
// current directory, as the platform's dialogs do.
TFileDialogResult ExecuteFileDialog(const TFileDialogSpec& spec);

// The filter in the platform's form: "Description (*.a *.b)" entries.
QStringList DialogNameFilters(const QString& filter);

// File names between the model and the disk: bytes as the file system keeps them.
std::string ModelFileName(const QString& name);
QString ShownFileName(const std::string& name);
// The current directory with a trailing separator.
std::string CurrentDirectory();

} // namespace krv

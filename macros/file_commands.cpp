// The macro file commands: worksheet files opened, saved, merged, imported,
// exported, closed and erased through the routines the File menu and the
// exchange dialogs use, and the dispatch of the text-file family.
#include "macros/file_commands.h"

#include <QCoreApplication>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPointer>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <vector>

#include "data/file_ops.h"
#include "data/text_exchange/text_export.h"
#include "data/text_exchange/text_import.h"
#include "engine/files/disk_path.h"
#include "engine/functions/functions_lookup.h"
#include "engine/host/error_box.h"
#include "engine/values/addresses.h"
#include "engine/store/cell_store.h"
#include "engine/sheet/undo.h"
#include "engine/sheet/cell_entry.h"
#include "engine/values/text_routines.h"
#include "macros/macro_commands.h"
#include "macros/macro_interpreter.h"
#include "sheetview/sheet_operations.h"
#include "sheetview/worksheet_window.h"

namespace krv {

namespace {

// A worksheet file name argument, reached from the macro's directory.
std::string ReadFileName() { return MacroPath(ReadArgString()); }

// The name as the open documents are named.
std::string ReadDocumentName() {
    std::string name;
    NormaliseFileName(ReadFileName(), name);
    return name;
}

// A range argument; false (after the run loop's error at the macro cell)
// when its text is no range.
bool ReadRangeArg(TRangeRec& range) {
    ReadArgRange();
    range = CurRange;
    if (!CalcError && IsValidRange(range)) return true;
    MacroSyntaxError();
    return false;
}

// The windows showing the document of that name.
std::vector<TForm2*> WindowsOf(const std::string& name) {
    std::vector<TForm2*> found;
    for (TForm2* f : SheetWindows()) {
        const std::string own = f->Document() ? f->Document()->fileName : f->FileName();
        if (own == name) found.push_back(f);
    }
    return found;
}

void BringToFront(TForm2* form) {
    if (QMdiSubWindow* s = form ? form->SubWindow() : nullptr)
        if (QMdiArea* area = s->mdiArea()) area->setActiveSubWindow(s);
}

// A window just made goes behind the others and the one the macro came from
// is in front again, so the macro goes on in its own sheet.
void BackTo(const QPointer<TForm2>& before) {
    TForm2* made = ActiveSheet();
    if (!before || made == before) return;
    BringToFront(before);
    if (QMdiSubWindow* s = made ? made->SubWindow() : nullptr) s->lower();
    QCoreApplication::processEvents();
}

// Cells changed by a file: the document is modified and the view shows them.
void SheetChanged() {
    if (TForm2* f = ActiveSheet()) f->SetModified();
    MacroHost().RefreshActiveView();
}

void FileDoc() {
    const int32_t n = ReadArgInt();
    const std::string text = ReadArgString();
    if (n == 0) ActiveSettings.title.set(text);
    if (n == 1) ActiveSettings.comments.set(text);
    ActiveSettings.modified = 1;
    if (TForm2* f = ActiveSheet()) {
        f->SetModified();
        f->StoreSettings();
    }
}

// Regular files only: a directory, a device, a FIFO or a link stays.
void FileErase() {
    std::string path;
    if (!FoundMacroPath(ReadArgString(), path)) return;
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0) {
        LastIOResult = IOErrorNumber(errno, path);
        return;
    }
    if (!S_ISREG(st.st_mode)) {
        LastIOResult = IOError::AccessDenied;
        return;
    }
    LastIOResult = ::unlink(path.c_str()) == 0 ? 0 : IOErrorNumber(errno, path);
}

void FileRetrieve() {
    const std::string name = ReadDocumentName();
    const int32_t mode = ReadArgInt();
    CloseAllMode = mode;
    MacroHost().FileCloseAll();
    CloseAllMode = 0;
    // A sheet of that name that stayed open (its closing was cancelled) stays as it is.
    int doc = 0;
    if (FindSheetDoc(name, doc)) return;
    MacroStop();
    MacroHost().FileOpen(name);
}

void FileOpen() {
    const std::string name = ReadDocumentName();
    int doc = 0;
    if (FindSheetDoc(name, doc)) return;
    const QPointer<TForm2> before = ActiveSheet();
    MacroHost().FileOpen(name);
    BackTo(before);
}

void FileNew() {
    const QPointer<TForm2> before = ActiveSheet();
    MacroHost().FileNew();
    BackTo(before);
}

// A worksheet written under a name of the macro's: a new file's own name in upper case.
std::string WorksheetTarget(const std::string& name) { return FindFileName(name, TNewName::Upper).path; }

void FileSaveAs() {
    const std::string name = WorksheetTarget(ReadFileName());
    const int32_t mode = ReadArgInt();
    if (mode == 0)
        MacroHost().FileSaveAs(name);
    else
        MacroHost().FileSaveAsDialog(name);
}

void FileClose() {
    const std::string name = ReadDocumentName();
    for (TForm2* f : WindowsOf(name))
        if (QMdiSubWindow* s = f->SubWindow()) s->close();
    // Closed windows go at once, releasing their documents.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

void FileFocus() {
    const std::string name = ReadDocumentName();
    for (TForm2* f : WindowsOf(name)) BringToFront(f);
    QCoreApplication::processEvents();
}

void FileImport() {
    const std::string name = MacroPath(ReadArgString());
    TRangeRec target;
    if (!ReadRangeArg(target)) return;
    const int32_t mode = ReadArgInt();
    SaveUndo();
    // A listing is of the macro's directory.
    const std::string folder = MacroDirectory.empty() ? std::string(".") : MacroDirectory;
    ImportText(mode + 1, target.row1, target.col1, name, folder);
    SheetChanged();
}

// The how text's first three characters: F merges formulas too (otherwise
// values only); R replaces, S adds the file's numbers, D subtracts them.
int32_t MergeFlags(const std::string& how) {
    int32_t flags = 0;
    bool formulas = false;
    for (char c : Upper(how).substr(0, 3)) {
        if (c == 'F') formulas = true;
        if (c == 'R') flags |= 1;
        if (c == 'S') flags |= ReadAdd;
        if (c == 'D') flags |= ReadSubtract;
    }
    if (!formulas) flags |= ReadValuesOnly;
    return flags | ReadMerge;
}

void FileMerge() {
    const std::string name = ReadFileName();
    TRangeRec target;
    if (!ReadRangeArg(target)) return;
    // The source as typed; in double quotes it is the text inside them, so
    // "" is the whole file as a source left out is.
    std::string source = ReadArgText();
    if (source.size() >= 2 && source.front() == '"' && source.back() == '"') source = source.substr(1, source.size() - 2);
    const int32_t flags = MergeFlags(ReadArgString());
    // The reader places cells whatever their protection.
    if (CellProtected(FindCell(target.row1, target.col1))) {
        ShowError("Protected Cell");
        return;
    }
    SaveUndo();
    ReadWorksheetFile(name, flags, target, source);
    SheetChanged();
}

void FilePick() {
    const std::string path = DiskPath(MacroPath(ReadArgString()));
    const std::string filter = ReadArgString();
    TRangeRec target;
    if (!ReadRangeArg(target)) return;
    const std::string chosen = MacroHost().FilePick(path, filter);
    CalcError = 0;
    PutCellText(chosen, target.row1, target.col1);
    MacroHost().RefreshActiveView();
}

void FileExport() {
    const std::string name = ReadFileName();
    TRangeRec range;
    if (!ReadRangeArg(range)) return;
    const int32_t mode = ReadArgInt();
    if (mode == 0)
        WriteWorksheetFile(WorksheetTarget(name), true, range);
    else
        ExportDelimited(name, mode + 1, range);
}

} // namespace

void TextFileFamilyCommand(char) {
    char second = 0;
    if (NextFamilyCode(second)) ExecTextFileCommand(second);
}

void FileFamilyCommand(char) {
    char second = 0;
    if (!NextFamilyCode(second)) return;
    switch (second) {
    case 'd': FileDoc(); break;
    case 'e':
        ReadArgInt();
        MacroHost().FileExit();
        break;
    case 'n': FileNew(); break;
    case 's': MacroHost().FileSave(); break;
    case 'E': FileErase(); break;
    case 'R': FileRetrieve(); break;
    case 'a': FileSaveAs(); break;
    case 'c': FileClose(); break;
    case 'f': FileFocus(); break;
    case 'i': FileImport(); break;
    case 'm': FileMerge(); break;
    case 'o': FileOpen(); break;
    case 'p': FilePick(); break;
    case 'x': FileExport(); break;
    default: MacroSyntaxError(); break;
    }
}

} // namespace krv

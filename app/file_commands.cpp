/*
 * Carries out the File and Window menu commands on the sheet windows. A command that needs a file
 * asks for its name in a dialog, turns it into the model's byte form with ModelFileName and passes
 * it on to a reader, a writer or a dialog that is kept between uses. Loading and recalculation
 * work on the one selected store and on global cursor and settings, so a form's SelectStore must
 * run before them. Dialogs and PumpMessages let other events in, which is why forms and windows
 * are held in QPointers across some of them.
 */
#include "app/file_commands.h"

#include <QMdiArea>
#include <QMdiSubWindow>
#include <QCoreApplication>
#include <QPointer>
#include <QStyle>
#include <QStyleOptionTitleBar>
#include <algorithm>
#include <vector>

#include "dialogkit/file_dialog.h"
#include "app/frame_services.h"
#include "app/commands/command_context.h"
#include "app/help_viewer.h"
#include "app/message_boxes.h"
#include "data/file_ops.h"
#include "dialogs/transfer_dialogs.h"
#include "dialogkit/dialog_kit.h"
#include "engine/values/addresses.h"
#include "engine/store/cell_store.h"
#include "engine/files/disk_path.h"
#include "engine/values/date_time.h"
#include "engine/host/error_box.h"
#include "engine/formula/recalc.h"
#include "engine/store/range_names.h"
#include "engine/files/settings_file.h"
#include "engine/values/text_routines.h"
#include "engine/sheet/undo.h"
#include "graphs/print_dialog.h"
#include "macros/macro_interpreter.h"
#include "platform/beep.h"
#include "platform/text.h"
#include "platform/typed_keys.h"
#include "sheetview/sheet_services.h"
#include "sheetview/worksheet_window.h"

namespace krv {

namespace {

// NewView1Click beeps and makes no further view once this many sheet windows are open.
constexpr int MaxSheetWindows = 255;

// Closed windows go at once, so that their documents are released before
// the next command looks at the windows.
void DeleteClosedWindows() { QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); }

// Both separators count, so "C:\A\B.WKS" and "/a/B.WKS" both give "B.WKS". A path that ends in a
// separator gives an empty name.
std::string WithoutDirectory(const std::string& path) {
    const size_t sep = path.find_last_of("\\/");
    return sep == std::string::npos ? path : path.substr(sep + 1);
}

// The folder on disk of a stored name, with its separator; empty when the
// name has none.
std::string FolderOf(const std::string& path) {
    // The separator stays in the part handed to DiskPath, so a file in the root keeps "/" as its
    // folder and is not mistaken for a name without one.
    const size_t sep = path.find_last_of("\\/");
    if (sep == std::string::npos) return {};
    std::string folder = DiskPath(path.substr(0, sep + 1));
    // The test for empty comes first because back() may not be called on an empty string.
    if (folder.empty() || folder.back() != '/') folder += '/';
    return folder;
}

// A QPointer turns null when its dialog is destroyed, for instance together with its parent, so
// none of these is left pointing at a dead dialog.
QPointer<TMergeDlg> MergeDialog;
QPointer<TTransdlg> TransferDialog;
QPointer<Tmyprint> PrintDialog;
// The file types the import and export dialogs offered last.
int32_t ImportFilterIndex = 1;
// Both indexes are 1-based and change only after a dialog was accepted, so a cancelled one leaves
// the earlier choice.
int32_t ExportFilterIndex = 1;

// mode 0 import, 1 export, 2 dBase import.
void TransferFile(QWidget* owner, int mode, const std::string& name, int type) {
    // Export passes type 0 to 3 in the order of its filters. Import passes 0 for text and 1 for
    // values, and the dBase import 2.
    KeptDialog(TransferDialog, owner).ShowPage(mode, name, type);
}

// Brings the first window showing name to the front.
void ActivateSheetWindow(TCommandContext& frame, const std::string& name) {
    const int i = FindSheetWindow(name);
    if (i < 0)
        return;
    // A form without a sub window is passed over, and the active window stays as it was.
    if (QMdiSubWindow* s = SheetWindows()[size_t(i)]->SubWindow())
        frame.SheetArea()->setActiveSubWindow(s);
    // Events the switch has queued are handled before the caller goes on.
    PumpMessages();
}

} // namespace

// Tries numbers upwards from 1: with SHEET1.WKS and SHEET3.WKS open the result is SHEET2.WKS. Only
// open documents are asked, so a file of that name may already be on disk.
std::string NewSheetName() {
    for (int n = 1;; ++n) {
        const std::string name = "SHEET" + std::to_string(n) + ".WKS";
        int doc = 0;
        if (!FindSheetDoc(name, doc))
            return name;
    }
}

// All refusals come before a window is made, so a bad name leaves the windows as they were. True
// is also returned when the document was open already and its window was merely brought forward.
bool OpenWorksheet(TCommandContext& frame, const std::string& fileName) {
    const TDiskName disk = FindWorksheetName(fileName);
    if (disk.found == TNameFound::Several) {
        ShowError(SeveralFilesText(fileName, disk));
        return false;
    }
    const std::string& name = disk.path;
    int doc = 0;
    // This test precedes the check of the file, so an open document can still be brought forward
    // when its file has gone from the disk.
    if (FindSheetDoc(name, doc)) {
        ActivateSheetWindow(frame, name);
        MessageBeep(BeepDefault);
        return true;
    }
    if (!IsWorksheetFile(name)) {
        ShowError("Invalid WKS File!");
        return false;
    }
    TForm2* form = frame.NewSheetWindow(name, false);
    if (!form)
        return false;
    frame.SetModeWait();
    // The reader is given no window: it fills the selected store, so the new form's store must be
    // selected first.
    form->SelectStore();
    // Cleared before the read so that a true value afterwards comes from this load. In that case
    // all windows are recalculated below.
    LoadFoundLinks = false;
    TGrid* pane = form->ActivePane();
    // Painting is off while the store fills, so the pane does not draw a half-read sheet.
    pane->setUpdatesEnabled(false);
    ReadWorksheetFile(name, 0, TRangeRec{0, 0, 0, 0}, std::string());
    pane->setUpdatesEnabled(true);
    // Save2Click sends an untitled form to Save As, so a document left without a name cannot be
    // saved blindly.
    if (form->FileName().empty())
        form->Untitled = true;
    pane->DoLayout();
    SheetServices().ShowProtection(ActiveSettings.protection != 0);
    // The flag is cleared before the settings are copied to the document. In the other order a
    // freshly opened document could count as changed.
    ActiveSettings.modified = 0;
    if (TSheetDoc* d = form->Document())
        d->settings = ActiveSettings;
    ClearGridBlock();
    if (LoadFoundLinks)
        RecalcAllWindows(frame);
    SheetServices().ShowRecalcMode();
    frame.RefreshActiveView();
    GotoCell(CursorRow, CursorCol);
    form->UpdateExtent();
    // The tab is the page the cursor is on: row 45 with 20 rows to a page gives tab 2. The lower
    // bound of 1 prevents a division by zero when no full row fits.
    form->tabbar1->SetItemIndex(CursorRow / std::max(1, form->RowsPerPage()));
    frame.SetModeReady();
    // A range named AUTOEXEC runs as a macro once the file is open.
    if (const int autoexec = FindRangeName("AUTOEXEC"); autoexec >= 1) {
        MessageBeep(BeepDefault);
        // The grid gets the keyboard and waiting events are handled before the macro starts.
        form->ActivePane()->FocusGrid();
        PumpMessages();
        // The macro starts at the range's first corner, and the other corner plays no part.
        const TRangeName* n = PoolAs<TRangeName>(RangeNames[autoexec]);
        RunMacroAt(n->range.row1, n->range.col1);
    }
    return true;
}

// The spec keeps its default of an open dialog, not a save one. Name is output only: whatever the
// caller had in it is replaced, by an empty string on cancel.
void FileNameDialog(const std::string& path, const std::string& filter, std::string& name) {
    TFileDialogSpec spec;
    spec.initialDir = ShownFileName(FolderOf(path));
    spec.fileName = ShownFileName(WithoutDirectory(path));
    spec.filter = ShownFileName(filter);
    const TFileDialogResult r = ExecuteFileDialog(spec);
    PumpMessages();
    name = r.ok ? ModelFileName(r.fileName) : std::string();
}

bool SaveSheet(TCommandContext& frame, TForm2& form, const std::string& name, bool extract) {
    frame.SetModeWait();
    TGrid* pane = form.ActivePane();
    // The writer has no cursor parameter, so the global cursor is brought in line with the pane
    // before it is called.
    CursorRow = int16_t(pane->CursorRow());
    CursorCol = int16_t(pane->CursorCol());
    const TRangeRec sel = pane->GetSelection();
    const bool ok = WriteWorksheetFile(name, extract, sel);
    // A failed write leaves the document modified, so closing still asks.
    if (ok)
        if (TSheetDoc* d = form.Document())
            d->settings.modified = 0;
    frame.SetModeReady();
    return ok;
}

// Without an active sheet nothing is written and the result is false.
bool SaveActiveSheet(TCommandContext& frame, const std::string& name, bool extract) {
    TForm2* form = ActiveSheet();
    return form && SaveSheet(frame, *form, name, extract);
}

// ---------------------------------------------------------------- the File and Window menus

void NewClick(TCommandContext& frame) {
    // The name is only a proposal. Marking the form untitled makes the first Save ask for a real
    // one.
    if (TForm2* form = frame.NewSheetWindow(NewSheetName(), true))
        form->Untitled = true;
}

// File > Open: the open dialog, then OpenWorksheet.
void Retr1Click(TCommandContext& frame) {
    TFileDialogSpec spec;
    spec.title = QStringLiteral("KORVEL OPEN");
    spec.rule = TFileNameRule::Worksheet;
    spec.initialDir = ShownFileName(LoadDir);
    spec.defaultExt = QStringLiteral("wks");
    spec.fileName = QStringLiteral("*.wks;*.wk1");
    spec.filter = QStringLiteral("Worksheets (*.wks,*.wk1)|*.wks;*.wk1|Backups (*.wkb)|*.wkb|All Files|*.*");
    spec.filterIndex = 1;
    const TFileDialogResult r = ExecuteFileDialog(spec);
    PumpMessages();
    // Only a folder chosen is remembered (LOAD=); none opens the working folder.
    if (!r.ok)
        return;
    // The dialog has made the folder of the chosen file the current one, so that is the folder to
    // remember.
    LoadDir = CurrentDirectory();
    // The dialog gave the name as it will be opened.
    const std::string name = ModelFileName(r.fileName);
    // OpenWorksheet makes this check and the next one again. They are made here first so that
    // neither a refused file nor one already open reaches AddRecentFile.
    if (!IsWorksheetFile(name)) {
        ShowError("Invalid WKS File!");
        return;
    }
    int doc = 0;
    if (FindSheetDoc(name, doc)) {
        ActivateSheetWindow(frame, name);
        MessageBeep(BeepDefault);
        return;
    }
    AddRecentFile(name);
    OpenWorksheet(frame, name);
}

void SaveAs1Click(TCommandContext& frame) {
    TForm2* form = ActiveSheet();
    if (!form)
        return;
    std::string name;
    GetSheetFileName(name, 255);
    SaveAsDialog(frame, *form, name);
    form->Untitled = false;
}

void Save2Click(TCommandContext& frame) {
    TForm2* form = ActiveSheet();
    if (!form)
        return;
    std::string name;
    GetSheetFileName(name, 255);
    // Only a document that already has a name of its own is written straight away. All others go
    // through Save As.
    if (name.empty() || form->IsNew || form->Untitled) {
        SaveAs1Click(frame);
        return;
    }
    SaveActiveSheet(frame, name, false);
}

// Returns false on cancel, on an empty name, on a name another document holds and on a failed
// write. In none of these cases does the form take the new name.
bool SaveAsDialog(TCommandContext& frame, TForm2& form, const std::string& oldName) {
    TFileDialogSpec spec;
    spec.save = true;
    spec.overwritePrompt = true;
    spec.title = QStringLiteral("KORVEL SAVE AS...");
    spec.rule = TFileNameRule::Worksheet;
    spec.filter = QStringLiteral("Worksheets(*.WKS)|*.Wk?");
    spec.defaultExt = QStringLiteral("WKS");
    spec.fileName = ShownFileName(WithoutDirectory(oldName));
    spec.filterIndex = 1;
    // Where the document is; a new one where the last one was saved as (SAVE=),
    // or else in the working folder.
    spec.initialDir = ShownFileName(form.IsNew || form.Untitled ? SaveDir : FolderOf(oldName));
    // The dialog runs its own event loop, in which the form may be destroyed. The guard is then
    // null and the form must not be touched.
    QPointer<TForm2> guard(&form);
    const TFileDialogResult r = ExecuteFileDialog(spec);
    PumpMessages();
    if (!r.ok || !guard)
        return false;
    SaveDir = CurrentDirectory();
    PumpMessages();
    const std::string name = ModelFileName(r.fileName);
    if (name.empty())
        return false;
    // Two documents of one name would be one document to the program.
    int doc = 0;
    // The form's own document is excepted, so saving again under the present name is allowed.
    if (FindSheetDoc(name, doc) && doc != form.DocIndex()) {
        ShowError("File in use by another window!");
        return false;
    }
    if (!SaveSheet(frame, form, name, false))
        return false;
    // Reached only after a successful write, so the window never shows a name under which nothing
    // was saved.
    form.IsNew = false;
    form.SetFileName(name);
    AddRecentFile(name);
    return true;
}

void Merge1Click(TCommandContext& frame) {
    TFileDialogSpec spec;
    spec.fileName = QStringLiteral("*.wks");
    spec.rule = TFileNameRule::Worksheet;
    spec.filter = QStringLiteral("Worksheet (Merge Values)|*.wks;*.wkb|Worksheet (Merge Formulas)|*.wks;*.wkb");
    spec.defaultExt = QStringLiteral("wks");
    const TFileDialogResult r = ExecuteFileDialog(spec);
    if (!r.ok)
        return;
    // Taken after the cancel test, so a cancelled dialog does not disturb the undo state, and
    // before the merge can change any cell.
    SaveUndo();
    if (TForm2* sheet = ActiveSheet())
        sheet->setFocus();
    // Both filters list the same patterns, so the filter chosen, not the file's extension,
    // decides: the second merges formulas (2), the first values (1).
    KeptDialog(MergeDialog, frame.Frame()).ShowFile(ModelFileName(r.fileName), r.filterIndex == 2 ? 2 : 1);
    MarkActiveSheetModified();
}

void Import1Click(TCommandContext& frame) {
    TFileDialogSpec spec;
    spec.title = QStringLiteral("KORVEL IMPORT...");
    // Filters 1 and 2 are the two ASCII forms and share *.prn; filter 3 is dBase.
    spec.fileName = ImportFilterIndex == 1 || ImportFilterIndex == 2 ? QStringLiteral("*.prn") : QStringLiteral("*.dbf");
    spec.filter = QStringLiteral("ASCII (Import as Text)|*.prn|ASCII (Import as Values)|*.prn|dBase (*.dbf)|*.dbf");
    spec.filterIndex = ImportFilterIndex;
    const TFileDialogResult r = ExecuteFileDialog(spec);
    if (!r.ok)
        return;
    SaveUndo();
    const std::string name = ModelFileName(r.fileName);
    if (r.filterIndex == 3)
        TransferFile(frame.Frame(), TransferDbaseImport, name, 2);
    else
        TransferFile(frame.Frame(), TransferImport, name, r.filterIndex - 1);
    MarkActiveSheetModified();
    ImportFilterIndex = r.filterIndex;
}

void Transfer1Click(TCommandContext& frame) {
    TFileDialogSpec spec;
    spec.save = true;
    spec.overwritePrompt = true;
    spec.title = QStringLiteral("KORVEL EXPORT...");
    spec.suffixFromFilter = true;
    spec.fileName = ExportFilterIndex == 1   ? QStringLiteral("*.wks")
                    : ExportFilterIndex <= 3 ? QStringLiteral("*.prn")
                                             : QStringLiteral("*.dbf");
    spec.filter = QStringLiteral(
        "Worksheet |*.wks|ASCII (Quoted Text)|*.prn|ASCII (Comma Delimited Text)|*.prn|dBase (*.dbf)|*.dbf");
    spec.filterIndex = ExportFilterIndex;
    const TFileDialogResult r = ExecuteFileDialog(spec);
    if (!r.ok)
        return;
    std::string name = ModelFileName(r.fileName);
    static const char* const extensions[] = {".wks", ".prn", ".prn", ".dbf"};
    // The third filter with the name "/data/q1" gives "/data/q1.prn". The index is checked because
    // it is 1-based and subscripts a table of four.
    if (name.find('.') == std::string::npos && r.filterIndex >= 1 && r.filterIndex <= 4)
        name += extensions[r.filterIndex - 1];
    TransferFile(frame.Frame(), TransferExport, name, r.filterIndex - 1);
    ExportFilterIndex = r.filterIndex;
}

// The print dialog is made on first use and kept; each command reloads it.
void PrintClick(TCommandContext& frame) {
    Tmyprint& dialog = KeptDialog(PrintDialog, frame.Frame());
    dialog.OnHelp = [](int) { ShowHelpFile(); };
    // Set before show(), so that the activation show() brings about finds it.
    dialog.FirstActivation = true;
    dialog.show();
    dialog.raise();
    GiveKeysTo(&dialog);
}

// The window is asked through close(), which its close event can refuse, and is not simply
// deleted.
void Close1Click(TCommandContext& frame) {
    if (TForm2* form = ActiveSheet())
        if (QMdiSubWindow* s = form->SubWindow())
            s->close();
    DeleteClosedWindows();
    frame.ClearEditLine();
}

void CloseAll1Click(TCommandContext& frame) {
    const std::vector<TForm2*> forms = SheetWindows();
    // Held weakly, because closing one window may destroy others in the list; those entries turn
    // null and are skipped.
    std::vector<QPointer<QMdiSubWindow>> subs;
    for (TForm2* f : forms)
        subs.emplace_back(f->SubWindow());
    // Each window goes before the next is asked: the last window of a
    // changed document must know it is the last, or nobody offers to save it.
    for (auto it = subs.rbegin(); it != subs.rend(); ++it)
        if (*it) {
            (*it)->close();
            DeleteClosedWindows();
        }
    PumpMessages();
    // A window whose close was refused is still in the list, and then the sheet controls stay
    // enabled.
    if (SheetWindows().empty())
        frame.EnableSheetUI(false);
}

void NewView1Click(TCommandContext& frame) {
    TForm2* active = ActiveSheet();
    if (!active)
        return;
    if (SheetWindows().size() >= size_t(MaxSheetWindows)) {
        MessageBeep(BeepDefault);
        return;
    }
    // Caption and flags are read before the new window exists.
    const std::string caption = active->Caption();
    const bool isNew = active->IsNew, untitled = active->Untitled;
    active->StoreSettings();
    // The view is made by name, which is how it joins the document already open. The form's own
    // name serves only when it has no document.
    TForm2* view = TForm2::CreateNamed(frame.SheetArea(), active->Document() ? active->Document()->fileName : active->FileName());
    if (!view)
        return;
    // The view saves as its document does: an unnamed sheet still asks for a name.
    view->IsNew = isNew;
    view->Untitled = untitled;
    view->SetCaption(caption);
}

void Tile1Click(TCommandContext& frame) { frame.SheetArea()->tileSubWindows(); }

void Cascade1Click(TCommandContext& frame) {
    // One title bar further down and right each, all of one size that stays
    // usable however many windows there are (the topmost ends on top).
    std::vector<QMdiSubWindow*> shown;
    // Stacking order runs from the bottom window to the top one.
    for (QMdiSubWindow* s : frame.SheetArea()->subWindowList(QMdiArea::StackingOrder))
        if (s->isVisible() && !s->isMinimized())
            shown.push_back(s);
    if (shown.empty())
        return;
    QStyleOptionTitleBar bar;
    bar.initFrom(shown.front());
    const int step = shown.front()->style()->pixelMetric(QStyle::PM_TitleBarHeight, &bar, shown.front()) + 4;
    const QSize area = frame.SheetArea()->viewport()->size();
    const int n = int(shown.size());
    // In an area of 900 by 600 with a step of 30, four windows become 810 by 510. Fifteen would
    // leave 480 by 180, so two thirds of the area is used: 600 by 400.
    const int w = std::max(area.width() - step * (n - 1), area.width() * 2 / 3);
    const int h = std::max(area.height() - step * (n - 1), area.height() * 2 / 3);
    int k = 0;
    for (QMdiSubWindow* s : shown) {
        // When the next window would stick out, the cascade starts again at the top left. In the
        // case of fifteen, the eighth would end at 210 + 400 = 610, below 600. Position 0 always
        // fits, since no window is larger than the area.
        if (step * k + w > area.width() || step * k + h > area.height())
            k = 0;
        // A maximised window must be restored before it is given a size of its own.
        if (s->isMaximized())
            s->showNormal();
        s->setGeometry(step * k, step * k, w, h);
        ++k;
    }
}

void ArrangeIcons1Click(TCommandContext& frame) {
    // Minimised windows in a row along the bottom, left to right, rows upward.
    const QSize area = frame.SheetArea()->viewport()->size();
    int x = 0, y = area.height();
    for (QMdiSubWindow* s : frame.SheetArea()->subWindowList(QMdiArea::CreationOrder)) {
        if (!s->isMinimized())
            continue;
        const QSize sz = s->size();
        // The test x > 0 keeps a window wider than the area from leaving an empty row below it.
        if (x > 0 && x + sz.width() > area.width()) {
            x = 0;
            y -= sz.height();
        }
        // True only for the first window, as y starts at the bottom edge. In 500 by 400, three
        // windows of 200 by 30 land at (0,370), (200,370) and (0,340).
        if (x == 0 && y == area.height())
            y -= sz.height();
        s->move(x, y);
        x += sz.width();
    }
}

void Uplink1Click(TCommandContext& frame) { RecalcAllWindows(frame); }

void Exit1Click(TCommandContext& frame) { frame.Frame()->close(); }

void RecalcAllWindows(TCommandContext& frame) {
    frame.SetModeWait();
    QPointer<TForm2> active = ActiveSheet();
    // The active form's settings are stored before the loop selects other stores.
    if (active)
        active->StoreSettings();
    // Links come first, so that the formulas below are calculated from the refreshed values.
    RefreshFileLinks();
    for (TForm2* f : std::vector<TForm2*>(SheetWindows())) {
        // RecalcWorksheet takes no argument and works on the selected store, so each form selects
        // its own first.
        f->SelectStore();
        RecalcWorksheet();
        f->RepaintPanes();
        PumpMessages();
    }
    // The loop leaves the last window's store selected. The commands that follow expect the active
    // one's, provided that form still exists.
    if (active)
        active->SelectStore();
    frame.SetModeReady();
}

} // namespace krv

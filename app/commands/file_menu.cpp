#include "app/commands/command_table.h"
#include "app/file_dialogs.h"
#include "app/help_viewer.h"
#include "app/commands/command_context.h"
#include "app/file_commands.h"
#include "dialogs/transfer_dialogs.h"
#include "engine/files/settings_file.h"
#include "engine/store/undo.h"
#include "graphs/print_dialog.h"
#include "sheetview/worksheet_window.h"

namespace krv {

// In app/file_commands.cpp.
void Retr1Click(TCommandContext& frame);
void SaveAs1Click(TCommandContext& frame);
void Uplink1Click(TCommandContext& frame);
void Close1Click(TCommandContext& frame);
void Exit1Click(TCommandContext& frame);
// In app/sheet_commands.cpp.
void Comments1Click(TCommandContext& frame);
void Status1Click(TCommandContext& frame);

namespace {

QPointer<TMergeDlg> MergeDialog;
QPointer<TTransdlg> TransferDialog;
// The file types the import and export dialogs offered last.
int32_t ImportFilterIndex = 1;
int32_t ExportFilterIndex = 1;

// mode 0 import, 1 export, 2 dBase import.
void TransferFile(QWidget* owner, int mode, const std::string& name, int type) {
    KeptDialog(TransferDialog, owner).ShowPage(mode, name, type);
}

void Merge1Click(TCommandContext& frame) {
    TFileDialogSpec spec;
    spec.oldStyle = OldFileDialogs;
    spec.fileName = QStringLiteral("*.wks");
    spec.filter = QStringLiteral("Worksheet (Merge Values)|*.wks;*.wkb|Worksheet (Merge Formulas)|*.wks;*.wkb");
    spec.defaultExt = QStringLiteral("wks");
    const TFileDialogResult r = ExecuteFileDialog(spec);
    if (!r.ok)
        return;
    SaveUndo();
    if (TForm2* sheet = ActiveSheet())
        sheet->setFocus();
    KeptDialog(MergeDialog, frame.Frame()).ShowFile(ModelFileName(r.fileName), r.filterIndex == 2 ? 2 : 1);
    MarkActiveSheetModified();
}

void Import1Click(TCommandContext& frame) {
    TFileDialogSpec spec;
    spec.oldStyle = OldFileDialogs;
    spec.title = QStringLiteral("KORVEL IMPORT...");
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
    spec.oldStyle = OldFileDialogs;
    spec.title = QStringLiteral("KORVEL EXPORT...");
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
    if (name.find('.') == std::string::npos && r.filterIndex >= 1 && r.filterIndex <= 4)
        name += extensions[r.filterIndex - 1];
    TransferFile(frame.Frame(), TransferExport, name, r.filterIndex - 1);
    ExportFilterIndex = r.filterIndex;
}

} // namespace

// The print dialog is made on first use and kept; each command reloads it.
void PrintClick(TCommandContext& frame) {
    static Tmyprint* dialog = nullptr;
    if (!dialog) {
        dialog = new Tmyprint(frame.Frame());
        dialog->OnHelp = [](int) { ShowHelpFile(); };
    }
    dialog->FirstActivation = true;
    dialog->show();
    dialog->raise();
    dialog->activateWindow();
}

// The file commands; the recent-file items follow the last separator.
std::span<const TCommand> FileMenuCommands() {
    static constexpr TCommand rows[] = {
        MenuRow("File1", "&File", "New,Open,Save,SaveAs,Uplink,Close,Print,Merge,Import,Export,Doc Info,Get Info,Exit",
                RuleNotBusy),
        ItemRow("File1", "New", "&New", "MAIN|Create New Worksheet", NewClick),
        ItemRow("File1", "Retr1", "&Open ...", "Load Selected Worksheet", Retr1Click),
        ItemRow("File1", "Save2", "&Save", "Save Sheet Using Current Name", Save2Click, RuleSheet),
        ItemRow("File1", "SaveAs1", "Save &As ...", "Specify New Name for Worksheet and Save", SaveAs1Click,
                RuleSheet),
        ItemRow("File1", "Uplink1", "&Uplink", "Update &LINK references", Uplink1Click, RuleSheet),
        ItemRow("File1", "Close1", "&Close", "Close worksheet", Close1Click, RuleSheet),
        ItemRow("File1", "Print", "&Print...", "Print Worksheet/Graphs", PrintClick, RuleSheet),
        SeparatorRow("File1"),
        ItemRow("File1", "Merge1", "&Merge...", "Merge Formula/Value Range", Merge1Click, RuleSheet),
        ItemRow("File1", "Import1", "&Import...", "Import Comma or Quoted Ascii Files", Import1Click,
                RuleSheet),
        ItemRow("File1", "Transfer1", "&Export ...", "Export Worksheet to WKS or Ascii", Transfer1Click,
                RuleSheet),
        SeparatorRow("File1"),
        ItemRow("File1", "Comments1", "&Doc Info...", "Add worksheet identification info.", Comments1Click, RuleSheet),
        ItemRow("File1", "Status1", "&Get Info ...", "Statistics of Current Sheet", Status1Click),
        SeparatorRow("File1"),
        ItemRow("File1", "Exit1", "E&xit", "Exit KORVEL", Exit1Click),
        SeparatorRow("File1"),
    };
    return rows;
}

} // namespace krv

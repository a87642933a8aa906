#include "app/commands/command_table.h"
#include "app/file_dialogs.h"
#include "app/help_viewer.h"
#include "app/main_window.h"
#include "dialogs/transfer_dialogs.h"
#include "engine/files/settings_file.h"
#include "engine/store/undo.h"
#include "graphs/print_dialog.h"
#include "sheetview/worksheet_window.h"

namespace krv {

// The file commands; the recent-file items follow the last separator.
std::span<const TCommand> FileMenuCommands() {
    static constexpr TCommand rows[] = {
        MenuRow("File1", "&File", "New,Open,Save,SaveAs,Uplink,Close,Print,Merge,Import,Export,Doc Info,Get Info,Exit",
                RuleNotBusy),
        ItemRow("File1", "New", "&New", "MAIN|Create New Worksheet", &TForm1::NewClick),
        ItemRow("File1", "Retr1", "&Open ...", "Load Selected Worksheet", &TForm1::Retr1Click),
        ItemRow("File1", "Save2", "&Save", "Save Sheet Using Current Name", &TForm1::Save2Click, RuleSheet),
        ItemRow("File1", "SaveAs1", "Save &As ...", "Specify New Name for Worksheet and Save", &TForm1::SaveAs1Click,
                RuleSheet),
        ItemRow("File1", "Uplink1", "&Uplink", "Update &LINK references", &TForm1::Uplink1Click, RuleSheet),
        ItemRow("File1", "Close1", "&Close", "Close worksheet", &TForm1::Close1Click, RuleSheet),
        ItemRow("File1", "Print", "&Print...", "Print Worksheet/Graphs", &TForm1::PrintClick, RuleSheet),
        SeparatorRow("File1"),
        ItemRow("File1", "Merge1", "&Merge...", "Merge Formula/Value Range", &TForm1::Merge1Click, RuleSheet),
        ItemRow("File1", "Import1", "&Import...", "Import Comma or Quoted Ascii Files", &TForm1::Import1Click,
                RuleSheet),
        ItemRow("File1", "Transfer1", "&Export ...", "Export Worksheet to WKS or Ascii", &TForm1::Transfer1Click,
                RuleSheet),
        SeparatorRow("File1"),
        ItemRow("File1", "Comments1", "&Doc Info...", "Add worksheet identification info.", &TForm1::Comments1Click, RuleSheet),
        ItemRow("File1", "Status1", "&Get Info ...", "Statistics of Current Sheet", &TForm1::Status1Click),
        SeparatorRow("File1"),
        ItemRow("File1", "Exit1", "E&xit", "Exit KORVEL", &TForm1::Exit1Click),
        SeparatorRow("File1"),
    };
    return rows;
}

namespace {

QPointer<TMergeDlg> MergeDialog;
QPointer<TTransdlg> TransferDialog;

} // namespace

void TForm1::Merge1Click() {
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
    KeptDialog(MergeDialog, this).ShowFile(ModelFileName(r.fileName), r.filterIndex == 2 ? 2 : 1);
    MarkActiveSheetModified();
}

void TForm1::Import1Click() {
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
        TransferFile(TransferDbaseImport, name, 2);
    else
        TransferFile(TransferImport, name, r.filterIndex - 1);
    MarkActiveSheetModified();
    ImportFilterIndex = r.filterIndex;
}

void TForm1::Transfer1Click() {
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
    TransferFile(TransferExport, name, r.filterIndex - 1);
    ExportFilterIndex = r.filterIndex;
}

void TForm1::TransferFile(int mode, const std::string& name, int type) {
    KeptDialog(TransferDialog, this).ShowPage(mode, name, type);
}

// The print dialog is made on first use and kept; each command reloads it.
void TForm1::PrintClick() {
    static Tmyprint* dialog = nullptr;
    if (!dialog) {
        dialog = new Tmyprint(this);
        dialog->OnHelp = [](int) { ShowHelpFile(); };
    }
    dialog->FirstActivation = true;
    dialog->show();
    dialog->raise();
    dialog->activateWindow();
}

} // namespace krv

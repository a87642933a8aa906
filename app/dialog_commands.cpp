// The items and buttons that open the settings and cell dialogs, the range
// names, find and replace, the tips, the help file, the About panel, and
// the sheet tools.
#include <QPushButton>

#include "app/commands/command_context.h"
#include "app/function_list_window.h"
#include "app/help_viewer.h"
#include "app/message_boxes.h"
#include "app/startup_panel.h"
#include "dialogs/audit_dialog.h"
#include "dialogs/find_dialog.h"
#include "dialogs/general_dialog.h"
#include "dialogs/justify_tool.h"
#include "dialogs/properties_dialog.h"
#include "dialogs/range_names_dialog.h"
#include "dialogs/tips_window.h"
#include "dialogs/word_editor.h"

namespace krv {

// Sheet > General: the page by Tag.
void General1Click(TCommandContext& frame) { GeneralDialog()->ShowGeneralPage(frame.CommandTag); }

// Range > Format .. Border: the compact properties page by Tag.
void Format2Click(TCommandContext& frame) { ShowPropertiesPage(-(frame.CommandTag + 1)); }

void Properties1Click(TCommandContext&) { ShowPropertiesPage(16); }

void Name1Click(TCommandContext&) { RangeNamesDialog()->ShowRangeNames(); }

void FindReplace1Click(TCommandContext&) { ShowFindDialog(); }

// Asked for, the tips say when there are none (at start-up they stay silent).
void Tips1Click(TCommandContext& frame) {
    if (!TipsFileReadable(TipsFileName())) {
        NoticeMessageBox("No tips to show: the tips file " + TipsFileName() + " is not there.");
        return;
    }
    ShowTipsFile(frame.Frame());
}

void Contents1Click(TCommandContext&) { ShowHelpFile(); }

void About1Click(TCommandContext& frame) {
    Topenup panel(frame.Frame());
    panel.Button1->setText(QStringLiteral("&Continue"));
    panel.exec();
}

void Audit1Click(TCommandContext& frame) { ShowAuditDialog(frame.Frame()); }
void Justify2Click(TCommandContext& frame) { ShowJustifyDialog(frame.Frame()); }
void SpwordClick(TCommandContext& frame) { RunWordEditor(frame.Frame()); }
// The pickers type into the frame's edit line.
void spATClick(TCommandContext& frame) { PickIntoLine(frame.EditLine(), TGetFun::ModeFunctions, '@'); }
void SpMcClick(TCommandContext& frame) { PickIntoLine(frame.EditLine(), TGetFun::ModeMacros, '{'); }

} // namespace krv

// The items and buttons that open the frame's dialogs and tools, the help
// file and the About panel.
#include <QPushButton>

#include "app/commands/command_context.h"
#include "app/help_viewer.h"
#include "app/main_window.h"
#include "app/startup_panel.h"

namespace krv {

// The dialogs' and tools' own entry points, which read the frame's Tag.
void General1Click(TCommandContext&) { Form1->General1Click(); }
void Format2Click(TCommandContext&) { Form1->Format2Click(); }
void Properties1Click(TCommandContext&) { Form1->Properties1Click(); }
void Name1Click(TCommandContext&) { Form1->Name1Click(); }
void FindReplace1Click(TCommandContext&) { Form1->FindReplace1Click(); }
void Audit1Click(TCommandContext&) { Form1->Audit1Click(); }
void Justify2Click(TCommandContext&) { Form1->Justify2Click(); }
void SpwordClick(TCommandContext&) { Form1->SpwordClick(); }
void spATClick(TCommandContext&) { Form1->spATClick(); }
void SpMcClick(TCommandContext&) { Form1->SpMcClick(); }
void Tips1Click(TCommandContext&) { Form1->Tips1Click(); }

void Contents1Click(TCommandContext&) { ShowHelpFile(); }

void About1Click(TCommandContext& frame) {
    Topenup panel(frame.Frame());
    panel.Button1->setText(QStringLiteral("&Continue"));
    panel.exec();
}

} // namespace krv

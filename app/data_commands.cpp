// The Data menu: each item opens the data dialog on the page of its Tag.
#include <QPointer>

#include "app/commands/command_context.h"
#include "dialogkit/dialog_kit.h"
#include "dialogs/data_dialog.h"

namespace krv {

void DataItemClick(TCommandContext& frame) {
    static QPointer<TSortDlg> dialog;
    KeptDialog(dialog, frame.Frame()).ShowPage(frame.CommandTag);
}

} // namespace krv

// The Array menu: each item opens the matrix dialog on the page of its Tag.
#include <QPointer>

#include "app/commands/command_context.h"
#include "dialogkit/dialog_kit.h"
#include "dialogs/matrix_dialog.h"

namespace krv {

void ArrayItemClick(TCommandContext& frame) {
    static QPointer<TMatrixDlg> dialog;
    KeptDialog(dialog, frame.Frame()).ShowPage(frame.CommandTag);
}

} // namespace krv

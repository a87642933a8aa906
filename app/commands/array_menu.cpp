#include <QAction>

#include "app/commands/command_table.h"
#include "app/main_window.h"
#include "data/dialogs/matrix_dialog.h"

namespace krv {

std::span<const TCommand> ArrayMenuCommands() {
    static constexpr TCommand rows[] = {
        MenuRow("Array1", "&Array", "Add,Subtract,Multiply,Transpose,Invert,E-Solve,Determinate,Linear", RuleSheet),
        ItemRow("Array1", "Add1", "&Add", "Add: Source1, Source2, Desti", &TForm1::ArrayItemClick, RuleAlways, 0),
        ItemRow("Array1", "Subtract1", "&Subtract", "Subtract: S1,S2,D", &TForm1::ArrayItemClick, RuleAlways, 1),
        ItemRow("Array1", "Multiply1", "&Multiply", "Multiply: S1,S2,O1", &TForm1::ArrayItemClick, RuleAlways, 2),
        ItemRow("Array1", "Transpose1", "&Transpose", "Transpose: S1,O1", &TForm1::ArrayItemClick, RuleAlways, 3),
        ItemRow("Array1", "Invert1", "&Invert", "Invert: S1,O1", &TForm1::ArrayItemClick, RuleAlways, 4),
        ItemRow("Array1", "ESolv1", "&E-Solve", "Equation Solve: S1,O1", &TForm1::ArrayItemClick, RuleAlways, 5),
        ItemRow("Array1", "Determinate1", "&Determinate", "Determinat: S1,O1", &TForm1::ArrayItemClick, RuleAlways, 6),
        ItemRow("Array1", "Linear1", "&Linear", "Linear Equations: S1,O1", &TForm1::ArrayItemClick, RuleAlways, 7),
    };
    return rows;
}

namespace {

QPointer<TMatrixDlg> ArrayDialog;

} // namespace

void TForm1::ArrayItemClick() {
    const auto* item = qobject_cast<const QAction*>(sender());
    KeptDialog(ArrayDialog, this).ShowPage(item ? item->data().toInt() : 0);
}

} // namespace krv

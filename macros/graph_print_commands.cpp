#include "macros/macro_commands.h"

namespace krv {

void ExecGraphPrintCommand(char code) {
    (void)code;
    NoCommand(true);
}

} // namespace krv

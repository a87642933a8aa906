#include "macros/macro_commands.h"

namespace krv {

void ExecFileCommand(char code) {
    (void)code;
    NoCommand(true);
}

} // namespace krv

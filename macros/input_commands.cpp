#include "macros/macro_commands.h"

namespace krv {

void ExecInputCommand(char code) { NoCommand(code == '?'); }

} // namespace krv

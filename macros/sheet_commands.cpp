#include "macros/macro_commands.h"

namespace krv {

void ExecSheetCommand(char code) {
    switch (code) {
    case 'b': case 'c': case 'm': case 'e': case 'd': case 'v': case 'h': NoCommand(true); break;
    default: NoCommand(false); break;
    }
}

} // namespace krv

#pragma once
// Translation of a macro text (a cell's text, or the text of a button) into
// the coded line the interpreter runs: plain characters stay as they are
// (they are typed), "~" is Enter, key words become key characters, commands
// the command character with their codes and arguments, each argument ended
// by a carriage return.
#include <string>

namespace krv {

constexpr size_t MacroLineMax = 240;

// At most MacroLineMax characters. A repeat count is evaluated as a formula.
std::string TranslateMacro(const std::string& text);

} // namespace krv

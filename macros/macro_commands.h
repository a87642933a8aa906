#pragma once
// What the macro commands share. Each command reads its arguments from the
// coded line and calls the routine its menu or dialog calls; the keyword
// table names the handler of every code.
namespace krv {

// A family's second code character; false when the macro stopped meanwhile.
bool NextFamilyCode(char& second);

// The refusal of a code that has no command: "Syntax Error:" with the macro
// cell; a family letter takes its second character with it.
void NoCommand(bool family);

} // namespace krv

#pragma once
// The command families past the run loop's own flow commands. Each reads its
// arguments from the coded line and calls the routine its menu or dialog calls.
namespace krv {

// Single cell commands and the range, copy, array, clipboard, data, view and
// settings families (b c m e d v h).
void ExecSheetCommand(char code);
// The file family (f) and the text-file and directory family (#21).
void ExecFileCommand(char code);
// The graph (g) and print (p) families.
void ExecGraphPrintCommand(char code);
// Keys, input boxes, menus from cells and sound (? L N M T [).
void ExecInputCommand(char code);

// The refusal of a code that has no command: "Syntax Error:" with the macro
// cell; a family letter takes its second character with it.
void NoCommand(bool family);

} // namespace krv

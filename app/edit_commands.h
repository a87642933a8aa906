#pragma once
// The clipboard, erase and undo commands over the selection, which the
// worksheet's Ctrl keys and Delete run as the Edit menu does.
namespace krv {

class TCommandContext;

void ClipCutCopy(TCommandContext& frame, bool cut);
void ClipPaste(TCommandContext& frame);
void EraseSelection(TCommandContext& frame);
void UndoRedo1Click(TCommandContext& frame);

} // namespace krv

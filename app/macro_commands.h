#pragma once
// The GOTO and MACRO prompts over the range names and the LINKS prompt over
// the cursor cell's dependents, as the worksheet's keys open them.
namespace krv {

class TCommandContext;

void RangeNamePrompt(TCommandContext& frame, bool gotoCell);
void LinksPrompt(TCommandContext& frame);

} // namespace krv

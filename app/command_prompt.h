#pragma once
// The range prompt as the main window's commands open it: a cancel calls
// nothing. The answer is typed, or, given a list, chosen from it.
#include <string>
#include <vector>

#include "controls/prompt_line.h"
#include "sheetview/range_prompt.h"

namespace krv {

inline void CommandPrompt(const std::string& text, TPromptCallback done, const TRangeRec& at,
                          const std::vector<std::string>* list = nullptr) {
    Tprompt* line = PromptHost().PromptLine();
    if (line) {
        line->SetMode(!list);
        line->SetItems(list ? *list : std::vector<std::string>());
    }
    PointPrompt(text, std::move(done), at);
    PromptCallOnCancel = false;
    if (line && list)
        line->FocusAnswer();
}

} // namespace krv

#pragma once
// The program's modal message boxes: the engine's error box and the
// Yes/No/Cancel question before an unsaved document closes. Tests answer
// them through the hooks instead of a person.
#include <functional>
#include <string>

#include "sheetview/sheet_services.h"

namespace krv {

extern std::function<void(const std::string& text)> ErrorBoxHook;
extern std::function<TSaveAnswer(const std::string& text)> ConfirmHook;

void ErrorMessageBox(const std::string& text);
// Through ErrorBoxHook too, when it is set.
void NoticeMessageBox(const std::string& text);
TSaveAnswer ConfirmYesNoCancel(const std::string& text);
// An OK/Cancel question; true for OK (the hook answers Yes for OK).
bool ConfirmOkCancel(const std::string& text);

} // namespace krv
